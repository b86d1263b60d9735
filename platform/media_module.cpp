// The media module's entry: the reads of media_readers.h behind the C functions of
// media_module.h. Nothing but C types leaves this file, and no exception.
#include "media_module.h"
#include "media_readers.h"

#include <cstring>
#include <string>

namespace nimbrel {
namespace {

void put(nimbrel_media_put_text callback, void* receiver, int which, const std::string& text)
{
    if (!text.empty())
        callback(receiver, which, text.data(), text.size());
}

void put_failure(nimbrel_media_put_text callback, void* receiver, const char* reason)
{
    callback(receiver, NIMBREL_MEDIA_REASON, reason, std::strlen(reason));
}

int outcome_of(MediaRead read)
{
    switch (read) {
    case MediaRead::Value:
        return NIMBREL_MEDIA_VALUE;
    case MediaRead::None:
        return NIMBREL_MEDIA_NONE;
    case MediaRead::Failed:
        break;
    }
    return NIMBREL_MEDIA_FAILED;
}

int source_of(const char* source)
{
    if (std::strcmp(source, "DateTimeOriginal") == 0)
        return NIMBREL_MEDIA_DATE_TIME_ORIGINAL;
    if (std::strcmp(source, "CreateDate") == 0)
        return NIMBREL_MEDIA_CREATE_DATE;
    return NIMBREL_MEDIA_NO_SOURCE;
}

void read_photo_date(const char* path, nimbrel_media_photo_date* date, nimbrel_media_put_text callback,
                     void* receiver) noexcept
{
    *date = nimbrel_media_photo_date{};
    date->outcome = NIMBREL_MEDIA_FAILED;
    try {
        const PhotoDate read = exiv2_photo_date(path);
        put(callback, receiver, NIMBREL_MEDIA_REASON, read.reason);
        date->outcome = outcome_of(read.outcome);
        date->source = source_of(read.source);
        date->taken = read.taken;
    } catch (...) {
        put_failure(callback, receiver, "damaged: the photo library failed on it");
    }
}

void read_audio_tags(const char* path, nimbrel_media_audio_numbers* numbers, nimbrel_media_put_text callback,
                     void* receiver) noexcept
{
    *numbers = nimbrel_media_audio_numbers{};
    numbers->outcome = NIMBREL_MEDIA_FAILED;
    try {
        const AudioTags read = taglib_audio_tags(path);
        put(callback, receiver, NIMBREL_MEDIA_REASON, read.reason);
        put(callback, receiver, NIMBREL_MEDIA_ARTIST, read.artist);
        put(callback, receiver, NIMBREL_MEDIA_ALBUMARTIST, read.albumartist);
        put(callback, receiver, NIMBREL_MEDIA_ALBUM, read.album);
        put(callback, receiver, NIMBREL_MEDIA_TITLE, read.title);
        put(callback, receiver, NIMBREL_MEDIA_GENRE, read.genre);
        numbers->outcome = outcome_of(read.outcome);
        numbers->track = read.track;
        numbers->disc = read.disc;
        numbers->year = read.year;
    } catch (...) {
        put_failure(callback, receiver, "damaged: the audio library failed on it");
    }
}

const nimbrel_media_functions kFunctions = {
    NIMBREL_MEDIA_INTERFACE,
    read_photo_date,
    read_audio_tags,
};

} // namespace
} // namespace nimbrel

extern "C" __attribute__((visibility("default"))) const nimbrel_media_functions* nimbrel_media_module(unsigned version)
{
    return version == NIMBREL_MEDIA_INTERFACE ? &nimbrel::kFunctions : nullptr;
}
