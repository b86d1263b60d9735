#pragma once
// What a photo or an audio file says about itself: the date a photo was taken and the
// tags of a song. Each read gives the value, "none" (the file holds no such value), or a
// failure with its reason; a damaged file is a failure, never a crash or a hang. Reads of
// different files may run on several threads at once. The first read loads the media module
// with the libraries (media_loader.h); where it cannot be loaded, every read fails with the
// loader's reason.
#include <ctime>
#include <string>
#include <utility>

namespace nimbrel {

enum class [[nodiscard]] MediaRead {
    Value,   // the file holds the value
    None,    // the file is readable and holds no such value
    Failed,  // the file could not be read; `reason` says why
};

struct PhotoDate {
    MediaRead outcome = MediaRead::None;
    // The date and time as the camera wrote them (its own clock, no time zone); tm_isdst
    // is -1 and tm_wday/tm_yday are filled in.
    std::tm taken{};
    // Which entry gave it: "DateTimeOriginal" or "CreateDate".
    const char* source = "";
    std::string reason;
};

// The date a photo was taken: EXIF DateTimeOriginal, else CreateDate (DateTimeDigitized).
// JPEG, TIFF, HEIC/HEIF/AVIF, the raw formats the library knows (CR2, CR3, NEF, ARW, DNG,
// ORF, RW2, RAF...). A date of zeros (a camera whose clock was never set) counts as none.
PhotoDate read_photo_date(const std::string& path);

// An audio file's tags. A tag the file lacks is empty (0 for the numbers).
struct AudioTags {
    MediaRead outcome = MediaRead::None;  // Value when the file has at least one tag below
    std::string artist;
    std::string albumartist;
    std::string album;
    std::string title;
    std::string genre;
    unsigned track = 0;
    unsigned disc = 0;
    unsigned year = 0;
    std::string reason;
};

// MP3 (ID3v1/ID3v2), FLAC, Ogg Vorbis and Opus, MP4/M4A. Texts are UTF-8.
AudioTags read_audio_tags(const std::string& path);

// Why `path` is no file a read may open (gone, a directory, a FIFO that would block):
// empty when it is a regular file.
std::string unreadable_media_file(const std::string& path);

// The result of a read that failed for `reason`.
template <class Values>
Values failed_read(std::string reason)
{
    Values result;
    result.outcome = MediaRead::Failed;
    result.reason = std::move(reason);
    return result;
}

// Parses "YYYY:MM:DD HH:MM:SS" (also with '-' between the date's parts, and trailing
// characters such as a fraction or a zone); false when it is no valid date.
bool parse_exif_date(const std::string& text, std::tm& date);

} // namespace nimbrel
