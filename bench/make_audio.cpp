// Fills an empty directory with N tagged audio files (audio_00001.mp3, audio_00002.flac ...),
// every other one MP3 (eight silent MPEG-1 Layer III frames, an ID3v2 tag) and FLAC (a
// stream header alone, a Vorbis comment), the tags written by TagLib as the program reads
// them: 40 artists, 12 tracks an album, titles unique.
//   make_audio DIR N
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string mp3_stream()
{
    // 128 kbit/s, 44.1 kHz, mono: 417 bytes a frame.
    std::string frame("\xFF\xFB\x90\xC0", 4);
    frame.resize(417, '\0');
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += frame;
    return s;
}

std::string flac_stream()
{
    std::string s = "fLaC";
    s += '\x80';  // STREAMINFO, the last block
    s += std::string("\x00\x00\x22", 3);
    const unsigned char info[34] = {
        0x00, 0xC0, 0x00, 0xC0,  // block size 192..192
        0, 0, 0, 0, 0, 0,        // frame sizes unknown
        0x0A, 0xC4, 0x40, 0xF0,  // 44 100 Hz, mono, 16 bits, ...
        0, 0, 0, 0,              // ... samples unknown
    };
    s.append(reinterpret_cast<const char*>(info), sizeof info);
    return s;
}

bool write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_audio DIR N\n");
        return 2;
    }
    const std::string directory = argv[1];
    const long n = std::atol(argv[2]);
    const std::string mp3 = mp3_stream(), flac = flac_stream();
    for (long i = 1; i <= n; ++i) {
        const bool is_mp3 = i % 2 == 1;
        char name[64];
        std::snprintf(name, sizeof name, "audio_%05ld.%s", i, is_mp3 ? "mp3" : "flac");
        const std::string path = directory + "/" + name;
        if (!write(path, is_mp3 ? mp3 : flac)) {
            std::perror(path.c_str());
            return 1;
        }
        TagLib::PropertyMap tags;
        tags["ARTIST"].append(TagLib::String("Artist " + std::to_string(i % 40 + 1)));
        tags["ALBUM"].append(TagLib::String("Album " + std::to_string((i - 1) / 12 + 1)));
        tags["TITLE"].append(TagLib::String("Song " + std::to_string(i)));
        tags["TRACKNUMBER"].append(TagLib::String(std::to_string((i - 1) % 12 + 1)));
        bool saved;
        if (is_mp3) {
            TagLib::MPEG::File file(path.c_str(), false);
            file.ID3v2Tag(true)->setProperties(tags);
            saved = file.isValid() && file.save(TagLib::MPEG::File::ID3v2);
        } else {
            TagLib::FLAC::File file(path.c_str(), false);
            file.setProperties(tags);
            saved = file.isValid() && file.save();
        }
        if (!saved) {
            std::fprintf(stderr, "TagLib cannot tag %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
