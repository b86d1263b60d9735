#pragma once
// The reads the media module makes with the libraries themselves. The caller has checked
// that the path names a regular file (unreadable_media_file).
#include "media_values.h"

#include <string>

namespace nimbrel {

PhotoDate exiv2_photo_date(const std::string& path);
AudioTags taglib_audio_tags(const std::string& path);

} // namespace nimbrel
