#pragma once
// What a photo or an audio file says about itself: the date a photo was taken and the
// tags of a song. Each read gives the value, "none" (the file holds no such value), or a
// failure with its reason; a damaged file is a failure, never a crash or a hang. Reads of
// different files may run on several threads at once. The first read loads the media module
// with the libraries (media_loader.h); where it cannot be loaded, every read fails with the
// loader's reason.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

namespace nimbrel {

enum class [[nodiscard]] MediaRead {
    Value,   // the file holds the value
    None,    // the file is readable and holds no such value
    Failed,  // the file could not be read; `reason` says why
};

// The entries a date taken comes from, as the preview names them; the index is the media
// modules' code for it (media_module.h), 0 for none.
inline constexpr const char* kDateSources[] = {
    "", "EXIF DateTimeOriginal", "EXIF CreateDate", "QuickTime CreateDate (UTC)", "QuickTime creationdate",
    "AVI DateTimeOriginal",
};
inline constexpr int kDateSourceCount = sizeof kDateSources / sizeof kDateSources[0];

struct PhotoDate {
    MediaRead outcome = MediaRead::None;
    // The date and time as the camera's clock showed them; tm_wday/tm_yday are filled in.
    // Without an offset tm_isdst is -1 (strftime's %z is empty); with one (a photo's
    // OffsetTimeOriginal, a video's zone or a UTC time made local) tm_isdst is 0 and
    // tm_gmtoff holds it.
    std::tm taken{};
    // Which entry gave it: one of kDateSources.
    const char* source = "";
    std::string reason;

    bool has_offset() const { return outcome == MediaRead::Value && taken.tm_isdst >= 0; }
};

// The values of a photo or a video a read asks for (bits).
enum MediaWant : unsigned {
    kWantDate = 1u << 0,
    kWantCamera = 1u << 1,    // make, model, lens, ISO, focal length
    kWantPixels = 1u << 2,    // width and height
    kWantPosition = 1u << 3,  // GPS latitude and longitude
    kWantDuration = 1u << 4,
};

// What a photo or a video says of itself, as far as the read asked. A value it lacks is
// empty, 0 or negative (duration).
struct MediaValues {
    MediaRead outcome = MediaRead::Value;  // Failed: the file could not be read (`reason`)
    std::string reason;
    PhotoDate date;
    std::string make, model, lens;
    unsigned width = 0, height = 0, iso = 0;
    double focal_length = 0;  // millimetres
    double duration = -1;     // seconds
    bool has_position = false;
    double latitude = 0, longitude = 0;  // degrees, north and east positive
    // The file as it was read, from the descriptor read (a photo's read): its size, -1 where
    // not known, and its modification time in nanoseconds.
    std::int64_t file_size = -1;
    std::int64_t modified_ns = 0;
};

// A photo's or a video's values: a name ending in a video's extension (MP4, MOV, M4V, 3GP,
// 3G2, MTS, M2TS, AVI) through the video module, any other through the photo library.
MediaValues read_media_values(const std::string& path, unsigned wants);
// Whether `name` ends in one of those video extensions (any case).
bool is_video_name(std::string_view name);

// The date a photo or video was taken: EXIF DateTimeOriginal, else CreateDate
// (DateTimeDigitized); a video's recording time (read_media_values). JPEG, TIFF,
// HEIC/HEIF/AVIF, the raw formats the library knows (CR2, CR3, NEF, ARW, DNG, ORF, RW2,
// RAF...). A date of zeros (a camera whose clock was never set) counts as none.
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
    double duration = -1;  // seconds; negative: none
    std::string reason;
};

// MP3 (ID3v1/ID3v2), FLAC, Ogg Vorbis and Opus, MP4/M4A. Texts are UTF-8.
// `wants`: kWantDuration reads the stream's length too.
AudioTags read_audio_tags(const std::string& path, unsigned wants = 0);

enum class HashKind { Sha256, Xxh64 };
// The file's whole content hashed, as lower-case hex digits (64 for SHA-256, 16 for
// XXH64); empty, with `reason`, when it cannot be read.
std::string file_hash(const std::string& path, HashKind kind, std::string& reason);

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

// A photo's or a video's values that could not be read: its date fails for the same reason.
inline MediaValues failed_media_values(std::string reason)
{
    MediaValues values = failed_read<MediaValues>(reason);
    values.date = failed_read<PhotoDate>(std::move(reason));
    return values;
}

// Parses "YYYY:MM:DD HH:MM:SS" (also with '-' between the date's parts, and trailing
// characters such as a fraction or a zone); false when it is no valid date.
bool parse_exif_date(const std::string& text, std::tm& date);
// Parses an offset from UTC, "+02:00", "-0530" or "Z", into seconds east of UTC; false
// for anything else.
bool parse_utc_offset(const std::string& text, long& seconds);
// Gives `date` (a wall time) the offset: tm_isdst 0, tm_gmtoff the offset.
void set_utc_offset(std::tm& date, long seconds);

} // namespace nimbrel
