#pragma once
// Photos and audio files made by the tests: minimal valid streams written here, their
// metadata written by the same libraries the program reads them with.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

enum class PhotoKind {
    Jpeg,
    Tiff,
    Cr2,   // a raw-like TIFF container (Canon's header)
    Heic,  // ISO BMFF: the EXIF is an item of the `meta` box, its bytes in `mdat`
    Cr3,   // ISO BMFF: the EXIF in the TIFF blocks CMT1 and CMT2 of Canon's `uuid` box in `moov`
};
// The file's extension for the kind: "jpg", "tif", "cr2", "heic", "cr3".
const char* photo_extension(PhotoKind kind);
// A photo with these EXIF entries ({"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}).
// The TIFF blocks of the HEIC and CR3 files are written by the library's own EXIF writer.
void write_photo(const std::string& path, PhotoKind kind, const Entries& exif);
// An HEIF container with no metadata (a file type box and a free box).
void write_heif_container(const std::string& path);

// Where an HEIC file keeps the bytes of its EXIF item, and how its item boxes count. The
// format allows each of these; cameras and phones mostly write the first.
enum class HeifLayout {
    Common,       // `iloc` version 0, 4-byte offsets into the file, one extent in `mdat`
    InMetaBox,    // the bytes in the `meta` box's own `idat` (construction method 1)
    WideOffsets,  // 8-byte offsets
    TwoExtents,   // the bytes in two pieces of `mdat`
    BaseOffset,   // each extent's offset counted from a base offset
    WideItemIds,  // 32-bit item IDs (`infe` version 3, `iloc` version 2)
};
// The bytes of an HEIC file holding these EXIF entries in that layout.
std::string heic_bytes(const Entries& exif, HeifLayout layout = HeifLayout::Common);

// Damaged copies of an ISO BMFF file, each with what was done to it: every box's size made
// 0, 1 (a 64-bit size follows), too small, one short, one over, past the end and huge; the
// file cut inside every box; the EXIF item's offset, length and counts out of range.
std::vector<std::pair<std::string, std::string>> bmff_damaged_copies(const std::string& bytes);

// A QuickTime/MP4 clip: `ftyp`, then `moov` with its `mvhd` and what is asked for. Enough
// for libavformat and exiftool to read its values; no sample is ever decoded.
struct Clip {
    bool quicktime = false;       // brand "qt  " (a .mov), else "isom"
    std::uint64_t created = 0;    // mvhd's creation time, seconds since 1904-01-01 UTC; 0: none
    bool wide_times = false;      // mvhd version 1 (64-bit times)
    std::uint32_t duration_ms = 0;
    std::string apple_date;       // com.apple.quicktime.creationdate ("2024-07-01T10:00:00+0200")
    std::string make, model;      // com.apple.quicktime.make / .model
    std::string location;         // com.apple.quicktime.location.ISO6709 ("+48.8583+002.2945/")
    unsigned width = 0, height = 0;  // a video track's sample entry; 0: no track
};
// Seconds since 1904-01-01 UTC of a UTC date and time.
std::uint64_t quicktime_time(int year, int month, int day, int hour, int minute, int second);
std::string clip_bytes(const Clip& clip);

enum class AudioKind {
    Mp3,   // MPEG-1 Layer III frames
    Flac,  // a stream header and one frame, with its checksums
    Opus,  // Ogg Opus: the identification, comment and one audio page
};
const char* audio_extension(AudioKind kind);
// The bytes of a minimal valid stream without tags.
std::string audio_stream(AudioKind kind);
// The stream with these tags (property names: ARTIST, ALBUMARTIST, TRACKNUMBER, DISCNUMBER...)
// written by TagLib. An MP3 gets an ID3v2 tag, or only an ID3v1 tag when `id3v1` is set.
void write_audio(const std::string& path, AudioKind kind, const Entries& tags, bool id3v1 = false);
// A FLAC file whose Vorbis comment holds `comments` ("ARTIST=...") byte for byte: the
// bytes need not be valid UTF-8.
void write_flac_with_raw_comment(const std::string& path, const std::vector<std::string>& comments);

} // namespace nimbrel::test
