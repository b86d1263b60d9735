#pragma once
// The media modules (media_module.h), each loaded at the first read it serves, so that a
// start that reads nothing loads neither the modules nor their libraries.
//
// It is looked for only in the folders the program's own RUNPATH names (the build tree's
// folder in the build tree, the package's private folder once installed), by its full path:
// never through LD_LIBRARY_PATH, the system's folders or the current directory.
#include "media_module.h"

#include <string>

namespace nimbrel {

struct MediaModule {
    const nimbrel_media_functions* functions = nullptr;  // null when it could not be loaded
    std::string path;                                    // where it was found
    std::string reason;                                  // why it could not be loaded
};

// Loads the module on the first call; every call, from any thread, gets the same result.
// The photo and audio module (exiv2, TagLib):
const MediaModule& media_module();
// The video module (libavformat), loaded only by the first video read:
const MediaModule& video_module();

} // namespace nimbrel
