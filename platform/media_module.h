#pragma once
/* The boundary between the program and its media modules, the shared objects that read
 * photos (exiv2), audio tags (TagLib) and videos (libavformat). The program loads it only for the first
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
#define NIMBREL_MEDIA_INTERFACE 3

/* The one symbol each module exports: the photo and audio module (exiv2, TagLib) and the
 * video module (libavformat), two files so that a run that reads no video never loads the
 * video libraries. */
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
    NIMBREL_MEDIA_MAKE = 6,
    NIMBREL_MEDIA_MODEL = 7,
    NIMBREL_MEDIA_LENS = 8,
    NIMBREL_MEDIA_DATE_REASON = 9, /* why a date the file holds is none */
    NIMBREL_MEDIA_TEXT_COUNT = 10,
};

/* Receives one text (UTF-8 for tags); called at most once per kind and read. It must not
 * throw. */
typedef void (*nimbrel_media_put_text)(void* receiver, int which, const char* text, size_t size);

enum nimbrel_media_date_source {
    NIMBREL_MEDIA_NO_SOURCE = 0,
    NIMBREL_MEDIA_DATE_TIME_ORIGINAL = 1,      /* EXIF */
    NIMBREL_MEDIA_CREATE_DATE = 2,             /* EXIF DateTimeDigitized */
    NIMBREL_MEDIA_QUICKTIME_CREATE_DATE = 3,   /* mvhd, UTC, given in local time */
    NIMBREL_MEDIA_QUICKTIME_CREATION_DATE = 4, /* Apple's, with its zone */
    NIMBREL_MEDIA_RIFF_DATE_TIME_ORIGINAL = 5, /* an AVI's IDIT, the camera's clock */
};

/* The values of a photo or a video a read asks for (bits). */
enum nimbrel_media_want {
    NIMBREL_MEDIA_WANT_DATE = 1,
    NIMBREL_MEDIA_WANT_CAMERA = 2,   /* make, model, lens, ISO, focal length */
    NIMBREL_MEDIA_WANT_PIXELS = 4,   /* width and height */
    NIMBREL_MEDIA_WANT_POSITION = 8, /* GPS latitude and longitude */
    NIMBREL_MEDIA_WANT_DURATION = 16,
};

struct nimbrel_media_values {
    int outcome;      /* VALUE: the file was read; FAILED: not at all (REASON) */
    int date_outcome; /* nimbrel_media_outcome; FAILED with DATE_REASON */
    int date_source;  /* nimbrel_media_date_source, for a date */
    struct tm taken;  /* the wall time (tm_isdst -1), or with its offset in tm_gmtoff (tm_isdst 0) */
    int has_offset;
    unsigned width, height, iso; /* 0: none */
    double focal_length;         /* millimetres; 0: none */
    double duration;             /* seconds; negative: none */
    int has_position;
    double latitude, longitude; /* degrees, north and east positive */
    /* The file as it was read, from the descriptor read (read_photo): its size, -1 where
     * not known, and its modification time in nanoseconds since the epoch. */
    long long file_size;
    long long modified_ns;
};

enum nimbrel_media_hash {
    NIMBREL_MEDIA_SHA256 = 0,
    NIMBREL_MEDIA_XXH64 = 1,
};

struct nimbrel_media_audio_numbers {
    int outcome; /* nimbrel_media_outcome */
    unsigned track;
    unsigned disc;
    unsigned year;
    double duration; /* seconds; negative: none */
};

struct nimbrel_media_functions {
    unsigned interface_version;
    /* Each reads `path` and may run on several threads at once; a module lacks (NULL) the
     * reads of the other. read_photo checks on its own descriptor that the path is a
     * regular file; for the others the caller has checked it. */
    void (*read_photo)(const char* path, unsigned wants, struct nimbrel_media_values* values,
                       nimbrel_media_put_text put, void* receiver);
    void (*read_audio_tags)(const char* path, unsigned wants, struct nimbrel_media_audio_numbers* numbers,
                            nimbrel_media_put_text put, void* receiver); /* wants: only DURATION counts */
    void (*read_video)(const char* path, unsigned wants, struct nimbrel_media_values* values,
                       nimbrel_media_put_text put, void* receiver);
    /* The file's hash (nimbrel_media_hash) as lower-case hex digits and a NUL into `hex`
     * (65 bytes hold any); 0 when it could not be read (REASON). In the photo module. */
    int (*hash_file)(const char* path, int algorithm, char* hex, size_t size, nimbrel_media_put_text put,
                     void* receiver);
};

/* The module's functions for interface `version`, or NULL when it speaks another one. */
typedef const struct nimbrel_media_functions* (*nimbrel_media_entry)(unsigned version);
const struct nimbrel_media_functions* nimbrel_media_module(unsigned version);

#ifdef __cplusplus
}
#endif
