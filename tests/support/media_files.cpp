/*
 * Builds the media files the tests read, byte by byte: a one-pixel TIFF or CR2, a FLAC stream with
 * one frame, Ogg Opus pages, MP3 frames, and ISO BMFF files (HEIC, CR3, QuickTime clips) assembled
 * from nested box and full_box strings. For JPEG, TIFF and CR2, Exiv2 adds the EXIF to the written
 * file. The HEIC and CR3 builders instead take TIFF blocks from Exiv2's EXIF encoder and wrap them
 * themselves. Audio tags are written by TagLib after the bare stream is on disk.
 * bmff_damaged_copies walks a file's boxes with find_boxes and returns copies, each with one size,
 * count or offset changed, or cut short.
 */
#include "media_files.h"

#include "test_dir.h"

#include <exiv2/exiv2.hpp>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace nimbrel::test {

namespace {

// Appends v's low bytes least significant first, the order used by TIFF ("II"), Ogg, Opus and
// Vorbis comment fields; le16 keeps only 16 bits of v.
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
// Appends the low `bytes` bytes of v, most significant first, as ISO BMFF boxes and FLAC headers
// need; higher bits are dropped, so be(s, 0x1234, 1) appends 0x34.
void be(std::string& s, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 1x1 grey TIFF, uncompressed; with Canon's raw header when `cr2`.
std::string tiff(bool cr2)
{
    // Little-endian TIFF header: the byte order mark and 42, then the offset of IFD0.
    std::string s = "II*";
    s += '\0';
    const std::uint32_t ifd = cr2 ? 16 : 8;
    le32(s, ifd);
    // Eight more header bytes: "CR", major 2, minor 0 and a four-byte zero, which is why IFD0
    // starts at 16 in a CR2.
    if (cr2) {
        s += "CR";
        s += '\x02';
        s += '\0';
        le32(s, 0);
    }
    const unsigned entries = 8;
    // The one pixel follows IFD0: its 2-byte count, 8 entries of 12 bytes and the 4-byte next-IFD
    // offset, so the strip is at 8 + 102 = 110 in a TIFF and 16 + 102 = 118 in a CR2.
    const std::uint32_t strip = ifd + 2 + entries * 12 + 4;
    le16(s, entries);
    // Each entry holds one value. A SHORT (type 3) sits in the first two bytes of the four-byte
    // value field, padded with zero; a LONG (type 4) fills the whole field.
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
    // Entries are written in ascending tag order, as TIFF requires.
    entry(256, 3, 1);      // width
    entry(257, 3, 1);      // height
    entry(258, 3, 8);      // bits per sample
    entry(259, 3, 1);      // no compression
    entry(262, 3, 1);      // black is zero
    entry(273, 4, strip);  // strip offset
    entry(278, 3, 1);      // rows per strip
    entry(279, 4, 1);      // strip bytes
    // A zero next-IFD offset ends the chain, and the grey pixel byte then lands exactly at
    // `strip`.
    le32(s, 0);
    s += '\x80';
    return s;
}

// CRC-8 with polynomial 0x07 and zero start, most significant bit first: the checksum that ends a
// FLAC frame header.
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

// CRC-16 with polynomial 0x8005 and zero start, taken over the whole FLAC frame, header and its
// CRC-8 included.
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

// Ogg's page CRC-32: polynomial 0x04C11DB7, zero start, no bit reflection and no final inversion.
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
    // Bit 7 marks the last metadata block and the low bits give type 0. When more blocks follow,
    // the last of them must carry the flag itself, as write_flac_with_raw_comment does with 0x84.
    s += static_cast<char>(more_blocks.empty() ? 0x80 : 0x00);  // STREAMINFO, last or not
    // STREAMINFO's length is 34 bytes: 2+2+3+3 for the sizes, 8 packed, 16 for the MD5.
    be(s, 34, 3);
    be(s, 192, 2);  // min block size
    be(s, 192, 2);  // max block size
    be(s, 0, 3);    // min frame size: unknown
    be(s, 0, 3);    // max frame size: unknown
    // 20 bits sample rate, 3 bits channels - 1, 5 bits bits per sample - 1, 36 bits samples
    const std::uint64_t packed = (std::uint64_t{44100} << 44) | (std::uint64_t{0} << 41) | (std::uint64_t{15} << 36) | 192;
    // For 44100 Hz, one channel (stored 0), 16 bits (stored 15) and 192 samples, the fields fill
    // 64 bits from the top: bits 63-44, 43-41, 40-36 and 35-0.
    be(s, packed, 8);
    s.append(16, '\0');  // MD5 unknown
    s += more_blocks;
    std::string frame;
    frame += '\xFF';
    frame += '\xF8';  // sync, fixed block size
    frame += '\x19';  // 192 samples, 44.1 kHz
    frame += '\x08';  // mono, 16 bits
    frame += '\x00';  // frame 0
    // The CRC-8 covers every header byte before it, the sync included.
    frame += static_cast<char>(crc8(frame));
    frame += '\x00';  // constant subframe
    frame += '\x00';
    frame += '\x00';  // the value 0
    // The CRC-16 covers the frame up to here, the CRC-8 byte included, and is stored big-endian as
    // the frame's last two bytes.
    const std::uint16_t crc = crc16(frame);
    be(frame, crc, 2);
    return s + frame;
}

// An Ogg page carrying exactly one whole packet. `type` is the header flag byte: opus() passes
// 0x02 for the first page and 0x04 for the last.
std::string ogg_page(const std::string& packet, unsigned char type, std::uint64_t granule, std::uint32_t sequence)
{
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(type);
    // The granule position, little-endian; for Opus it is the count of 48 kHz samples up to the
    // page's end.
    for (int i = 0; i < 8; ++i)
        page += static_cast<char>((granule >> (8 * i)) & 0xFF);
    le32(page, 0x4E494D42);  // stream serial number
    le32(page, sequence);
    le32(page, 0);  // checksum, filled in below
    std::string lacing;
    // Lacing values are one 255 per full 255-byte piece, then the remainder, which may be 0. A
    // 300-byte packet gives 255, 45; a 510-byte one gives 255, 255, 0, so the reader sees where
    // the packet ends.
    std::size_t left = packet.size();
    while (left >= 255) {
        lacing += '\xFF';
        left -= 255;
    }
    lacing += static_cast<char>(left);
    page += static_cast<char>(lacing.size());
    page += lacing;
    page += packet;
    // The CRC is taken with the checksum field still zero, then stored little-endian at offset 22
    // (4+1+1+8+4+4).
    const std::uint32_t crc = ogg_crc(page);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return page;
}

// The identification header (version 1, mono, 48 kHz input rate), then the comment header with a
// vendor string and no comments, then one audio packet. Each goes on its own page, with sequence
// numbers 0 to 2.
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
    // The last page's granule, 960, is 20 ms on Opus's 48 kHz clock; the header pages keep 0.
    return ogg_page(head, 0x02, 0, 0) + ogg_page(tags, 0x00, 0, 1) + ogg_page(audio, 0x04, 960, 2);
}

