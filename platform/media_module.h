#pragma once
/* The boundary between the program and its media module, the shared object that reads
 * photo dates (exiv2) and audio tags (TagLib). The program loads it only for the first
 * such read, so that a start pays nothing for those libraries.
 *
 * Only C types cross it: the program links its C++ runtime statically and the module
 * uses the shared one, so no C++ object, string or exception may pass. Texts come back
 * through the caller's callback; the module catches every exception of its own. */
#include <stddef.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a function, a structure or a meaning below changes. */
#define NIMBREL_MEDIA_INTERFACE 1

/* The one symbol the module exports. */
#define NIMBREL_MEDIA_ENTRY "nimbrel_media_module"

enum nimbrel_media_outcome {
    NIMBREL_MEDIA_VALUE = 0,  /* the file holds the value */
    NIMBREL_MEDIA_NONE = 1,   /* readable, no such value */
    NIMBREL_MEDIA_FAILED = 2, /* not read; the reason came as NIMBREL_MEDIA_REASON */
};

/* Which text a callback is handed. */
enum nimbrel_media_text {
    NIMBREL_MEDIA_REASON = 0,
    NIMBREL_MEDIA_ARTIST = 1,
    NIMBREL_MEDIA_ALBUMARTIST = 2,
    NIMBREL_MEDIA_ALBUM = 3,
    NIMBREL_MEDIA_TITLE = 4,
    NIMBREL_MEDIA_GENRE = 5,
};

/* Receives one text (UTF-8 for tags); called at most once per kind and read. It must not
 * throw. */
typedef void (*nimbrel_media_put_text)(void* receiver, int which, const char* text, size_t size);

enum nimbrel_media_date_source {
    NIMBREL_MEDIA_NO_SOURCE = 0,
    NIMBREL_MEDIA_DATE_TIME_ORIGINAL = 1,
    NIMBREL_MEDIA_CREATE_DATE = 2,
};

struct nimbrel_media_photo_date {
    int outcome;     /* nimbrel_media_outcome */
    int source;      /* nimbrel_media_date_source, for a value */
    struct tm taken; /* as parse_exif_date gives it, for a value */
};

struct nimbrel_media_audio_numbers {
    int outcome; /* nimbrel_media_outcome */
    unsigned track;
    unsigned disc;
    unsigned year;
};

struct nimbrel_media_functions {
    unsigned interface_version;
    /* Both read `path`, a regular file the caller has checked, and may run on several
     * threads at once. */
    void (*read_photo_date)(const char* path, struct nimbrel_media_photo_date* date, nimbrel_media_put_text put,
                            void* receiver);
    void (*read_audio_tags)(const char* path, struct nimbrel_media_audio_numbers* numbers,
                            nimbrel_media_put_text put, void* receiver);
};

/* The module's functions for interface `version`, or NULL when it speaks another one. */
typedef const struct nimbrel_media_functions* (*nimbrel_media_entry)(unsigned version);
const struct nimbrel_media_functions* nimbrel_media_module(unsigned version);

#ifdef __cplusplus
}
#endif
