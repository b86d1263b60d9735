// Photo dates and audio tags read from real files the tests make with the same libraries.
#include "platform/media_values.h"
#include "platform/status.h"

#include "media_files.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace nimbrel {
namespace {

using test::AudioKind;
using test::Entries;
using test::PhotoKind;
using test::TestDir;

// Exiv2 keys that the tests write into the photos.
constexpr const char* kOriginal = "Exif.Photo.DateTimeOriginal";
constexpr const char* kDigitized = "Exif.Photo.DateTimeDigitized";

// Renders every field the tests compare, weekday and day of year included, so a reader must fill
// them in too. For example, 2026-07-01 gives "wday 3 yday 182".
std::string date_text(const std::tm& t)
{
    char buffer[64];
    // %z: the offset where the date has one, nothing otherwise.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S wday %w yday %j%z", &t);
    return buffer;
}

// date holds the whole date_text for a Value, or only a part of the reason for a Failed case.
struct PhotoCase {
    const char* what;
    Entries exif;
    MediaRead outcome;
    const char* source;  // for a value
    const char* date;    // date_text of the value, or a part of the reason
};

const PhotoKind kPhotoKinds[] = {PhotoKind::Jpeg, PhotoKind::Tiff, PhotoKind::Cr2, PhotoKind::Heic, PhotoKind::Cr3};

// DateTimeOriginal wins over the digitized date, which reports its source as "EXIF CreateDate". An
// all-zero date counts as absent and falls through to the next tag. An offset is taken only from
// the OffsetTime tag of the same date. An invalid original falls through to a valid digitized
// date, but alone it fails.
const PhotoCase kPhotoCases[] = {
    {"original", {{kOriginal, "2026:07:01 10:00:00"}}, MediaRead::Value, "EXIF DateTimeOriginal",
     "2026-07-01 10:00:00 wday 3 yday 182"},
    {"digitized only", {{kDigitized, "2025:12:31 23:59:59"}}, MediaRead::Value, "EXIF CreateDate",
     "2025-12-31 23:59:59 wday 3 yday 365"},
    {"original before digitized", {{kDigitized, "2020:01:01 00:00:00"}, {kOriginal, "2026:07:01 10:00:00"}},
     MediaRead::Value, "EXIF DateTimeOriginal", "2026-07-01 10:00:00 wday 3 yday 182"},
    {"no date", {{"Exif.Image.Make", "Nimbrel"}}, MediaRead::None, "", ""},
    {"unset clock falls through", {{kOriginal, "0000:00:00 00:00:00"}, {kDigitized, "2024:02:29 12:00:00"}},
     MediaRead::Value, "EXIF CreateDate", "2024-02-29 12:00:00 wday 4 yday 060"},
    {"unset clock alone", {{kOriginal, "0000:00:00 00:00:00"}}, MediaRead::None, "", ""},
    {"words", {{kOriginal, "yesterday noon"}}, MediaRead::Failed, "", "DateTimeOriginal \"yesterday noon\" is not a date"},
    {"a day the month lacks", {{kOriginal, "2023:02:29 10:00:00"}}, MediaRead::Failed, "", "is not a date"},
    {"original with its offset", {{kOriginal, "2026:07:01 10:00:00"}, {"Exif.Photo.OffsetTimeOriginal", "+02:00"}},
     MediaRead::Value, "EXIF DateTimeOriginal", "2026-07-01 10:00:00 wday 3 yday 182+0200"},
    {"digitized with its offset", {{kDigitized, "2025:12:31 23:59:59"}, {"Exif.Photo.OffsetTimeDigitized", "-05:30"}},
     MediaRead::Value, "EXIF CreateDate", "2025-12-31 23:59:59 wday 3 yday 365-0530"},
    {"an offset that is none", {{kOriginal, "2026:07:01 10:00:00"}, {"Exif.Photo.OffsetTimeOriginal", "   :  "}},
     MediaRead::Value, "EXIF DateTimeOriginal", "2026-07-01 10:00:00 wday 3 yday 182"},
    {"the other date's offset is not taken", {{kOriginal, "2026:07:01 10:00:00"},
     {"Exif.Photo.OffsetTimeDigitized", "+09:00"}}, MediaRead::Value, "EXIF DateTimeOriginal",
     "2026-07-01 10:00:00 wday 3 yday 182"},
    {"bad original, good digitized", {{kOriginal, "2026:07:01"}, {kDigitized, "2021:03:04 05:06:07"}},
     MediaRead::Value, "EXIF CreateDate", "2021-03-04 05:06:07 wday 4 yday 063"},
};

TEST(PhotoDate, EachKindAgainstTheTableOfCases)
{
    TestDir dir;
    for (PhotoKind kind : kPhotoKinds) {
        int number = 0;
        for (const PhotoCase& c : kPhotoCases) {
            SCOPED_TRACE(std::string(test::photo_extension(kind)) + ": " + c.what);
            // Each case gets its own file, so no read sees the bytes of an earlier case.
            const std::string path = dir / ("p" + std::to_string(++number) + "." + test::photo_extension(kind));
            test::write_photo(path, kind, c.exif);
            const PhotoDate read = read_photo_date(path);
            // An ASSERT failure ends the whole test, since the fields checked below mean nothing
            // under a wrong outcome.
            ASSERT_EQ(read.outcome, c.outcome) << read.reason;
            if (c.outcome == MediaRead::Value) {
                EXPECT_STREQ(read.source, c.source);
                EXPECT_EQ(date_text(read.taken), c.date);
            } else if (c.outcome == MediaRead::Failed) {
                // A reason is matched as a substring, not in full.
                EXPECT_NE(read.reason.find(c.date), std::string::npos) << read.reason;
            }
        }
    }
}

TEST(PhotoDate, AnHeifContainerIsReadAsAPhoto)
{
    TestDir dir;
    test::write_heif_container(dir / "IMG_0001.HEIC");
    const PhotoDate read = read_photo_date(dir / "IMG_0001.HEIC");
    // A container with no EXIF gives None, not Failed.
    EXPECT_EQ(read.outcome, MediaRead::None) << read.reason;
}

// The ISO format lets an HEIC file keep its EXIF item in several ways. The library reads
// the common one; in the others it finds no EXIF, or takes the item's box for damaged. The
// program then says that the photo has no date taken, with the library's reason if it gave
// one, and renames nothing by a wrong date.
TEST(PhotoDate, HeicLayoutsTheLibraryReadsAndThoseItDoesNot)
{
    TestDir dir;
    const struct {
        const char* what;
        test::HeifLayout layout;
        MediaRead outcome;
        const char* reason;
    } cases[] = {
        {"common", test::HeifLayout::Common, MediaRead::Value, ""},
        {"in the meta box", test::HeifLayout::InMetaBox, MediaRead::None, ""},
        {"8-byte offsets", test::HeifLayout::WideOffsets, MediaRead::None, ""},
        {"two extents", test::HeifLayout::TwoExtents, MediaRead::None, ""},
        {"a base offset", test::HeifLayout::BaseOffset, MediaRead::None, ""},
        {"32-bit item IDs", test::HeifLayout::WideItemIds, MediaRead::Failed, "damaged: corrupted image metadata"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / ("IMG_" + std::to_string(++number) + ".HEIC");
        test::write_file(path, test::heic_bytes({{kOriginal, "2026:07:01 10:00:00"}}, c.layout));
        const PhotoDate read = read_photo_date(path);
        EXPECT_EQ(read.outcome, c.outcome) << read.reason;
        // The reason is compared in full, so it is empty for both None and Value.
        EXPECT_EQ(read.reason, c.reason);
        if (read.outcome == MediaRead::Value) {
            EXPECT_STREQ(read.source, "EXIF DateTimeOriginal");
            EXPECT_EQ(date_text(read.taken), "2026-07-01 10:00:00 wday 3 yday 182");
        }
    }
}

// Files that are not photos fail with a reason; a missing file gives the system text for ENOENT.
TEST(PhotoDate, WhatIsNoPhotoFailsWithItsReason)
{
    TestDir dir;
    dir.write("notes.JPG", "shopping list\n");
    dir.make_dir("folder.jpg");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"notes.JPG", "not a photo in a format the program reads"},
        {"missing.jpg", nullptr},
        {"folder.jpg", "not a regular file"},
        {"pipe.jpg", "not a regular file"},  // never opened: an open would wait for a writer
    };
    for (const auto& c : cases) {
        const PhotoDate read = read_photo_date(dir / c.name);
        EXPECT_EQ(read.outcome, MediaRead::Failed) << c.name;
        EXPECT_EQ(read.reason, c.reason ? c.reason : reason_text(ENOENT)) << c.name;
    }
}