std::string mp3()
{
    // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono: 417 bytes a frame, silence.
    std::string frame("\xFF\xFB\x90\xC0", 4);
    // 144 * 128000 / 44100 is 417.9, taken down to 417; the rest of each frame after its header is
    // zeros.
    frame.resize(417, '\0');
    std::string s;
    // Eight identical frames back to back, 3336 bytes.
    for (int i = 0; i < 8; ++i)
        s += frame;
    return s;
}

// An ISO BMFF box: its 32-bit size, its type, its payload.
std::string box(const char* type, const std::string& payload)
{
    std::string s;
    // The size counts the 8-byte header too, so an empty payload gives 8; be keeps only its low 32
    // bits.
    be(s, 8 + payload.size(), 4);
    s += std::string(type, 4);
    return s + payload;
}

// A full box: a box whose payload starts with a version and 24 bits of flags.
std::string full_box(const char* type, unsigned version, const std::string& payload)
{
    std::string s;
    // The version in one byte, then 24 flag bits, all zero.
    be(s, version, 1);
    be(s, 0, 3);
    return box(type, s + payload);
}

// The TIFF block of these entries as the library's EXIF writer makes it (IFD0 and its
// sub-IFDs, little-endian); a header and an empty IFD0 when there is nothing to write.
std::string tiff_block(const Exiv2::ExifData& data)
{
    // Exiv2 encodes the entries as a little-endian TIFF structure. When the blob comes back empty,
    // a bare 14-byte header with an empty IFD0 is returned instead, so the container still holds a
    // TIFF block.
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    if (blob.empty()) {
        std::string s = "II*";
        s += '\0';
        le32(s, 8);
        le16(s, 0);
        le32(s, 0);
        return s;
    }
    return std::string(blob.begin(), blob.end());
}

