// The photo and audio module's entry: the reads of media_readers.h behind the C functions of
// media_module.h. Nothing but C types leaves this file, and no exception.
#include "media_entry.h"
#include "media_readers.h"

namespace nimbrel {
namespace {

void read_photo(const char* path, unsigned wants, nimbrel_media_values* values, nimbrel_media_put_text callback,
                void* receiver) noexcept
{
    *values = nimbrel_media_values{};
    // The caller's struct is zeroed and marked FAILED before the read, so every field is defined
    // whatever happens next.
    values->outcome = NIMBREL_MEDIA_FAILED;
    try {
        put_values(exiv2_photo_values(path, wants), values, callback, receiver);
    } catch (...) {
        *values = nimbrel_media_values{};
        // Whatever the read wrote before the exception has just been zeroed; the caller sees
        // FAILED with this reason alone.
        values->outcome = NIMBREL_MEDIA_FAILED;
        put_failure(callback, receiver, "damaged: the photo library failed on it");
    }
}

void read_audio_tags(const char* path, unsigned wants, nimbrel_media_audio_numbers* numbers,
                     nimbrel_media_put_text callback, void* receiver) noexcept
{
    *numbers = nimbrel_media_audio_numbers{};
    numbers->outcome = NIMBREL_MEDIA_FAILED;
    try {
        const AudioTags read = taglib_audio_tags(path, wants);
        put_text(callback, receiver, NIMBREL_MEDIA_REASON, read.reason);
        put_text(callback, receiver, NIMBREL_MEDIA_ARTIST, read.artist);
        put_text(callback, receiver, NIMBREL_MEDIA_ALBUMARTIST, read.albumartist);
        put_text(callback, receiver, NIMBREL_MEDIA_ALBUM, read.album);
        put_text(callback, receiver, NIMBREL_MEDIA_TITLE, read.title);
        put_text(callback, receiver, NIMBREL_MEDIA_GENRE, read.genre);
        // The outcome is set only after every text went out, so an exception anywhere in the read
        // leaves it FAILED.
        numbers->outcome = outcome_code(read.outcome);
        numbers->track = read.track;
        numbers->disc = read.disc;
        numbers->year = read.year;
        numbers->duration = read.duration;
    } catch (...) {
        put_failure(callback, receiver, "damaged: the audio library failed on it");
    }
}

int hash_file(const char* path, int algorithm, char* hex, size_t size, nimbrel_media_put_text callback,
              void* receiver) noexcept
{
    try {
        std::string reason;
        const std::string made =
            hash_of_file(path, algorithm == NIMBREL_MEDIA_SHA256 ? HashKind::Sha256 : HashKind::Xxh64, reason);
        // A hash whose digits and NUL do not fit the caller's buffer is refused: a SHA-256 hash
        // has 64 digits, so `size` must be at least 65. An empty result with no reason reports
        // "cannot be read".
        if (made.empty() || made.size() >= size) {
            put_text(callback, receiver, NIMBREL_MEDIA_REASON, reason.empty() ? std::string("cannot be read") : reason);
            return 0;
        }
        std::memcpy(hex, made.c_str(), made.size() + 1);
        return 1;
    } catch (...) {
        put_failure(callback, receiver, "no memory for the hash");
        return 0;
    }
}

// The table leaves read_video null: this module serves photos, audio tags and hashes, and the
// video module carries that read.
const nimbrel_media_functions kFunctions = {
    NIMBREL_MEDIA_INTERFACE,
    read_photo,
    read_audio_tags,
    nullptr,
    hash_file,
};

} // namespace
} // namespace nimbrel

// Default visibility lets dlsym find it by name; any version but exactly this build's interface
// gets null.
extern "C" __attribute__((visibility("default"))) const nimbrel_media_functions* nimbrel_media_module(unsigned version)
{
    return version == NIMBREL_MEDIA_INTERFACE ? &nimbrel::kFunctions : nullptr;
}