// Date separators may be colons or dashes; fractional seconds and an offset may follow the time; a
// second of 60 is accepted. A month of 13, an hour of 24, April 31, a blank template and a T
// separator are rejected.
TEST(PhotoDate, ParsesTheExifDateForms)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"2026:07:01 10:00:00", true},  {"2026-07-01 10:00:00", true},  {"2026:07:01 10:00:00.123+02:00", true},
        {"1999:12:31 23:59:60", true},  {"2026:13:01 10:00:00", false}, {"2026:07:01", false},
        {"", false},                    {"2026:07-01 10:00:00", false}, {"2026:07:01 24:00:00", false},
        {"2026:04:31 00:00:00", false}, {"    :  :     :  :  ", false}, {"2026:07:01T10:00:00", false},
    };
    for (const auto& c : cases) {
        std::tm date{};
        EXPECT_EQ(parse_exif_date(c.text, date), c.valid) << c.text;
    }
}

// TRACKNUMBER "10/10" is read as track 10, DISCNUMBER "1/2" as disc 1, and DATE "1965-06-01" as
// year 1965.
const Entries kFullTags = {
    {"ARTIST", "Nina Simone"}, {"ALBUMARTIST", "Various"}, {"ALBUM", "Pastel Blues"}, {"TITLE", "Sinnerman"},
    {"TRACKNUMBER", "10/10"},  {"DISCNUMBER", "1/2"},      {"DATE", "1965-06-01"},    {"GENRE", "Jazz"},
};