// Exiv2 parses each key into an EXIF key and the string into a value for that tag; a key given
// twice keeps its last value.
Exiv2::ExifData exif_of(const Entries& exif)
{
    Exiv2::ExifData data;
    for (const auto& [key, value] : exif)
        data[key] = value;
    return data;
}

std::string heic(const Entries& exif, HeifLayout layout)
{
    // The EXIF item: the offset of the TIFF header after these four bytes, "Exif\0\0", the
    // TIFF block.
    std::string item;
    be(item, 6, 4);
    item += std::string("Exif\0\0", 6);
    item += tiff_block(exif_of(exif));

    // WideItemIds widens every item ID to 32 bits and raises the versions of pitm, infe, iref and
    // iloc that signal this.
    const bool wide_ids = layout == HeifLayout::WideItemIds;
    const auto item_id = [&](std::string& s, unsigned id) { be(s, id, wide_ids ? 4 : 2); };
    // ftyp: major brand heic, minor version 0, compatible brands mif1 and heic; 24 bytes in all.
    const std::string ftyp = box("ftyp", std::string("heic") + std::string(4, '\0') + "mif1heic");
    std::string handler(4, '\0');
    handler += "pict";
    handler.append(12, '\0');
    handler += '\0';  // an empty name
    // hdlr's payload: pre-defined 0, handler type pict, three reserved words and the terminating
    // zero of an empty name.
    const std::string hdlr = full_box("hdlr", 0, handler);
    std::string primary;
    item_id(primary, 1);
    const std::string pitm = full_box("pitm", wide_ids ? 1 : 0, primary);
    const auto infe = [&](unsigned id, const char* type) {
        std::string s;
        item_id(s, id);
        be(s, 0, 2);  // protection index
        s += std::string(type, 4);
        s += '\0';  // an empty name
        return full_box("infe", wide_ids ? 3 : 2, s);
    };
    std::string entries;
    be(entries, 2, 2);
    // iinf version 0 counts its entries in 16 bits: the image item 1 (hvc1) and the EXIF item 2.
    const std::string iinf = full_box("iinf", 0, entries + infe(1, "hvc1") + infe(2, "Exif"));
    // The EXIF item describes the image item 1.
    std::string reference;
    // The cdsc entry reads: from item 2, a reference count of 1, to item 1.
    item_id(reference, 2);
    be(reference, 1, 2);
    item_id(reference, 1);
    const std::string iref = full_box("iref", wide_ids ? 1 : 0, box("cdsc", reference));

    const bool in_meta = layout == HeifLayout::InMetaBox;
    // iloc version 1 adds the construction method; version 2 also has it and carries 32-bit item
    // IDs. The Common, WideOffsets, TwoExtents and BaseOffset layouts stay at version 0.
    const unsigned version = in_meta ? 1 : wide_ids ? 2 : 0;
    const unsigned offset_size = layout == HeifLayout::WideOffsets ? 8 : 4;
    const unsigned base_size = layout == HeifLayout::BaseOffset ? 4 : 0;
    // With BaseOffset, each extent's offset is stored as its file position minus 16.
    const std::uint32_t base = 16;
    // `at`: where the item's bytes start, in the file or (in_meta) in `idat`.
    const auto iloc = [&](std::uint64_t at) {
        std::string s;
        // First byte: the offset size in the high nibble, length size 4 in the low; 0x44 for the
        // common layout, 0x84 with wide offsets.
        be(s, (offset_size << 4) | 4, 1);  // offset size, length size
        be(s, base_size << 4, 1);          // base offset size, reserved
        be(s, 1, wide_ids ? 4 : 2);        // one item
        item_id(s, 2);
        if (version >= 1)
            be(s, in_meta ? 1 : 0, 2);  // construction method
        be(s, 0, 2);                    // data reference: this file
        if (base_size)
            be(s, base, base_size);
        // TwoExtents splits the item after its first 20 bytes, with the second extent following
        // directly, so the two joined give the same bytes.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> extents = {{at, item.size()}};
        if (layout == HeifLayout::TwoExtents)
            extents = {{at, 20}, {at + 20, item.size() - 20}};
        be(s, extents.size(), 2);
        for (const auto& [offset, length] : extents) {
            be(s, offset - (base_size ? base : 0), offset_size);
            be(s, length, 4);
        }
        return full_box("iloc", version, s);
    };
    // meta's children go in the order hdlr, pitm, iloc, iinf, iref, with idat only when the item
    // lives there.
    const auto meta = [&](std::uint64_t at) {
        std::string boxes = hdlr + pitm + iloc(at) + iinf + iref;
        if (in_meta)
            boxes += box("idat", item);
        return full_box("meta", 0, boxes);
    };
    // In idat, extent offset 0 counts from the start of idat's payload.
    if (in_meta)
        return ftyp + meta(0);
    // iloc's fields have fixed sizes, so meta built with offset 0 is as long as with the real one.
    // The item then starts after ftyp (24), meta and mdat's 8-byte header: a 300-byte meta gives
    // 332.
    const std::uint64_t at = ftyp.size() + meta(0).size() + 8;
    return ftyp + meta(at) + box("mdat", item);
}

