#include "media_values.h"

#include "media_loader.h"
#include "status.h"

#include <sys/stat.h>

namespace nimbrel {

namespace {

// Where the module's texts go; a text that does not fit in memory fails the read.
struct Texts {
    std::string* slots[NIMBREL_MEDIA_GENRE + 1] = {};
    bool out_of_memory = false;
};

void put_text(void* receiver, int which, const char* text, size_t size) noexcept
{
    auto* texts = static_cast<Texts*>(receiver);
    if (which < 0 || which > NIMBREL_MEDIA_GENRE || !texts->slots[which])
        return;
    try {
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

const char* source_of(int source)
{
    switch (source) {
    case NIMBREL_MEDIA_DATE_TIME_ORIGINAL:
        return "DateTimeOriginal";
    case NIMBREL_MEDIA_CREATE_DATE:
        return "CreateDate";
    default:
        return "";
    }
}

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

PhotoDate read_photo_date(const std::string& path)
{
    if (std::string refused = unreadable_media_file(path); !refused.empty())
        return failed_read<PhotoDate>(std::move(refused));
    const MediaModule& module = media_module();
    if (!module.functions)
        return failed_read<PhotoDate>(module.reason);
    PhotoDate result;
    Texts texts;
    texts.slots[NIMBREL_MEDIA_REASON] = &result.reason;
    nimbrel_media_photo_date date{};
    module.functions->read_photo_date(path.c_str(), &date, put_text, &texts);
    if (texts.out_of_memory)
        return failed_read<PhotoDate>(kTooLarge);
    result.outcome = outcome_of(date.outcome);
    if (result.outcome == MediaRead::Value) {
        result.taken = date.taken;
        result.source = source_of(date.source);
    }
    return result;
}

AudioTags read_audio_tags(const std::string& path)
{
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
    module.functions->read_audio_tags(path.c_str(), &numbers, put_text, &texts);
    if (texts.out_of_memory)
        return failed_read<AudioTags>(kTooLarge);
    result.outcome = outcome_of(numbers.outcome);
    result.track = numbers.track;
    result.disc = numbers.disc;
    result.year = numbers.year;
    return result;
}

} // namespace nimbrel
