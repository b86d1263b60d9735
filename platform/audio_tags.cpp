/*
 * Reads the common text tags of an audio file through TagLib, and its length on request. Any
 * rejection by the library or exception becomes a failed AudioTags with a reason. Multi-valued
 * tags are joined, and track, disc and year are taken as the leading number of their text.
 */
#include "media_readers.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <mutex>

namespace nimbrel {

namespace {

// The library writes its complaints about a damaged file to stderr unless told otherwise.
class SilentListener : public TagLib::DebugListener {
public:
    // Drops every message.
    void printMessage(const TagLib::String&) override {}
};

void prepare_library()
{
    static std::once_flag once;
    static SilentListener silent;
    // call_once installs the listener once even when several threads read at the same time; the
    // listener is static, so it outlives every use.
    std::call_once(once, [] { TagLib::setDebugListener(&silent); });
}

// A tag with several values (an ID3v2 frame whose text holds NULs, repeated Vorbis
// comments) gives them joined by "; ".
std::string text_of(const TagLib::PropertyMap& tags, const char* key)
{
    const auto found = tags.find(key);
    if (found == tags.end())
        return {};
    std::string text;
    for (const TagLib::String& value : found->second) {
        // Skipping empty values avoids doubled separators: "a", "", "b" give "a; b".
        if (value.isEmpty())
            continue;
        if (!text.empty())
            text += "; ";
        // The argument true makes TagLib convert to UTF-8.
        text += value.to8Bit(true);
    }
    return text;
}

// The leading number of "3/12", " 7" or "2019-05-01"; 0 when there is none.
unsigned number_of(const std::string& text)
{
    std::size_t i = 0;
    // Only blanks are skipped, not tabs.
    while (i < text.size() && text[i] == ' ')
        ++i;
    unsigned long value = 0;
    bool any = false;
    // "3/12" gives 3, "2019-05-01" gives 2019, and "x1" gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        any = true;
        // A number past 1000000000 counts as none.
        if (value > 1000000000UL)
            return 0;
    }
    return any ? static_cast<unsigned>(value) : 0;
}

AudioTags failed(std::string reason) { return failed_read<AudioTags>(std::move(reason)); }

} // namespace

AudioTags taglib_audio_tags(const std::string& path, unsigned wants)
{
    prepare_library();
    try {
        // The stream's properties (its length) cost a read of its frames: only when asked.
        const bool duration = (wants & kWantDuration) != 0;
        // The second argument makes TagLib read the stream properties only when the length is
        // wanted.
        TagLib::FileRef file(path.c_str(), duration, TagLib::AudioProperties::Average);
        if (file.isNull() || !file.file()->isValid())
            return failed("not an audio file in a format the program reads");
        const TagLib::PropertyMap tags = file.file()->properties();
        AudioTags result;
        result.artist = text_of(tags, "ARTIST");
        result.albumartist = text_of(tags, "ALBUMARTIST");
        result.album = text_of(tags, "ALBUM");
        result.title = text_of(tags, "TITLE");
        result.genre = text_of(tags, "GENRE");
        result.track = number_of(text_of(tags, "TRACKNUMBER"));
        result.disc = number_of(text_of(tags, "DISCNUMBER"));
        result.year = number_of(text_of(tags, "DATE"));
        const bool any = !result.artist.empty() || !result.albumartist.empty() || !result.album.empty()
                         || !result.title.empty() || !result.genre.empty() || result.track || result.disc
                         || result.year;
        // The length is set only when it was asked for and is positive; otherwise result.duration
        // keeps its default.
        if (duration && file.audioProperties() && file.audioProperties()->lengthInMilliseconds() > 0)
            result.duration = file.audioProperties()->lengthInMilliseconds() / 1000.0;
        // Value when any tag was found or the duration is not negative.
        result.outcome = any || result.duration >= 0 ? MediaRead::Value : MediaRead::None;
        return result;
    } catch (const std::bad_alloc&) {
        return failed("damaged: a size beyond the memory");
    } catch (const std::exception& error) {
        return failed(std::string("damaged: ") + error.what());
    }
}

} // namespace nimbrel