// The type of the `uuid` box that holds the metadata of Canon's raw files.
std::string canon_uuid()
{
    return std::string("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
}

// Canon's raw: CMT1 holds IFD0, CMT2 the EXIF IFD's entries as an IFD0 of its own.
std::string cr3(const Entries& exif)
{
    // Photo group entries move to group Image under the same tag number, so the EXIF writer puts
    // them in an IFD0 of their own for CMT2; every other entry goes to CMT1.
    const Exiv2::ExifData all = exif_of(exif);
    Exiv2::ExifData image, photo;
    for (const Exiv2::Exifdatum& datum : all) {
        if (datum.groupName() == "Photo")
            photo.add(Exiv2::ExifKey(datum.tag(), "Image"), &datum.value());
        else
            image.add(datum);
    }
    std::string uuid = canon_uuid();
    // Inside moov's Canon uuid box come CNCV with a version string, then the TIFF blocks CMT1 and
    // CMT2.
    uuid += box("CNCV", "CanonCR3_001/00.10.00/00.00.00");
    uuid += box("CMT1", tiff_block(image));
    uuid += box("CMT2", tiff_block(photo));
    std::string version;
    be(version, 1, 4);
    // ftyp: major brand crx, minor version 1, compatible brands crx and isom.
    return box("ftyp", std::string("crx ") + version + "crx isom") + box("moov", box("uuid", uuid));
}

// A box found by find_boxes: its offset in the file, its 32-bit size and its four-character type.
struct Box {
    std::size_t at;
    std::size_t size;
    std::string type;
};

// The boxes of `bytes` between `from` and `to`, the children of the containers included.
void find_boxes(const std::string& bytes, std::size_t from, std::size_t to, std::vector<Box>& found)
{
    // Containers whose children are walked, each with the bytes to skip after its 8-byte header: 4
    // for the version and flags of meta and iref, 6 for iinf's version, flags and 16-bit entry
    // count.
    static const std::pair<const char*, std::size_t> containers[] = {
        {"moov", 0}, {"meta", 4}, {"iinf", 6}, {"iref", 4}, {"dinf", 0}, {"iprp", 0}, {"ipco", 0},
        {"trak", 0}, {"mdia", 0}, {"minf", 0}, {"stbl", 0}, {"ilst", 0}};
    std::size_t at = from;
    // Sizes are read big-endian. A size below 8 (0 and 1 included, the to-end and 64-bit forms) or
    // one reaching past `to` ends the walk of this range, so that box and the ones after it are
    // not listed.
    while (at + 8 <= to) {
        const std::size_t size = (std::size_t{static_cast<unsigned char>(bytes[at])} << 24)
            | (std::size_t{static_cast<unsigned char>(bytes[at + 1])} << 16)
            | (std::size_t{static_cast<unsigned char>(bytes[at + 2])} << 8) | static_cast<unsigned char>(bytes[at + 3]);
        if (size < 8 || at + size > to)
            return;
        const std::string type = bytes.substr(at + 4, 4);
        found.push_back({at, size, type});
        for (const auto& [name, header] : containers)
            if (type == name)
                find_boxes(bytes, at + 8 + header, at + size, found);
        // Canon's uuid box holds boxes after its 16-byte type, so its children start 24 bytes in.
        if (type == "uuid" && size >= 24 && bytes.compare(at + 8, 16, canon_uuid()) == 0)
            find_boxes(bytes, at + 24, at + size, found);
        at += size;
    }
}

// Overwrites `size` bytes at `at`, most significant first; the caller keeps that range inside
// `bytes`.
void put_be(std::string& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
}

} // namespace

