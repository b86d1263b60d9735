#include "media_files.h"

#include "test_dir.h"

#include <exiv2/exiv2.hpp>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cstdint>
#include <stdexcept>

namespace nimbrel::test {

namespace {

void le16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void le32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void be(std::string& s, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 1x1 grey TIFF, uncompressed; with Canon's raw header when `cr2`.
std::string tiff(bool cr2)
{
    std::string s = "II*";
    s += '\0';
    const std::uint32_t ifd = cr2 ? 16 : 8;
    le32(s, ifd);
    if (cr2) {
        s += "CR";
        s += '\x02';
        s += '\0';
        le32(s, 0);
    }
    const unsigned entries = 8;
    const std::uint32_t strip = ifd + 2 + entries * 12 + 4;
    le16(s, entries);
    const auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
        le16(s, tag);
        le16(s, type);
        le32(s, 1);
        if (type == 3) {
            le16(s, value);
            le16(s, 0);
        } else {
            le32(s, value);
        }
    };
    entry(256, 3, 1);      // width
    entry(257, 3, 1);      // height
    entry(258, 3, 8);      // bits per sample
    entry(259, 3, 1);      // no compression
    entry(262, 3, 1);      // black is zero
    entry(273, 4, strip);  // strip offset
    entry(278, 3, 1);      // rows per strip
    entry(279, 4, 1);      // strip bytes
    le32(s, 0);
    s += '\x80';
    return s;
}

std::uint8_t crc8(const std::string& data)
{
    std::uint8_t crc = 0;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t crc16(const std::string& data)
{
    std::uint16_t crc = 0;
    for (unsigned char byte : data) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

std::uint32_t ogg_crc(const std::string& data)
{
    std::uint32_t crc = 0;
    for (unsigned char byte : data) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A FLAC stream: the marker, STREAMINFO (and further metadata blocks), one frame of 192
// silent mono 16-bit samples.
std::string flac(const std::string& more_blocks)
{
    std::string s = "fLaC";
    s += static_cast<char>(more_blocks.empty() ? 0x80 : 0x00);  // STREAMINFO, last or not
    be(s, 34, 3);
    be(s, 192, 2);  // min block size
    be(s, 192, 2);  // max block size
    be(s, 0, 3);    // min frame size: unknown
    be(s, 0, 3);    // max frame size: unknown
    // 20 bits sample rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits samples
    const std::uint64_t packed = (std::uint64_t{44100} << 44) | (std::uint64_t{0} << 41) | (std::uint64_t{15} << 36) | 192;
    be(s, packed, 8);
    s.append(16, '\0');  // MD5 unknown
    s += more_blocks;
    std::string frame;
    frame += '\xFF';
    frame += '\xF8';  // sync, fixed block size
    frame += '\x19';  // 192 samples, 44.1 kHz
    frame += '\x08';  // mono, 16 bits
    frame += '\x00';  // frame 0
    frame += static_cast<char>(crc8(frame));
    frame += '\x00';  // constant subframe
    frame += '\x00';
    frame += '\x00';  // the value 0
    const std::uint16_t crc = crc16(frame);
    be(frame, crc, 2);
    return s + frame;
}

std::string ogg_page(const std::string& packet, unsigned char type, std::uint64_t granule, std::uint32_t sequence)
{
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(type);
    for (int i = 0; i < 8; ++i)
        page += static_cast<char>((granule >> (8 * i)) & 0xFF);
    le32(page, 0x4E494D42);  // stream serial number
    le32(page, sequence);
    le32(page, 0);  // checksum, filled in below
    std::string lacing;
    std::size_t left = packet.size();
    while (left >= 255) {
        lacing += '\xFF';
        left -= 255;
    }
    lacing += static_cast<char>(left);
    page += static_cast<char>(lacing.size());
    page += lacing;
    page += packet;
    const std::uint32_t crc = ogg_crc(page);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return page;
}

std::string opus()
{
    std::string head = "OpusHead";
    head += '\x01';  // version
    head += '\x01';  // one channel
    le16(head, 0);   // pre-skip
    le32(head, 48000);
    le16(head, 0);   // gain
    head += '\0';    // mapping family 0
    std::string tags = "OpusTags";
    const std::string vendor = "nimbrel tests";
    le32(tags, static_cast<std::uint32_t>(vendor.size()));
    tags += vendor;
    le32(tags, 0);
    const std::string audio(1, '\xF8');  // one 20 ms frame, no data (silence)
    return ogg_page(head, 0x02, 0, 0) + ogg_page(tags, 0x00, 0, 1) + ogg_page(audio, 0x04, 960, 2);
}

std::string mp3()
{
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono: 417 bytes a frame, silence.
    std::string frame("\xFF\xFB\x90\xC0", 4);
    frame.resize(417, '\0');
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += frame;
    return s;
}

} // namespace

const char* photo_extension(PhotoKind kind)
{
    switch (kind) {
    case PhotoKind::Jpeg: return "jpg";
    case PhotoKind::Tiff: return "tif";
    case PhotoKind::Cr2: return "cr2";
    }
    return "";
}

void write_photo(const std::string& path, PhotoKind kind, const Entries& exif)
{
    Exiv2::Image::AutoPtr image;
    if (kind == PhotoKind::Jpeg) {
        image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, path);
    } else {
        write_file(path, tiff(kind == PhotoKind::Cr2));
        image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
    }
    Exiv2::ExifData data = image->exifData();
    for (const auto& [key, value] : exif)
        data[key] = value;
    image->setExifData(data);
    image->writeMetadata();
}

void write_heif_container(const std::string& path)
{
    std::string s;
    be(s, 24, 4);
    s += "ftypheic";
    be(s, 0, 4);
    s += "mif1heic";
    be(s, 4000, 4);
    s += "free";
    s.append(3992, '\0');
    write_file(path, s);
}

const char* audio_extension(AudioKind kind)
{
    switch (kind) {
    case AudioKind::Mp3: return "mp3";
    case AudioKind::Flac: return "flac";
    case AudioKind::Opus: return "opus";
    }
    return "";
}

std::string audio_stream(AudioKind kind)
{
    switch (kind) {
    case AudioKind::Mp3: return mp3();
    case AudioKind::Flac: return flac({});
    case AudioKind::Opus: return opus();
    }
    return {};
}

void write_audio(const std::string& path, AudioKind kind, const Entries& tags, bool id3v1)
{
    write_file(path, audio_stream(kind));
    TagLib::PropertyMap properties;
    for (const auto& [key, value] : tags)
        properties[TagLib::String(key, TagLib::String::UTF8)].append(TagLib::String(value, TagLib::String::UTF8));
    if (kind == AudioKind::Mp3) {
        TagLib::MPEG::File file(path.c_str(), false);
        if (!file.isValid())
            throw std::runtime_error("TagLib refuses the test's MP3 stream");
        if (id3v1)
            file.ID3v1Tag(true)->setProperties(properties);
        else
            file.ID3v2Tag(true)->setProperties(properties);
        if (!file.save(id3v1 ? TagLib::MPEG::File::ID3v1 : TagLib::MPEG::File::ID3v2))
            throw std::runtime_error("TagLib cannot save " + path);
        return;
    }
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.file()->isValid())
        throw std::runtime_error("TagLib refuses the test's stream " + path);
    file.file()->setProperties(properties);
    if (!file.save())
        throw std::runtime_error("TagLib cannot save " + path);
}

void write_flac_with_raw_comment(const std::string& path, const std::vector<std::string>& comments)
{
    std::string body;
    const std::string vendor = "nimbrel tests";
    le32(body, static_cast<std::uint32_t>(vendor.size()));
    body += vendor;
    le32(body, static_cast<std::uint32_t>(comments.size()));
    for (const std::string& comment : comments) {
        le32(body, static_cast<std::uint32_t>(comment.size()));
        body += comment;
    }
    std::string block;
    block += '\x84';  // VORBIS_COMMENT, the last block
    be(block, body.size(), 3);
    write_file(path, flac(block + body));
}

} // namespace nimbrel::test