TEST(AudioTags, EachKindReadsEveryTag)
{
    TestDir dir;
    for (AudioKind kind : {AudioKind::Mp3, AudioKind::Flac, AudioKind::Opus}) {
        SCOPED_TRACE(test::audio_extension(kind));
        const std::string path = dir / (std::string("song.") + test::audio_extension(kind));
        test::write_audio(path, kind, kFullTags);
        const AudioTags tags = read_audio_tags(path);
        ASSERT_EQ(tags.outcome, MediaRead::Value) << tags.reason;
        EXPECT_EQ(tags.artist, "Nina Simone");
        EXPECT_EQ(tags.albumartist, "Various");
        EXPECT_EQ(tags.album, "Pastel Blues");
        EXPECT_EQ(tags.title, "Sinnerman");
        EXPECT_EQ(tags.genre, "Jazz");
        EXPECT_EQ(tags.track, 10u);
        EXPECT_EQ(tags.disc, 1u);
        EXPECT_EQ(tags.year, 1965u);

        const std::string bare = dir / (std::string("bare.") + test::audio_extension(kind));
        // The same kind of file with no tag block at all reads as None, not Failed.
        test::write_file(bare, test::audio_stream(kind));
        EXPECT_EQ(read_audio_tags(bare).outcome, MediaRead::None);
    }
}

TEST(AudioTags, AnMp3WithOnlyAnId3v1Tag)
{
    TestDir dir;
    // The final true gives an MP3 with only an ID3v1 tag; ALBUMARTIST is not written there and
    // comes back empty.
    test::write_audio(dir / "old.mp3", AudioKind::Mp3,
                      {{"ARTIST", "Can"}, {"ALBUM", "Tago Mago"}, {"TITLE", "Oh Yeah"}, {"TRACKNUMBER", "3"},
                       {"DATE", "1971"}, {"GENRE", "Rock"}},
                      true);
    const AudioTags tags = read_audio_tags(dir / "old.mp3");
    ASSERT_EQ(tags.outcome, MediaRead::Value) << tags.reason;
    EXPECT_EQ(tags.artist, "Can");
    EXPECT_EQ(tags.album, "Tago Mago");
    EXPECT_EQ(tags.title, "Oh Yeah");
    EXPECT_EQ(tags.track, 3u);
    EXPECT_EQ(tags.year, 1971u);
    EXPECT_EQ(tags.genre, "Rock");
    EXPECT_EQ(tags.albumartist, "");
}

// Checks structure only: the lead byte's high bits choose a length of 1 to 4, and each following
// byte must match 10xxxxxx. For example, "\xC3\xB6" has lead 0xC3, whose top three bits are 110,
// so it is 2 long, and 0xB6 & 0xC0 is 0x80. A stray continuation byte, a truncated sequence or an
// invalid lead byte returns false.
bool valid_utf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t size = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (size == 0 || i + size > text.size())
            return false;
        for (std::size_t k = 1; k < size; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += size;
    }
    return true;
}