// Values outside the enum give an empty string.
const char* photo_extension(PhotoKind kind)
{
    switch (kind) {
    case PhotoKind::Jpeg: return "jpg";
    case PhotoKind::Tiff: return "tif";
    case PhotoKind::Cr2: return "cr2";
    case PhotoKind::Heic: return "heic";
    case PhotoKind::Cr3: return "cr3";
    }
    return "";
}

void write_photo(const std::string& path, PhotoKind kind, const Entries& exif)
{
    // The library reads these containers but cannot write them.
    if (kind == PhotoKind::Heic) {
        write_file(path, heic(exif, HeifLayout::Common));
        return;
    }
    if (kind == PhotoKind::Cr3) {
        write_file(path, cr3(exif));
        return;
    }
    // For JPEG, Exiv2 creates a new image at path. For TIFF and CR2, the hand-made file is written
    // first and read back, so the image's own tags (size, strip) stay in exifData and are written
    // again with the new ones.
    Exiv2::Image::AutoPtr image;
    if (kind == PhotoKind::Jpeg) {
        image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, path);
    } else {
        write_file(path, tiff(kind == PhotoKind::Cr2));
        image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
    }
    Exiv2::ExifData data = image->exifData();
    // An entry given here replaces a tag already present under the same key.
    for (const auto& [key, value] : exif)
        data[key] = value;
    image->setExifData(data);
    image->writeMetadata();
}

// A 24-byte ftyp (heic, minor 0, mif1 heic) and a free box of 4000 bytes, 8 of header and 3992
// zeros: 4024 bytes in total.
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

std::string heic_bytes(const Entries& exif, HeifLayout layout) { return heic(exif, layout); }

