#pragma once
// The reads the media modules make with the libraries themselves. The caller has checked
// that the path names a regular file (unreadable_media_file), but for the photo's read,
// which checks it on the descriptor it reads.
#include "media_values.h"

#include <string>

namespace nimbrel {

// `wants`: MediaWant bits.
MediaValues exiv2_photo_values(const std::string& path, unsigned wants);
MediaValues libav_video_values(const std::string& path, unsigned wants);
std::string hash_of_file(const std::string& path, HashKind kind, std::string& reason);
AudioTags taglib_audio_tags(const std::string& path, unsigned wants);

} // namespace nimbrel