TEST(AudioTags, HardTextsComeBackWholeOrAsValidText)
{
    TestDir dir;
    // A 5000-character title checks that long values are not cut short.
    const std::string long_artist(5000, 'x');
    for (AudioKind kind : {AudioKind::Mp3, AudioKind::Flac, AudioKind::Opus}) {
        SCOPED_TRACE(test::audio_extension(kind));
        const std::string path = dir / (std::string("hard.") + test::audio_extension(kind));
        test::write_audio(path, kind, {{"ARTIST", "AC/DC"}, {"TITLE", long_artist}, {"ALBUM", "Bj\xc3\xb6rk"}});
        const AudioTags tags = read_audio_tags(path);
        ASSERT_EQ(tags.outcome, MediaRead::Value) << tags.reason;
        EXPECT_EQ(tags.artist, "AC/DC");
        EXPECT_EQ(tags.title, long_artist);
        EXPECT_EQ(tags.album, "Bj\xc3\xb6rk");
    }
    // Bytes that are no UTF-8 in the file never come back as such: the library drops the
    // comment (or would replace the bytes); the other comments are read.
    test::write_flac_with_raw_comment(dir / "latin1.flac", {"ARTIST=Bj\xf6rk \xff\xfe", "TITLE=J\xc3\xb3ga"});
    const AudioTags tags = read_audio_tags(dir / "latin1.flac");
    ASSERT_EQ(tags.outcome, MediaRead::Value) << tags.reason;
    EXPECT_EQ(tags.title, "J\xc3\xb3ga");
    // Either the artist comment was dropped and is empty, or it keeps its leading "Bj" and is
    // valid UTF-8.
    EXPECT_TRUE(tags.artist.empty() || (tags.artist.substr(0, 2) == "Bj" && valid_utf8(tags.artist))) << tags.artist;
    // A NUL inside a comment ends the text the library gives.
    test::write_flac_with_raw_comment(dir / "nul.flac", {std::string("ARTIST=AC\0DC", 12)});
    const AudioTags nul = read_audio_tags(dir / "nul.flac");
    ASSERT_EQ(nul.outcome, MediaRead::Value) << nul.reason;
    EXPECT_EQ(nul.artist, "AC");
}

TEST(AudioTags, WhatIsNoAudioFailsWithItsReason)
{
    TestDir dir;
    dir.write("song.mp3", "no frames here at all, only text\n");
    dir.write("song.txt", "text\n");
    ASSERT_EQ(::mkfifo((dir / "pipe.flac").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"song.txt", "not an audio file in a format the program reads"},
        {"missing.ogg", nullptr},
        {"pipe.flac", "not a regular file"},
    };
    // Each case fails, with a fixed text or, for the missing file, the ENOENT text.
    for (const auto& c : cases) {
        const AudioTags read = read_audio_tags(dir / c.name);
        EXPECT_EQ(read.outcome, MediaRead::Failed) << c.name;
        EXPECT_EQ(read.reason, c.reason ? c.reason : reason_text(ENOENT)) << c.name;
    }
    // The library takes a file named .mp3 for MPEG and finds no frame and no tag in it.
    EXPECT_EQ(read_audio_tags(dir / "song.mp3").outcome, MediaRead::None);
}

// Photos and songs of every kind, each with its own values.
struct Fixture {
    // photo chooses between read_photo_date and read_audio_tags for this path.
    std::string path;
    bool photo;
};

// Each of per_kind rounds writes one file of every photo kind and every audio kind, with values
// taken from the round. For example, i = 3 gives the date "2026:07:04 10:00:03", the artist
// "Artist 3" and track 4.
std::vector<Fixture> make_fixtures(const TestDir& dir, int per_kind)
{
    std::vector<Fixture> files;
    for (int i = 0; i < per_kind; ++i) {
        for (PhotoKind kind : kPhotoKinds) {
            const std::string path = dir / ("p" + std::to_string(i) + "." + test::photo_extension(kind));
            test::write_photo(path, kind, {{kOriginal, "2026:07:0" + std::to_string(1 + i % 9) + " 10:00:0" + std::to_string(i % 10)}});
            files.push_back({path, true});
        }
        for (AudioKind kind : {AudioKind::Mp3, AudioKind::Flac, AudioKind::Opus}) {
            const std::string path = dir / ("s" + std::to_string(i) + "." + test::audio_extension(kind));
            test::write_audio(path, kind, {{"ARTIST", "Artist " + std::to_string(i)}, {"TRACKNUMBER", std::to_string(i + 1)}});
            files.push_back({path, false});
        }
    }
    return files;
}