// The boxes are found once, and every copy starts from the untouched input, so each copy carries
// exactly one change, labelled with the box type and its offset.
std::vector<std::pair<std::string, std::string>> bmff_damaged_copies(const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> copies;
    std::vector<Box> boxes;
    find_boxes(bytes, 0, bytes.size(), boxes);
    for (const Box& b : boxes) {
        const std::string where = b.type + " at " + std::to_string(b.at);
        // For a 40-byte box at 24 in a 500-byte file, the sizes tried are 0, 1, 7, 8, 39, 41, 477,
        // 2^31-1 and 2^32-1; 477 reaches one byte past the end.
        const std::uint64_t sizes[] = {0, 1, 7, 8, b.size - 1, b.size + 1, bytes.size() - b.at + 1, 0x7FFFFFFF, 0xFFFFFFFF};
        for (std::uint64_t size : sizes) {
            std::string copy = bytes;
            put_be(copy, b.at, size, 4);
            copies.emplace_back(where + " sized " + std::to_string(size), std::move(copy));
        }
        // A 64-bit size after the type, where the payload starts: huge or past the end.
        for (std::uint64_t large : {std::uint64_t{0xFFFFFFFFFFFFFFFF}, std::uint64_t{bytes.size() - b.at + 1}}) {
            std::string copy = bytes;
            // Size 1 makes the 8 bytes after the type a 64-bit size. If those 16 bytes would pass
            // the file's end, only the 1 is written.
            put_be(copy, b.at, 1, 4);
            if (b.at + 16 <= copy.size())
                put_be(copy, b.at + 8, large, 8);
            copies.emplace_back(where + " with 64-bit size " + std::to_string(large), std::move(copy));
        }
        // Cuts fall inside the size field, right after the header, halfway and one byte before the
        // box's end.
        for (std::size_t cut : {b.at + 4, b.at + 8, b.at + b.size / 2, b.at + b.size - 1})
            copies.emplace_back(where + " cut at " + std::to_string(cut), bytes.substr(0, cut));
    }
    // The item locations of `iloc` version 0 with 4-byte offsets and lengths.
    for (const Box& b : boxes) {
        // Offsets within iloc: version at 8, size byte at 12, item count at 14, then a 2-byte item
        // ID and data reference index, extent count at 20, offset at 22 and length at 26. The 0x44
        // test picks 4-byte offsets and lengths.
        if (b.type != "iloc" || bytes[b.at + 8] != 0 || static_cast<unsigned char>(bytes[b.at + 12]) != 0x44)
            continue;
        const std::size_t items = b.at + 14, extents = items + 6, offset = extents + 2, length = offset + 4;
        const struct {
            const char* what;
            std::size_t at;
            int size;
            std::vector<std::uint64_t> values;
        } fields[] = {
            {"item count", items, 2, {0, 0xFFFF}},
            {"extent count", extents, 2, {0, 2, 0xFFFF}},
            {"offset", offset, 4, {0, bytes.size(), bytes.size() + 1, 0x7FFFFFFF, 0xFFFFFFFF}},
            {"length", length, 4, {0, bytes.size(), 0x7FFFFFFF, 0xFFFFFFFF}},
        };
        for (const auto& field : fields) {
            for (std::uint64_t value : field.values) {
                std::string copy = bytes;
                put_be(copy, field.at, value, field.size);
                copies.emplace_back(std::string("EXIF item ") + field.what + " " + std::to_string(value), std::move(copy));
            }
        }
    }
    for (const Box& b : boxes) {
        if (b.type != "iinf")
            continue;
        // iinf's 16-bit entry count follows the header and the version and flags, at 12.
        for (std::uint64_t count : {0, 0xFFFF}) {
            std::string copy = bytes;
            put_be(copy, b.at + 12, count, 2);
            copies.emplace_back("item info count " + std::to_string(count), std::move(copy));
        }
    }
    return copies;
}

// timegm reads the fields as UTC and normalises any out of range. 2082844800 is 24107 days of
// 86400 s, from 1904-01-01 to 1970-01-01.
std::uint64_t quicktime_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    return static_cast<std::uint64_t>(timegm(&date)) + 2082844800u;
}

