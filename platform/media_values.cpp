/*
 * Calls the media modules from the program's side. Each read checks the path where the module will
 * not, gets its module from the loader, points a Texts receiver at the result's strings and calls
 * the module's C function. It then turns the C numbers and outcome codes back into MediaValues,
 * PhotoDate, AudioTags or a hash string. A loader failure, a missing function or an allocation
 * that failed in the callback each become a failed read that carries its reason.
 */
#include "media_values.h"

#include "media_loader.h"
#include "status.h"

#include <sys/stat.h>

namespace nimbrel {

namespace {

// Where the module's texts go; a text that does not fit in memory fails the read.
struct Texts {
    // A null slot drops texts of that kind; each read points only the slots it keeps at its
    // result's strings.
    std::string* slots[NIMBREL_MEDIA_TEXT_COUNT] = {};
    bool out_of_memory = false;
};

void put_text(void* receiver, int which, const char* text, size_t size) noexcept
{
    auto* texts = static_cast<Texts*>(receiver);
    // A code outside the table or a slot left null is ignored, so a module may send kinds this
    // read does not keep.
    if (which < 0 || which >= NIMBREL_MEDIA_TEXT_COUNT || !texts->slots[which])
        return;
    try {
        // The callback must not throw across the C boundary, so a failed allocation is only noted,
        // and the read fails afterwards.
        texts->slots[which]->assign(text, size);
    } catch (...) {
        texts->out_of_memory = true;
    }
}

MediaRead outcome_of(int outcome)
{
    switch (outcome) {
    case NIMBREL_MEDIA_VALUE:
        return MediaRead::Value;
    case NIMBREL_MEDIA_NONE:
        return MediaRead::None;
    default:
        return MediaRead::Failed;
    }
}

// Code 0 and codes outside the table both give the empty name.
const char* source_of(int source) { return source > 0 && source < kDateSourceCount ? kDateSources[source] : ""; }

constexpr std::string_view kVideoExtensions[] = {"mp4", "mov", "m4v", "3gp", "3g2", "mts", "m2ts", "avi"};

constexpr const char* kTooLarge = "damaged: a size beyond the memory";

} // namespace

std::string unreadable_media_file(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Status::from_errno().reason();
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return {};
}

bool is_video_name(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // A name whose only dot is its first character, such as ".mp4", has no extension. The dot is
    // the last one in the whole path, so "/a.b/clip" yields "b/clip", which matches nothing.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    for (std::string_view video : kVideoExtensions) {
        if (extension.size() != video.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < video.size() && same; ++i)
            same = (extension[i] | 0x20) == video[i];
        if (same)
            return true;
    }
    return false;
}

