// A video's values through libavformat: the container's header only (no stream is
// decoded), in the video module.
#include "media_readers.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace nimbrel {

namespace {

constexpr const char* kNotAVideo = "not a video in a format the program reads";
// The demuxers a read may use: QuickTime/MP4 (MOV, MP4, M4V, 3GP), AVI and MPEG transport
// streams (MTS, M2TS). No other, and no protocol but the file: a file that claims to be a
// playlist or another container is no video here, and a read never opens another file.
constexpr const char* kFormats = "mov,avi,mpegts";
// What the format's probe and a transport stream's header may read.
constexpr int64_t kProbeBytes = 1 << 18;
// A damaged file that keeps the library busy longer than this fails instead of hanging.
constexpr std::chrono::seconds kLongestRead{10};

void prepare_library()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct Deadline {
    std::chrono::steady_clock::time_point end;
    bool passed = false;
};

int past_deadline(void* opaque)
{
    auto* deadline = static_cast<Deadline*>(opaque);
    deadline->passed = deadline->passed || std::chrono::steady_clock::now() > deadline->end;
    return deadline->passed ? 1 : 0;
}

std::string entry(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* found = av_dict_get(metadata, key, nullptr, 0);
    return found && found->value ? std::string(found->value) : std::string();
}

// "2024-07-01T10:00:00+0200" (Apple's), "2024-07-01T08:00:00.000000Z" (the library's UTC),
// "2003-03-10 15:04:43" (an AVI's wall time): the wall time, and the offset after it if any.
bool parse_video_date(std::string text, std::tm& date, bool& has_offset, long& offset)
{
    if (text.size() < 19)
        return false;
    if (text[10] == 'T')
        text[10] = ' ';
    if (!parse_exif_date(text, date))
        return false;
    std::size_t zone = 19;
    if (zone < text.size() && text[zone] == '.')
        while (++zone < text.size() && text[zone] >= '0' && text[zone] <= '9') {
        }
    has_offset = zone < text.size() && parse_utc_offset(text.substr(zone), offset);
    return true;
}

// The recording time: Apple's creation date with its zone where the clip has one, else the
// movie header's UTC time made local time (the header's time is UTC by the format; an AVI's
// is the camera's clock).
PhotoDate video_date(const AVFormatContext& format, bool avi)
{
    PhotoDate result;
    std::tm date{};
    bool has_offset = false;
    long offset = 0;
    const std::string apple = entry(format.metadata, "com.apple.quicktime.creationdate");
    if (!apple.empty() && parse_video_date(apple, date, has_offset, offset) && has_offset) {
        set_utc_offset(date, offset);
        result.outcome = MediaRead::Value;
        result.taken = date;
        result.source = "QuickTime creationdate";
        return result;
    }
    const std::string created = entry(format.metadata, "creation_time");
    if (created.empty())
        return result;
    if (!parse_video_date(created, date, has_offset, offset)) {
        result.outcome = MediaRead::Failed;
        result.reason = "its recording time \"" + created.substr(0, 40) + "\" is not a date";
        return result;
    }
    if (avi) {
        result.outcome = MediaRead::Value;
        result.taken = date;
        result.source = "AVI DateTimeOriginal";
        return result;
    }
    const time_t utc = timegm(&date) - (has_offset ? offset : 0);
    std::tm local{};
    if (!localtime_r(&utc, &local))
        return result;
    result.outcome = MediaRead::Value;
    result.taken = local;
    set_utc_offset(result.taken, local.tm_gmtoff);
    result.source = "QuickTime CreateDate (UTC)";
    return result;
}

// ISO 6709, as "+48.8583+002.2945+035.000/": decimal degrees of latitude, then longitude.
bool parse_position(const std::string& text, double& latitude, double& longitude)
{
    if (text.empty() || (text[0] != '+' && text[0] != '-'))
        return false;
    char* end = nullptr;
    latitude = std::strtod(text.c_str(), &end);
    if (!end || (*end != '+' && *end != '-'))
        return false;
    const char* start = end;
    longitude = std::strtod(start, &end);
    return end != start && latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

std::string error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

MediaValues libav_video_values(const std::string& path, unsigned wants)
{
    prepare_library();
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return failed_media_values("damaged: a size beyond the memory");
    Deadline deadline{std::chrono::steady_clock::now() + kLongestRead};
    format->interrupt_callback.callback = past_deadline;
    format->interrupt_callback.opaque = &deadline;
    format->format_whitelist = av_strdup(kFormats);
    format->protocol_whitelist = av_strdup("file");
    format->probesize = kProbeBytes;
    if (!format->format_whitelist || !format->protocol_whitelist) {
        avformat_free_context(format);
        return failed_media_values("damaged: a size beyond the memory");
    }
    // "file:" first: a name holding a colon is never taken for another protocol.
    const int opened = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, nullptr);
    if (opened < 0) {
        // avformat_open_input frees the context when it fails.
        if (deadline.passed)
            return failed_media_values("damaged: its reading took longer than " + std::to_string(kLongestRead.count()) + " s");
        // EINVAL: the probe took it for a format outside kFormats (a playlist, say).
        if (opened == AVERROR_INVALIDDATA || opened == AVERROR_EOF || opened == AVERROR(EINVAL))
            return failed_media_values(kNotAVideo);
        if (opened == AVERROR(ENOMEM))
            return failed_media_values("damaged: a size beyond the memory");
        return failed_media_values("damaged: " + error_text(opened));
    }
    MediaValues values;
    const bool avi = format->iformat && std::string(format->iformat->name) == "avi";
    if (wants & kWantDate)
        values.date = video_date(*format, avi);
    if (wants & kWantCamera) {
        values.make = entry(format->metadata, "com.apple.quicktime.make");
        if (values.make.empty())
            values.make = entry(format->metadata, "make");
        values.model = entry(format->metadata, "com.apple.quicktime.model");
        if (values.model.empty())
            values.model = entry(format->metadata, "model");
    }
    if (wants & kWantPixels) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVCodecParameters* codec = format->streams[i]->codecpar;
            if (codec && codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->width > 0 && codec->height > 0) {
                values.width = static_cast<unsigned>(codec->width);
                values.height = static_cast<unsigned>(codec->height);
                break;
            }
        }
    }
    if ((wants & kWantDuration) && format->duration != AV_NOPTS_VALUE && format->duration > 0)
        values.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    if (wants & kWantPosition) {
        std::string position = entry(format->metadata, "com.apple.quicktime.location.ISO6709");
        if (position.empty())
            position = entry(format->metadata, "location");
        values.has_position = parse_position(position, values.latitude, values.longitude);
    }
    avformat_close_input(&format);
    return values;
}

} // namespace nimbrel