std::string clip_bytes(const Clip& clip)
{
    // Creation and modification times are both `created`, then a timescale of 1000 so the duration
    // counts milliseconds. Version 1 widens the times and duration to 8 bytes, but not the
    // timescale.
    const auto times = [&](std::string& s, std::uint64_t created, std::uint32_t timescale, std::uint32_t duration) {
        const int size = clip.wide_times ? 8 : 4;
        be(s, created, size);
        be(s, created, size);
        be(s, timescale, 4);
        be(s, duration, size);
    };
    // The unity matrix: 1.0 in 16.16 for a and d, 1.0 in 2.30 for w.
    const auto matrix = [](std::string& s) {
        for (std::uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
            be(s, v, 4);
    };
    std::string mvhd;
    times(mvhd, clip.created, 1000, clip.duration_ms);
    // Rate 1.0 in 16.16, volume 1.0 in 8.8.
    be(mvhd, 0x00010000, 4);  // rate
    be(mvhd, 0x0100, 2);      // volume
    mvhd += std::string(10, '\0');
    matrix(mvhd);
    mvhd += std::string(24, '\0');
    be(mvhd, 2, 4);  // next track
    std::string moov = full_box("mvhd", clip.wide_times ? 1 : 0, mvhd);

    // A video track exists only when width is set; its tkhd stays version 0 with 32-bit times even
    // when wide_times is set.
    if (clip.width > 0) {
        std::string tkhd;
        be(tkhd, clip.created, 4);
        be(tkhd, clip.created, 4);
        be(tkhd, 1, 4);  // track id
        be(tkhd, 0, 4);
        be(tkhd, clip.duration_ms, 4);
        tkhd += std::string(8, '\0');
        be(tkhd, 0, 8);  // layer, alternate group, volume, reserved
        matrix(tkhd);
        // tkhd's width and height are 16.16 fixed point.
        be(tkhd, std::uint64_t{clip.width} << 16, 4);
        be(tkhd, std::uint64_t{clip.height} << 16, 4);
        // Version 0 and flags 3: the track is enabled and in the movie.
        std::string tkhd_box = box("tkhd", std::string("\0\0\0\3", 4) + tkhd);
        std::string mdhd;
        times(mdhd, clip.created, 1000, clip.duration_ms);
        be(mdhd, 0x55C4, 2);  // language "und"
        be(mdhd, 0, 2);
        std::string hdlr;
        be(hdlr, 0, 4);
        hdlr += "vide";
        hdlr += std::string(12, '\0');
        hdlr += std::string("Video\0", 6);
        std::string entry;  // a visual sample entry, 'avc1'
        entry += std::string(6, '\0');
        be(entry, 1, 2);  // data reference index
        entry += std::string(16, '\0');
        be(entry, clip.width, 2);
        be(entry, clip.height, 2);
        // Horizontal and vertical resolution, 72 dpi in 16.16.
        be(entry, 0x00480000, 4);
        be(entry, 0x00480000, 4);
        be(entry, 0, 4);
        be(entry, 1, 2);  // frames per sample
        entry += std::string(32, '\0');
        // Depth 24, then pre-defined -1.
        be(entry, 0x18, 2);
        be(entry, 0xFFFF, 2);
        std::string stsd;
        be(stsd, 1, 4);
        stsd += box("avc1", entry);
        // stts, stsc and stco get an entry count of 0, and stsz a sample size and count of 0, so
        // the track holds no samples.
        const std::string empty_table(4, '\0');
        std::string stsz;
        be(stsz, 0, 8);
        const std::string stbl = full_box("stsd", 0, stsd) + full_box("stts", 0, empty_table) +
                                 full_box("stsc", 0, empty_table) + full_box("stsz", 0, stsz) +
                                 full_box("stco", 0, empty_table);
        std::string dref;
        be(dref, 1, 4);
        // One url entry with flag 1: the media is in this file.
        dref += box("url ", std::string("\0\0\0\1", 4));
        std::string vmhd;
        be(vmhd, 0, 8);
        const std::string minf = box("vmhd", std::string("\0\0\0\1", 4) + vmhd) +
                                 box("dinf", full_box("dref", 0, dref)) + box("stbl", stbl);
        const std::string mdia =
            full_box("mdhd", clip.wide_times ? 1 : 0, mdhd) + full_box("hdlr", 0, hdlr) + box("minf", minf);
        moov += box("trak", tkhd_box + box("mdia", mdia));
    }

    // Apple's metadata holds only the non-empty fields, in this order; their 1-based positions
    // become the keys' indices.
    std::vector<std::pair<std::string, std::string>> keys;
    if (!clip.apple_date.empty())
        keys.emplace_back("com.apple.quicktime.creationdate", clip.apple_date);
    if (!clip.make.empty())
        keys.emplace_back("com.apple.quicktime.make", clip.make);
    if (!clip.model.empty())
        keys.emplace_back("com.apple.quicktime.model", clip.model);
    if (!clip.location.empty())
        keys.emplace_back("com.apple.quicktime.location.ISO6709", clip.location);
    if (!keys.empty()) {
        std::string hdlr;
        be(hdlr, 0, 4);
        hdlr += "mdta";
        // Twelve reserved bytes, then the empty name's terminating zero.
        hdlr += std::string(13, '\0');
        std::string key_list, items;
        be(key_list, keys.size(), 4);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Each key entry holds its size (8 + name length), the namespace mdta and the name.
            be(key_list, 8 + keys[i].first.size(), 4);
            key_list += "mdta" + keys[i].first;
            std::string data;
            be(data, 1, 4);  // UTF-8
            be(data, 0, 4);  // locale
            std::string item = box("data", data + keys[i].second);
            std::string index;
            be(index, i + 1, 4);
            // The item box's type is the key index as four big-endian bytes. box copies exactly
            // four bytes, so the zeros in them are kept despite c_str.
            items += box(index.c_str(), item);
        }
        moov += full_box("meta", 0, full_box("hdlr", 0, hdlr) + full_box("keys", 0, key_list) + box("ilst", items));
    }
    // ftyp: major brand, minor version 0x200, then compatible brands, either qt alone or isom and
    // mp42.
    std::string ftyp = clip.quicktime ? "qt  " : "isom";
    be(ftyp, 0x200, 4);
    ftyp += clip.quicktime ? "qt  " : "isommp42";
    return box("ftyp", ftyp) + box("moov", moov);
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

// Values outside the enum give an empty stream.
std::string audio_stream(AudioKind kind)
{
    switch (kind) {
    case AudioKind::Mp3: return mp3();
    case AudioKind::Flac: return flac({});
    case AudioKind::Opus: return opus();
    }
    return {};
}

// The bare stream is written first, then opened by TagLib without reading audio properties; a key
// listed twice becomes one property with two values.
void write_audio(const std::string& path, AudioKind kind, const Entries& tags, bool id3v1)
{
    write_file(path, audio_stream(kind));
    TagLib::PropertyMap properties;
    for (const auto& [key, value] : tags)
        properties[TagLib::String(key, TagLib::String::UTF8)].append(TagLib::String(value, TagLib::String::UTF8));
    if (kind == AudioKind::Mp3) {
        // MP3 goes through MPEG::File so the tag type can be chosen, and save writes only that
        // type.
        TagLib::MPEG::File file(path.c_str(), false);
        if (!file.isValid())
            throw std::runtime_error("TagLib refuses the test's MP3 stream");
        // Properties a tag cannot hold come back from setProperties and are not checked.
        if (id3v1)
            file.ID3v1Tag(true)->setProperties(properties);
        else
            file.ID3v2Tag(true)->setProperties(properties);
        if (!file.save(id3v1 ? TagLib::MPEG::File::ID3v1 : TagLib::MPEG::File::ID3v2))
            throw std::runtime_error("TagLib cannot save " + path);
        return;
    }
    // Other kinds go through FileRef, which picks the file type from the path's extension.
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.file()->isValid())
        throw std::runtime_error("TagLib refuses the test's stream " + path);
    file.file()->setProperties(properties);
    if (!file.save())
        throw std::runtime_error("TagLib cannot save " + path);
}

void write_flac_with_raw_comment(const std::string& path, const std::vector<std::string>& comments)
{
    // A Vorbis comment body as FLAC stores it, with little-endian lengths and no framing bit: the
    // vendor, the count, then each comment with its length.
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
    // Passed to flac() as further blocks, which clears STREAMINFO's last-block flag; the 24-bit
    // length is big-endian, like every FLAC block header.
    block += '\x84';  // VORBIS_COMMENT, the last block
    be(block, body.size(), 3);
    write_file(path, flac(block + body));
}

} // namespace nimbrel::test
