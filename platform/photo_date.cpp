#include "media_readers.h"
#include "status.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>

namespace nimbrel {

namespace {

constexpr const char* kNotAPhoto = "not a photo in a format the program reads";

std::mutex xmp_mutex;

void lock_xmp(void*, bool lock)
{
    if (lock)
        xmp_mutex.lock();
    else
        xmp_mutex.unlock();
}

void no_log(int, const char*) {}

// The library's global parts are set up once, before any read: its XMP toolkit is not
// safe to set up from two threads, and its log would write to stderr.
void prepare_library()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(no_log);
        Exiv2::XmpParser::initialize(lock_xmp, nullptr);
        Exiv2::enableBMFF(true);
    });
}

// "0000:00:00 00:00:00", or blanks: a camera whose clock was never set.
bool unset_date(const std::string& text)
{
    for (char c : text) {
        if (c != '0' && c != ':' && c != '-' && c != ' ' && c != '\0')
            return false;
    }
    return true;
}

// An EXIF text without the blanks and NULs that pad it.
std::string trimmed(std::string text)
{
    const std::size_t end = text.find_last_not_of(std::string(" \0", 2));
    text.erase(end == std::string::npos ? 0 : end + 1);
    const std::size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
    return text;
}

// The first date of `keys` that the photo holds. A value that is no date is a failure
// that names it, unless a later key gives a date.
PhotoDate first_date(const Exiv2::ExifData& exif)
{
    struct Source {
        const char* key;
        const char* name;
        std::uint16_t offset_tag;  // OffsetTimeOriginal, OffsetTimeDigitized
    };
    static const Source sources[] = {
        {"Exif.Photo.DateTimeOriginal", "EXIF DateTimeOriginal", 0x9011},
        {"Exif.Photo.DateTimeDigitized", "EXIF CreateDate", 0x9012},
    };
    PhotoDate result;
    for (const Source& source : sources) {
        const auto found = exif.findKey(Exiv2::ExifKey(source.key));
        if (found == exif.end())
            continue;
        const std::string text = found->toString();
        if (unset_date(text))
            continue;
        std::tm date{};
        if (parse_exif_date(text, date)) {
            result.outcome = MediaRead::Value;
            result.taken = date;
            result.source = source.name;
            result.reason.clear();
            // The photo's own offset from UTC, where the camera wrote one: for %z only, the
            // wall time stays as it is.
            const auto offset = exif.findKey(Exiv2::ExifKey(source.offset_tag, "Photo"));
            long seconds = 0;
            if (offset != exif.end() && parse_utc_offset(trimmed(offset->toString()), seconds))
                set_utc_offset(result.taken, seconds);
            return result;
        }
        if (result.outcome != MediaRead::Failed) {
            result.outcome = MediaRead::Failed;
            result.reason = std::string(source.name + 5) + " \"" + text.substr(0, 40) + "\" is not a date";
        }
    }
    return result;
}

std::string reason_of(const Exiv2::AnyError& error)
{
    switch (error.code()) {
    case Exiv2::kerFileContainsUnknownImageType:
    case Exiv2::kerNotAnImage:
        return kNotAPhoto;
    case Exiv2::kerDataSourceOpenFailed:
        return "cannot be opened";
    default:
        break;
    }
    return std::string("damaged: ") + error.what();
}

std::string text_of(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : trimmed(found->toString());
}

// Degrees from the three rationals of a GPS coordinate and its reference ("S", "W" negative).
bool coordinate(const Exiv2::ExifData& exif, const char* key, const char* reference_key, double& degrees)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->count() != 3)
        return false;
    double parts[3];
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational part = found->toRational(i);
        if (part.second == 0)
            return false;
        parts[i] = static_cast<double>(part.first) / part.second;
    }
    degrees = parts[0] + parts[1] / 60 + parts[2] / 3600;
    const std::string reference = text_of(exif, reference_key);
    if (reference == "S" || reference == "W")
        degrees = -degrees;
    return degrees >= -180 && degrees <= 180;
}

void camera_values(const Exiv2::ExifData& exif, MediaValues& values)
{
    values.make = text_of(exif, "Exif.Image.Make");
    values.model = text_of(exif, "Exif.Image.Model");
    values.lens = text_of(exif, "Exif.Photo.LensModel");
    if (values.lens.empty()) {
        const auto lens = Exiv2::lensName(exif);
        if (lens != exif.end())
            values.lens = trimmed(lens->print(&exif));
    }
    const auto iso = Exiv2::isoSpeed(exif);
    if (iso != exif.end() && iso->toLong() > 0)
        values.iso = static_cast<unsigned>(iso->toLong());
    const auto focal = exif.findKey(Exiv2::ExifKey("Exif.Photo.FocalLength"));
    if (focal != exif.end() && focal->toFloat() > 0)
        values.focal_length = focal->toFloat();
}

} // namespace

