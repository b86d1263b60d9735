// The video module's entry: libavformat's reads (video_values.cpp) behind the C functions
// of media_module.h. Nothing but C types leaves this file, and no exception.
#include "media_entry.h"
#include "media_readers.h"

namespace nimbrel {
namespace {

void read_video(const char* path, unsigned wants, nimbrel_media_values* values, nimbrel_media_put_text callback,
                void* receiver) noexcept
{
    *values = nimbrel_media_values{};
    values->outcome = NIMBREL_MEDIA_FAILED;
    try {
        put_values(libav_video_values(path, wants), values, callback, receiver);
    } catch (...) {
        *values = nimbrel_media_values{};
        values->outcome = NIMBREL_MEDIA_FAILED;
        put_failure(callback, receiver, "damaged: the video library failed on it");
    }
}

const nimbrel_media_functions kFunctions = {
    NIMBREL_MEDIA_INTERFACE,
    nullptr,
    nullptr,
    read_video,
    nullptr,
};

} // namespace
} // namespace nimbrel

extern "C" __attribute__((visibility("default"))) const nimbrel_media_functions* nimbrel_media_module(unsigned version)
{
    return version == NIMBREL_MEDIA_INTERFACE ? &nimbrel::kFunctions : nullptr;
}