MediaValues read_media_values(const std::string& path, unsigned wants)
{
    MediaValues result;
    // A failed read fails its date as well, with the same reason.
    const auto failed = [&result](std::string reason) {
        result.outcome = MediaRead::Failed;
        result.date = failed_read<PhotoDate>(reason);
        result.reason = std::move(reason);
        return result;
    };
    const bool video = is_video_name(path);
    // The photo module checks the file on the descriptor it reads; the video library opens
    // the path itself, which must not be a FIFO that blocks it.
    if (video)
        if (std::string refused = unreadable_media_file(path); !refused.empty())
            return failed(std::move(refused));
    const MediaModule& module = video ? video_module() : media_module();
    if (!module.functions)
        return failed(module.reason);
    const auto read = video ? module.functions->read_video : module.functions->read_photo;
    if (!read)
        return failed(module.path + " cannot read " + (video ? "videos" : "photos"));
    Texts texts;
    // Only the texts MediaValues keeps get slots; an artist or genre sent by the module is
    // dropped.
    texts.slots[NIMBREL_MEDIA_REASON] = &result.reason;
    texts.slots[NIMBREL_MEDIA_DATE_REASON] = &result.date.reason;
    texts.slots[NIMBREL_MEDIA_MAKE] = &result.make;
    texts.slots[NIMBREL_MEDIA_MODEL] = &result.model;
    texts.slots[NIMBREL_MEDIA_LENS] = &result.lens;
    nimbrel_media_values values{};
    read(path.c_str(), wants, &values, put_text, &texts);
    // A lost text fails the whole read, even when the module itself succeeded.
    if (texts.out_of_memory)
        return failed(kTooLarge);
    if (outcome_of(values.outcome) == MediaRead::Failed)
        return failed(std::move(result.reason));
    result.date.outcome = outcome_of(values.date_outcome);
    if (result.date.outcome == MediaRead::Value) {
        result.date.taken = values.taken;
        // With an offset, set_utc_offset gives it to the tm; without one, tm_isdst goes to -1 so
        // the date reads as a wall time with no zone.
        if (values.has_offset)
            set_utc_offset(result.date.taken, values.taken.tm_gmtoff);
        else
            result.date.taken.tm_isdst = -1;
        result.date.source = source_of(values.date_source);
    }
    result.width = values.width;
    result.height = values.height;
    result.iso = values.iso;
    result.focal_length = values.focal_length;
    result.duration = values.duration;
    result.has_position = values.has_position != 0;
    result.latitude = values.latitude;
    result.longitude = values.longitude;
    result.file_size = values.file_size;
    result.modified_ns = values.modified_ns;
    return result;
}

PhotoDate read_photo_date(const std::string& path)
{
    MediaValues values = read_media_values(path, kWantDate);
    // Only the date bit is asked for, leaving camera, pixels and position unread.
    return std::move(values.date);
}

std::string file_hash(const std::string& path, HashKind kind, std::string& reason)
{
    if (std::string refused = unreadable_media_file(path); !refused.empty()) {
        reason = std::move(refused);
        return {};
    }
    const MediaModule& module = media_module();
    if (!module.functions) {
        reason = module.reason;
        return {};
    }
    Texts texts;
    texts.slots[NIMBREL_MEDIA_REASON] = &reason;
    // 65 bytes hold a SHA-256 hash's 64 hex digits and the NUL; on failure the module's reason
    // arrives through the REASON slot directly in `reason`.
    char hex[65] = {};
    const int algorithm = kind == HashKind::Sha256 ? NIMBREL_MEDIA_SHA256 : NIMBREL_MEDIA_XXH64;
    if (!module.functions->hash_file(path.c_str(), algorithm, hex, sizeof hex, put_text, &texts))
        return {};
    return hex;
}

AudioTags read_audio_tags(const std::string& path, unsigned wants)
{
    // The path is checked here because the module leaves that check to the caller for every read
    // but the photo's.
    if (std::string refused = unreadable_media_file(path); !refused.empty())
        return failed_read<AudioTags>(std::move(refused));
    const MediaModule& module = media_module();
    if (!module.functions)
        return failed_read<AudioTags>(module.reason);
    AudioTags result;
    Texts texts;
    texts.slots[NIMBREL_MEDIA_REASON] = &result.reason;
    texts.slots[NIMBREL_MEDIA_ARTIST] = &result.artist;
    texts.slots[NIMBREL_MEDIA_ALBUMARTIST] = &result.albumartist;
    texts.slots[NIMBREL_MEDIA_ALBUM] = &result.album;
    texts.slots[NIMBREL_MEDIA_TITLE] = &result.title;
    texts.slots[NIMBREL_MEDIA_GENRE] = &result.genre;
    nimbrel_media_audio_numbers numbers{};
    module.functions->read_audio_tags(path.c_str(), wants, &numbers, put_text, &texts);
    if (texts.out_of_memory)
        return failed_read<AudioTags>(kTooLarge);
    result.outcome = outcome_of(numbers.outcome);
    result.track = numbers.track;
    result.disc = numbers.disc;
    result.year = numbers.year;
    result.duration = numbers.duration;
    return result;
}

} // namespace nimbrel