namespace {

// The values of an image the library has opened; throws as the library does.
MediaValues values_of(Exiv2::Image& image, unsigned wants)
{
    image.readMetadata();
    const Exiv2::ExifData& exif = image.exifData();
    MediaValues values;
    if (wants & kWantDate)
        values.date = first_date(exif);
    if (wants & kWantCamera)
        camera_values(exif, values);
    if (wants & kWantPixels) {
        const auto width = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"));
        const auto height = exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension"));
        if (width != exif.end() && height != exif.end() && width->toLong() > 0 && height->toLong() > 0) {
            values.width = static_cast<unsigned>(width->toLong());
            values.height = static_cast<unsigned>(height->toLong());
        } else if (image.pixelWidth() > 0 && image.pixelHeight() > 0) {
            values.width = static_cast<unsigned>(image.pixelWidth());
            values.height = static_cast<unsigned>(image.pixelHeight());
        }
    }
    if (wants & kWantPosition)
        values.has_position =
            coordinate(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", values.latitude) &&
            coordinate(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", values.longitude);
    return values;
}

// Whether a read found every value asked for: then a read of the whole file finds no more.
bool complete(const MediaValues& values, unsigned wants)
{
    return (!(wants & kWantDate) || values.date.outcome == MediaRead::Value) &&
           (!(wants & kWantCamera) || !values.model.empty()) && (!(wants & kWantPixels) || values.width > 0) &&
           (!(wants & kWantPosition) || values.has_position);
}

// What the head of a file gives: most photos keep their metadata in their first block.
constexpr std::size_t kHeadBytes = 1 << 16;

} // namespace

MediaValues exiv2_photo_values(const std::string& path, unsigned wants)
{
    prepare_library();
    // The head of the file in one read (and the file checked on the descriptor: a FIFO
    // neither blocks nor is read). The library reads it from memory; only where it does
    // not hold everything asked for is the whole file read through the library's own I/O.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failed_media_values(Status::from_errno().reason());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed_media_values("not a regular file");
    }
    // The file as read: what a rename of it checks it against, without a look of its own.
    const auto as_read = [&info](MediaValues values) {
        values.file_size = static_cast<std::int64_t>(info.st_size);
        values.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        return values;
    };
    std::unique_ptr<Exiv2::byte[]> head(new Exiv2::byte[kHeadBytes]);
    const std::size_t wanted = std::min<std::size_t>(kHeadBytes, static_cast<std::size_t>(std::max<off_t>(info.st_size, 1)));
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, head.get() + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const bool whole = static_cast<std::size_t>(info.st_size) <= got;
    if (got > 0) {
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(head.get(), static_cast<long>(got));
            if (image.get()) {
                MediaValues values = values_of(*image, wants);
                if (whole || complete(values, wants))
                    return as_read(std::move(values));
            } else if (whole) {
                return failed_media_values(kNotAPhoto);
            }
        } catch (const std::exception&) {
            // The head alone may be cut inside the metadata: the whole file says.
        } catch (...) {
        }
    }
    Exiv2::Image::AutoPtr image;
    try {
        // The library's checks of the file's type throw on some short texts.
        image = Exiv2::ImageFactory::open(path);
    } catch (const Exiv2::AnyError& error) {
        if (error.code() == Exiv2::kerDataSourceOpenFailed)
            return failed_media_values(reason_of(error));
        return failed_media_values(kNotAPhoto);
    } catch (const std::exception&) {
        return failed_media_values(kNotAPhoto);
    }
    if (!image.get())
        return failed_media_values(kNotAPhoto);
    try {
        return as_read(values_of(*image, wants));
    } catch (const Exiv2::AnyError& error) {
        return failed_media_values(reason_of(error));
    } catch (const std::bad_alloc&) {
        return failed_media_values("damaged: a size beyond the memory");
    } catch (const std::exception& error) {
        return failed_media_values(std::string("damaged: ") + error.what());
    } catch (...) {
        return failed_media_values("damaged");
    }
}

} // namespace nimbrel
