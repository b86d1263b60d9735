#pragma once
// Photos and audio files made by the tests: minimal valid streams written here, their
// metadata written by the same libraries the program reads them with.
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

enum class PhotoKind {
    Jpeg,
    Tiff,
    Cr2,  // a raw-like TIFF container (Canon's header)
};
// The file's extension for the kind: "jpg", "tif", "cr2".
const char* photo_extension(PhotoKind kind);
// A photo with these EXIF entries ({"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}).
void write_photo(const std::string& path, PhotoKind kind, const Entries& exif);
// An HEIF container with no metadata (a file type box and a free box).
void write_heif_container(const std::string& path);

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