// Folds every value a read gives into one string, so two reads can be compared with a single
// equality check.
std::string summary(const Fixture& file)
{
    if (file.photo) {
        const PhotoDate d = read_photo_date(file.path);
        return std::to_string(static_cast<int>(d.outcome)) + date_text(d.taken) + d.source + d.reason;
    }
    const AudioTags t = read_audio_tags(file.path);
    return std::to_string(static_cast<int>(t.outcome)) + t.artist + "#" + std::to_string(t.track) + t.reason;
}

TEST(MediaReads, SeveralThreadsReadAsOneDoes)
{
    TestDir dir;
    // The expected summaries come from single-threaded reads made before any thread starts.
    const std::vector<Fixture> files = make_fixtures(dir, 4);
    std::vector<std::string> expected;
    for (const Fixture& file : files)
        expected.push_back(summary(file));

    constexpr int kThreads = 8;
    // Row t is written only by thread t, and it is read only after every thread has been joined.
    std::vector<std::vector<std::string>> seen(kThreads, std::vector<std::string>(files.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Seeded by the thread index, so each thread reads in its own order, and runs repeat.
            std::mt19937 order_random(static_cast<unsigned>(t));
            std::vector<std::size_t> order(files.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            for (int round = 0; round < 10; ++round) {
                std::shuffle(order.begin(), order.end(), order_random);
                for (std::size_t i : order) {
                    std::string got = summary(files[i]);
                    // The first round's result is kept, and later rounds overwrite it only with a
                    // mismatch, so a wrong read in any round stays visible.
                    if (round == 0 || got != expected[i])
                        seen[t][i] = std::move(got);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(seen[t][i], expected[i]) << files[i].path << " on thread " << t;
}

// Cut and damaged copies of every kind of file: each read gives a value, none, or a
// failure with its reason, and returns (the test's time limit catches a hang).
TEST(MediaReads, DamagedFilesGiveAReasonNeverACrash)
{
    TestDir dir;
    const std::vector<Fixture> originals = make_fixtures(dir, 1);
    const std::string damaged_dir = dir.make_dir("damaged");
    // The libraries' own complaints would reach the terminal of a run: stderr must stay empty.
    std::fflush(stderr);
    // The duplicate keeps the original stderr so that it can be put back at the end.
    const int saved_stderr = ::dup(2);
    const std::string said_path = dir / "stderr.txt";
    const int said = ::open(said_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(said, 0);
    ::dup2(said, 2);
    ::close(said);
    // A fixed seed makes the damaged copies the same on every run.
    std::mt19937 random(20260701);
    std::size_t count = 0, failed = 0, boxes_failed = 0;
    for (const Fixture& original : originals) {
        const std::string bytes = test::read_file(original.path);
        const std::string extension = original.path.substr(original.path.rfind('.'));
        std::vector<std::string> mutations;
        // Sixteen prefixes of size × cut / 17 bytes; a 1700-byte file gives 100, 200, …, 1600
        // bytes and never the whole file.
        for (int cut = 1; cut <= 16; ++cut)
            mutations.push_back(bytes.substr(0, bytes.size() * cut / 17));
        // Each copy flips one bit of one random byte.
        for (int flip = 0; flip < 20; ++flip) {
            std::string m = bytes;
            m[random() % m.size()] ^= static_cast<char>(1u << (random() % 8));
            mutations.push_back(m);
        }
        // Each copy overwrites a run of up to 8 bytes with 0xFF, cut short at the end of the file.
        for (int run = 0; run < 8; ++run) {
            std::string m = bytes;
            const std::size_t at = random() % m.size();
            for (std::size_t k = at; k < std::min(m.size(), at + 8); ++k)
                m[k] = '\xFF';
            mutations.push_back(m);
        }
        // Each copy writes these four bytes over a random position that still leaves room for all
        // four.
        for (int big = 0; big < 8; ++big) {
            std::string m = bytes;
            const std::size_t at = random() % (m.size() - 4);
            const char huge[4] = {'\x7F', '\xFF', '\xFF', '\xF0'};
            std::copy(huge, huge + 4, m.begin() + static_cast<long>(at));
            mutations.push_back(m);
        }
        // The boxes of the ISO containers damaged one by one: their EXIF bytes stay as they
        // were, so a date read from such a copy can only be the original's.
        std::vector<std::pair<std::string, std::string>> box_damage;
        if (extension == ".heic" || extension == ".cr3")
            box_damage = test::bmff_damaged_copies(bytes);
        for (const auto& [what, m] : box_damage)
            mutations.push_back(m);
        // The box-damaged copies were appended last, so they start at this index.
        const std::size_t boxes_from = mutations.size() - box_damage.size();
        // The undamaged file's date, which a box-damaged copy may return but never change.
        const std::string original_date = original.photo ? date_text(read_photo_date(original.path).taken) : "";
        for (std::size_t i = 0; i < mutations.size(); ++i) {
            const std::string& m = mutations[i];
            const std::string path = damaged_dir + "/m" + std::to_string(count++) + extension;
            // Names the damaged box in the trace; other mutations trace an empty text.
            SCOPED_TRACE(i >= boxes_from ? box_damage[i - boxes_from].first : "");
            test::write_file(path, m);
            if (original.photo) {
                const PhotoDate d = read_photo_date(path);
                if (d.outcome == MediaRead::Failed) {
                    ++failed;
                    boxes_failed += i >= boxes_from ? 1 : 0;
                    EXPECT_FALSE(d.reason.empty()) << path;
                } else if (d.outcome == MediaRead::Value) {
                    std::tm check{};
                    char text[20];
                    // The value is printed in EXIF form and parsed back, which checks it is a real
                    // calendar date; 19 characters and the NUL fit in 20.
                    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &d.taken);
                    EXPECT_TRUE(parse_exif_date(text, check)) << path;
                    // The EXIF bytes of a box-damaged copy are untouched, so any date read from it
                    // must equal the original's.
                    if (i >= boxes_from) {
                        EXPECT_EQ(date_text(d.taken), original_date) << path;
                    }
                }
            } else {
                const AudioTags t = read_audio_tags(path);
                if (t.outcome == MediaRead::Failed) {
                    ++failed;
                    EXPECT_FALSE(t.reason.empty()) << path;
                }
            }
        }
    }
    std::fflush(stderr);
    ::dup2(saved_stderr, 2);
    ::close(saved_stderr);
    // No library wrote anything to stderr while the damaged files were read.
    EXPECT_EQ(test::read_file(said_path), "");
    // The 52 other mutations for each of the 8 files make 416, so reaching 600 also needs the
    // box-damaged copies.
    EXPECT_GE(count, 600u);
    EXPECT_GT(failed, 0u);  // the damage is real: some copies cannot be read
    // At least one box-damaged copy must actually fail, so the box damage is really noticed.
    EXPECT_GT(boxes_failed, 0u);
}

// The local time zone for a test: TZ set (and tzset called) for its life, put back after.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* was = std::getenv("TZ"))
            was_ = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        // An empty was_ stands for TZ having been unset.
        if (was_.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", was_.c_str(), 1);
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string was_;
};

// Central European time: +0100 in winter, +0200 in summer.
constexpr const char* kEuropeanZone = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(VideoValues, EachClipAgainstTheTableOfCases)
{
    // Held for the whole test, so every conversion to local time below uses this zone.
    const TimeZone zone(kEuropeanZone);
    TestDir dir;
    // 08:00 UTC in July becomes 10:00 +0200; 23:30:05 UTC on January 15 becomes 00:30:05 +0100 on
    // January 16.
    const std::uint64_t summer = test::quicktime_time(2024, 7, 1, 8, 0, 0);
    const std::uint64_t winter = test::quicktime_time(2024, 1, 15, 23, 30, 5);
    struct Case {
        const char* what;
        const char* name;
        test::Clip clip;
        MediaRead outcome;
        const char* source;
        const char* date;  // date_text, the offset at its end
    };
    // A clip with only a header creation time and a choice between the two file flavours.
    const auto clip = [](std::uint64_t created, bool quicktime = false) {
        test::Clip made;
        made.created = created;
        made.quicktime = quicktime;
        return made;
    };
    test::Clip wide = clip(summer);
    wide.wide_times = true;
    // The header's 01:00 UTC and the creationdate 10:00+0900 are the same instant; the read keeps
    // the wall time 10:00 with +0900.
    test::Clip apple = clip(test::quicktime_time(2024, 7, 1, 1, 0, 0), true);
    apple.apple_date = "2024-07-01T10:00:00+0900";
    // Without a zone, the creationdate gives way to the header time.
    test::Clip apple_no_zone = clip(summer, true);
    apple_no_zone.apple_date = "2024-07-01T10:00:00";
    // A header time of 0 counts as none, so only the creationdate is left.
    test::Clip apple_only = clip(0, true);
    apple_only.apple_date = "2023-12-31T23:59:59-0500";
    const Case cases[] = {
        {"an MP4 in summer: UTC made local time", "clip.mp4", clip(summer), MediaRead::Value,
         "QuickTime CreateDate (UTC)", "2024-07-01 10:00:00 wday 1 yday 183+0200"},
        {"a MOV in winter, across midnight", "clip.MOV", clip(winter, true), MediaRead::Value,
         "QuickTime CreateDate (UTC)", "2024-01-16 00:30:05 wday 2 yday 016+0100"},
        {"64-bit times", "clip.m4v", wide, MediaRead::Value, "QuickTime CreateDate (UTC)",
         "2024-07-01 10:00:00 wday 1 yday 183+0200"},
        {"a 3GP", "clip.3gp", clip(summer), MediaRead::Value, "QuickTime CreateDate (UTC)",
         "2024-07-01 10:00:00 wday 1 yday 183+0200"},
        {"Apple's date with its zone comes first, its wall time kept", "IMG_0001.MOV", apple, MediaRead::Value,
         "QuickTime creationdate", "2024-07-01 10:00:00 wday 1 yday 183+0900"},
        {"Apple's date without a zone gives way to the header's", "IMG_0002.MOV", apple_no_zone,
         MediaRead::Value, "QuickTime CreateDate (UTC)", "2024-07-01 10:00:00 wday 1 yday 183+0200"},
        {"Apple's date alone", "IMG_0003.MOV", apple_only, MediaRead::Value, "QuickTime creationdate",
         "2023-12-31 23:59:59 wday 0 yday 365-0500"},
        {"a clip whose header holds no time", "none.mp4", clip(0), MediaRead::None, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(dir / c.name, test::clip_bytes(c.clip));
        // Videos are read through read_photo_date as well, by their file names.
        const PhotoDate read = read_photo_date(dir / c.name);
        ASSERT_EQ(read.outcome, c.outcome) << read.reason;
        if (c.outcome == MediaRead::Value) {
            EXPECT_STREQ(read.source, c.source);
            EXPECT_EQ(date_text(read.taken), c.date);
        }
    }
}

TEST(VideoValues, TheClipsOtherValues)
{
    TestDir dir;
    test::Clip clip;
    clip.created = test::quicktime_time(2024, 7, 1, 8, 0, 0);
    clip.duration_ms = 61500;
    clip.width = 1920;
    clip.height = 1080;
    clip.make = "Apple";
    clip.model = "iPhone 12";
    // Latitude, then longitude, then altitude, each with its own sign; the check below expects
    // -2.2945 from "-002.2945".
    clip.location = "+48.8583-002.2945+035.000/";
    test::write_file(dir / "clip.mov", test::clip_bytes(clip));
    // The flags choose what is read; the date is not asked for and stays None.
    const MediaValues read = read_media_values(dir / "clip.mov", kWantCamera | kWantPixels | kWantPosition | kWantDuration);
    ASSERT_EQ(read.outcome, MediaRead::Value) << read.reason;
    EXPECT_EQ(read.date.outcome, MediaRead::None);  // not asked for
    EXPECT_EQ(read.make, "Apple");
    EXPECT_EQ(read.model, "iPhone 12");
    EXPECT_EQ(read.width, 1920u);
    EXPECT_EQ(read.height, 1080u);
    // 61500 ms comes back as 61.5 seconds.
    EXPECT_DOUBLE_EQ(read.duration, 61.5);
    ASSERT_TRUE(read.has_position);
    EXPECT_NEAR(read.latitude, 48.8583, 1e-9);
    EXPECT_NEAR(read.longitude, -2.2945, 1e-9);
    // A clip with none of them: each is missing, the read itself is fine.
    test::write_file(dir / "bare.mp4", test::clip_bytes(test::Clip{}));
    // A clip with none of these values still reads as Value, with empty text, zero sizes and no
    // position.
    const MediaValues bare = read_media_values(dir / "bare.mp4", kWantCamera | kWantPixels | kWantPosition);
    ASSERT_EQ(bare.outcome, MediaRead::Value) << bare.reason;
    EXPECT_EQ(bare.model, "");
    EXPECT_EQ(bare.width, 0u);
    EXPECT_FALSE(bare.has_position);
}

TEST(VideoValues, WhatIsNoVideoFailsWithItsReason)
{
    TestDir dir;
    dir.write("text.mp4", "no boxes here, only text\n");
    dir.write("empty.mov", "");
    // A playlist named as a clip: the library would open the files it names; here it is no video.
    dir.write("list.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n/etc/passwd\n#EXT-X-ENDLIST\n");
    dir.write("concat.avi", "ffconcat version 1.0\nfile /etc/passwd\n");
    // Plain text, an empty file, a playlist and a concat script all fail with the same reason.
    for (const char* name : {"text.mp4", "empty.mov", "list.mp4", "concat.avi"}) {
        SCOPED_TRACE(name);
        const PhotoDate read = read_photo_date(dir / name);
        ASSERT_EQ(read.outcome, MediaRead::Failed);
        EXPECT_EQ(read.reason, "not a video in a format the program reads");
    }
    // A photo named as a video is read as a video, and is none.
    test::write_photo(dir / "photo.mp4", PhotoKind::Jpeg, {{kOriginal, "2026:07:01 10:00:00"}});
    // A JPEG under a video name is read as a video and fails.
    EXPECT_EQ(read_photo_date(dir / "photo.mp4").outcome, MediaRead::Failed);
}

TEST(VideoValues, DamagedClipsGiveAReasonNeverACrashOrAHang)
{
    TestDir dir;
    test::Clip clip;
    clip.created = test::quicktime_time(2024, 7, 1, 8, 0, 0);
    clip.duration_ms = 1000;
    clip.width = 640;
    clip.height = 480;
    clip.apple_date = "2024-07-01T10:00:00+0200";
    clip.model = "Pixel 7";
    const std::string bytes = test::clip_bytes(clip);
    // The box-damaged copies, plus 200 copies with 1 to 4 flipped bits each (flip % 4 + 1).
    std::vector<std::pair<std::string, std::string>> mutations = test::bmff_damaged_copies(bytes);
    std::mt19937 random(20240701);
    for (int flip = 0; flip < 200; ++flip) {
        std::string m = bytes;
        for (int k = 0; k < 1 + flip % 4; ++k)
            m[random() % m.size()] ^= static_cast<char>(1u << (random() % 8));
        mutations.emplace_back("flipped bits " + std::to_string(flip), std::move(m));
    }
    std::fflush(stderr);
    const int saved_stderr = ::dup(2);
    const std::string said_path = dir / "stderr.txt";
    const int said = ::open(said_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(said, 0);
    ::dup2(said, 2);
    ::close(said);
    std::size_t failed = 0;
    // The timing covers writing and reading every copy.
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        SCOPED_TRACE(mutations[i].first);
        const std::string path = dir / ("m" + std::to_string(i) + ".mov");
        test::write_file(path, mutations[i].second);
        const MediaValues read = read_media_values(path, kWantDate | kWantCamera | kWantPixels | kWantDuration);
        if (read.outcome == MediaRead::Failed) {
            ++failed;
            EXPECT_FALSE(read.reason.empty());
        } else if (read.date.outcome == MediaRead::Value) {
            std::tm check{};
            char text[20];
            std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &read.date.taken);
            EXPECT_TRUE(parse_exif_date(text, check)) << text;
        } else if (read.date.outcome == MediaRead::Failed) {
            EXPECT_FALSE(read.date.reason.empty());
        }
    }
    const auto took = std::chrono::steady_clock::now() - started;
    std::fflush(stderr);
    ::dup2(saved_stderr, 2);
    ::close(saved_stderr);
    EXPECT_EQ(test::read_file(said_path), "");
    // 200 bit-flipped copies, so reaching 400 also needs at least 200 box-damaged copies.
    EXPECT_GE(mutations.size(), 400u);
    EXPECT_GT(failed, 0u);
    // Each clip is a few hundred bytes: a read that takes seconds is a loop, not work.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 20);
}

} // namespace
} // namespace nimbrel
