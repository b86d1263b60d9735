#include "media_readers.h"

#include <exiv2/exiv2.hpp>

#include <cstring>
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

// The first date of `keys` that the photo holds. A value that is no date is a failure
// that names it, unless a later key gives a date.
PhotoDate first_date(const Exiv2::ExifData& exif)
{
    struct Source {
        const char* key;
        const char* name;
    };
    static const Source sources[] = {
        {"Exif.Photo.DateTimeOriginal", "DateTimeOriginal"},
        {"Exif.Photo.DateTimeDigitized", "CreateDate"},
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
            return result;
        }
        if (result.outcome != MediaRead::Failed) {
            result.outcome = MediaRead::Failed;
            result.reason = std::string(source.name) + " \"" + text.substr(0, 40) + "\" is not a date";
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

PhotoDate failed(std::string reason) { return failed_read<PhotoDate>(std::move(reason)); }

} // namespace

PhotoDate exiv2_photo_date(const std::string& path)
{
    prepare_library();
    Exiv2::Image::AutoPtr image;
    try {
        // The library's checks of the file's type throw on some short texts.
        image = Exiv2::ImageFactory::open(path);
    } catch (const Exiv2::AnyError& error) {
        if (error.code() == Exiv2::kerDataSourceOpenFailed)
            return failed(reason_of(error));
        return failed(kNotAPhoto);
    } catch (const std::exception&) {
        return failed(kNotAPhoto);
    }
    if (!image.get())
        return failed(kNotAPhoto);
    try {
        image->readMetadata();
        return first_date(image->exifData());
    } catch (const Exiv2::AnyError& error) {
        return failed(reason_of(error));
    } catch (const std::bad_alloc&) {
        return failed("damaged: a size beyond the memory");
    } catch (const std::exception& error) {
        return failed(std::string("damaged: ") + error.what());
    } catch (...) {
        return failed("damaged");
    }
}

} // namespace nimbrel
