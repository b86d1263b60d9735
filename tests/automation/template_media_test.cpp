// The Template page's reads of photos and videos in the real program from a terminal: videos
// named by date as exiftool names them, camera clocks, files that travel together and come
// back with the undo, the options that go with them.
#include "terminal_fixture.h"

#include "media_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace nimbrel::test {
namespace {

constexpr const char* kOriginal = "Exif.Photo.DateTimeOriginal";
// Central European time, +0100 in winter and +0200 in summer, for both programs.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kByDate = "{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}";

std::set<std::string> as_set(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

class TemplateMedia : public Terminal {
protected:
    ProgramResult nimbrel(std::vector<std::string> arguments, std::map<std::string, std::string> more = {}) const
    {
        ProgramCall started = call(std::move(arguments));
        started.environment["TZ"] = kZone;
        for (auto& [name, value] : more)
            started.environment[name] = value;
        return run_program(started);
    }

    static Clip clip_at(std::uint64_t created, bool quicktime = false)
    {
        Clip clip;
        clip.created = created;
        clip.quicktime = quicktime;
        return clip;
    }
};

TEST_F(TemplateMedia, VideosAndPhotosAreNamedByDateAsExiftoolNamesThem)
{
    if (::access("/usr/bin/exiftool", X_OK) != 0)
        GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed: scripts/install-deps.sh --test";
    Clip apple = clip_at(quicktime_time(2024, 7, 1, 1, 0, 1), true);
    apple.apple_date = "2024-07-01T10:00:01+0900";
    Clip wide = clip_at(quicktime_time(2024, 1, 15, 23, 30, 5));
    wide.wide_times = true;
    const std::vector<std::pair<std::string, std::string>> made = {
        {"clip.mp4", clip_bytes(clip_at(quicktime_time(2024, 7, 1, 8, 0, 0)))},
        {"IMG_0001.MOV", clip_bytes(apple)},
        {"winter.m4v", clip_bytes(wide)},
        {"phone.3gp", clip_bytes(clip_at(quicktime_time(2024, 7, 1, 8, 0, 2)))},
        {"none.mp4", clip_bytes(clip_at(0))},
    };
    for (const auto& [name, bytes] : made)
        write_file(photos + "/" + name, bytes);
    write_photo(photos + "/IMG_0002.JPG", PhotoKind::Jpeg, {{kOriginal, "2024:07:01 10:00:03"}});
    const std::string peer = dir.make_dir("peer");
    for (const std::string& name : dir.names("photos"))
        write_file(peer + "/" + name, dir.read("photos/" + name));

    const ProgramResult ours = nimbrel({std::string("t,") + photos + ",*.*," + kByDate});
    ASSERT_TRUE(ours.finished) << ours.err;
    EXPECT_EQ(ours.err, "nimbrel: none.mp4 has no date taken\n");
    ProgramCall exiftool;
    exiftool.program = "/usr/bin/exiftool";
    exiftool.arguments = {"-q", "-api", "QuickTimeUTC", "-d", "%Y%m%d_%H%M%S%%-c.%%le", "-FileName<CreateDate",
                          "-FileName<CreationDate", "-FileName<DateTimeOriginal", peer};
    exiftool.environment = {{"TZ", std::string(kZone)}};
    exiftool.timeout_ms = 60000;
    const ProgramResult theirs = run_program(exiftool);
    ASSERT_TRUE(theirs.finished) << theirs.err;
    const std::set<std::string> expected = {"20240701_100000.mp4", "20240701_100001.mov", "20240116_003005.m4v",
                                            "20240701_100002.3gp", "20240701_100003.jpg", "none.mp4"};
    EXPECT_EQ(as_set(dir.names("photos")), expected);
    // Two names differ on purpose. Apple's date keeps the wall time where the clip was
    // recorded (10:00:01 in Tokyo), as a photo's date taken does; exiftool turns it into
    // this machine's zone (03:00:01 here). And a header time of 0 is no date for the
    // program, as a photo's date of zeros is; exiftool gives 1904-01-01 00:00 UTC.
    std::set<std::string> peers = expected;
    peers.erase("20240701_100001.mov");
    peers.erase("none.mp4");
    peers.insert({"20240701_030001.mov", "19040101_010000.mp4"});
    EXPECT_EQ(as_set(dir.names("peer")), peers);
}

TEST_F(TemplateMedia, ASecondImportGoesOnWithTheCounter)
{
    // The first import's names are there; the second import's photo of the same second
    // takes the next free counter instead of failing.
    write_photo(photos + "/2024-07-01 10.00.00.jpg", PhotoKind::Jpeg, {{kOriginal, "2024:07:01 10:00:00"}});
    write_photo(photos + "/2024-07-01 10.00.00-1.jpg", PhotoKind::Jpeg, {{kOriginal, "2024:07:01 10:00:00"}});
    write_photo(photos + "/IMG_0100.JPG", PhotoKind::Jpeg, {{kOriginal, "2024:07:01 10:00:00"}});
    const ProgramResult result = nimbrel({"--batch", "t," + photos + ",IMG_*,{taken:%Y-%m-%d %H.%M.%S}{c}.{ext|lower}"});
    ASSERT_TRUE(result.finished) << result.err;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(as_set(dir.names("photos")),
              (std::set<std::string>{"2024-07-01 10.00.00.jpg", "2024-07-01 10.00.00-1.jpg", "2024-07-01 10.00.00-2.jpg"}));
}

TEST_F(TemplateMedia, SidecarsTravelWithTheirImageAndComeBackWithTheUndo)
{
    write_photo(photos + "/IMG_0001.CR3", PhotoKind::Cr3, {{kOriginal, "2026:07:01 10:00:00"}});
    write_photo(photos + "/IMG_0001.JPG", PhotoKind::Jpeg, {{kOriginal, "2026:07:01 10:00:00"}});
    dir.write("photos/IMG_0001.xmp", "<x:xmpmeta/>");
    write_photo(photos + "/IMG_0002.JPG", PhotoKind::Jpeg, {{kOriginal, "2026:07:01 10:00:00"}});
    dir.write("photos/IMG_0002.JPG.xmp", "<x:xmpmeta/>");  // named after the whole name
    dir.write("photos/notes.txt", "a file alone");
    const std::set<std::string> before = as_set(dir.names("photos"));
    const std::string text = std::string("t,") + photos + ",*.*," + kByDate;

    // With the sets kept apart, the sidecars have no date and the RAW and its JPEG part.
    ProgramResult dry = nimbrel({"--dry-run", "--no-companions", text});
    ASSERT_TRUE(dry.finished) << dry.err;
    EXPECT_NE(dry.out.find("IMG_0001.xmp (fails: IMG_0001.xmp has no date taken"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("IMG_0002.JPG -> 20260701_100000-1.jpg"), std::string::npos) << dry.out;

    const ProgramResult result = nimbrel({"--batch", text});
    ASSERT_TRUE(result.finished) << result.err;
    EXPECT_EQ(result.exit_code, 1) << result.err;  // notes.txt has no date
    EXPECT_EQ(result.err, "nimbrel: notes.txt has no date taken (not a photo in a format the program reads)\n");
    EXPECT_EQ(as_set(dir.names("photos")),
              (std::set<std::string>{"20260701_100000.cr3", "20260701_100000.jpg", "20260701_100000.xmp",
                                     "20260701_100000-1.jpg", "20260701_100000-1.jpg.xmp", "notes.txt"}));
    EXPECT_EQ(dir.read("photos/20260701_100000-1.jpg.xmp"), "<x:xmpmeta/>");

    const ProgramResult undone = nimbrel({"--undo"});
    ASSERT_TRUE(undone.finished) << undone.err;
    EXPECT_EQ(as_set(dir.names("photos")), before);
}

TEST_F(TemplateMedia, TwoCamerasPhotosInOneOrderWithOneClockCorrected)
{
    // The Canon's clock was an hour behind: corrected, its photos fall between the phone's.
    const std::pair<const char*, const char*> canon[] = {{"IMG_0001.JPG", "2026:07:01 09:00:10"},
                                                         {"IMG_0002.JPG", "2026:07:01 09:00:30"}};
    const std::pair<const char*, const char*> phone[] = {{"PXL_0001.jpg", "2026:07:01 10:00:00"},
                                                         {"PXL_0002.jpg", "2026:07:01 10:00:20"}};
    for (const auto& [name, date] : canon)
        write_photo(photos + "/" + name, PhotoKind::Jpeg, {{kOriginal, date}, {"Exif.Image.Model", "Canon EOS 80D"}});
    for (const auto& [name, date] : phone)
        write_photo(photos + "/" + name, PhotoKind::Jpeg, {{kOriginal, date}, {"Exif.Image.Model", "Pixel 7"}});
    const std::string text = "t," + photos + ",*.*,{taken:%H%M%S}_{model}.jpg";
    const std::set<std::string> corrected = {"100000_Pixel 7.jpg", "100010_Canon EOS 80D.jpg",
                                             "100020_Pixel 7.jpg", "100030_Canon EOS 80D.jpg"};

    // Given for the run:
    ProgramResult dry = nimbrel({"--dry-run", "--clock=Canon EOS 80D=+1:00", text});
    ASSERT_TRUE(dry.finished) << dry.err;
    EXPECT_NE(dry.out.find("IMG_0001.JPG -> 100010_Canon EOS 80D.jpg"), std::string::npos) << dry.out;
    // Kept in the settings, as the window's dialog keeps them; --clock wins for its model.
    const std::string config = tmp + "/config/nimbrel";
    ASSERT_EQ(::mkdir((tmp + "/config").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    write_file(config + "/camera-clocks", "Canon EOS 80D=+1:00:00\nPixel 7=+2 0:00:00\n");
    dry = nimbrel({"--dry-run", "--clock=Pixel 7=+0:00", text});
    ASSERT_TRUE(dry.finished) << dry.err;
    EXPECT_NE(dry.out.find("PXL_0002.jpg -> 100020_Pixel 7.jpg"), std::string::npos) << dry.out;
    const ProgramResult result = nimbrel({"--clock=Pixel 7=-0:00:00", text});
    ASSERT_TRUE(result.finished) << result.err;
    EXPECT_EQ(as_set(dir.names("photos")), corrected);

    // A bad correction is refused before anything is read, said where it is.
    const ProgramResult bad = nimbrel({"--clock=Canon EOS 80D=1 hour", text});
    ASSERT_TRUE(bad.finished);
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(lines_of(bad.err).at(0),
              "nimbrel: --clock: \"1 hour\" is no offset for Canon EOS 80D: MODEL=±[D ]H:MM[:SS], as Canon EOS "
              "80D=+1:00:00; nothing was renamed");
    write_file(config + "/camera-clocks", "Canon EOS 80D\n");
    const ProgramResult broken = nimbrel({"--dry-run", text});
    ASSERT_TRUE(broken.finished);
    EXPECT_EQ(broken.exit_code, 2);
    EXPECT_NE(broken.err.find("the camera clocks cannot be read: " + config + "/camera-clocks, correction 1:"),
              std::string::npos)
        << broken.err;
}

TEST_F(TemplateMedia, HelpListsTheTokensAndFilters)
{
    for (const std::vector<std::string>& asked : {std::vector<std::string>{"--help"}, {"--help", "template"}}) {
        const ProgramResult help = nimbrel(asked);
        ASSERT_TRUE(help.finished);
        EXPECT_EQ(help.exit_code, 0);
        for (const char* shown : {"{taken:FORMAT}", "{.ext}", "{hash:sha256|xxh64[:N]}", "{model}", "|kib",
                                  "|s/REGEX/REPLACEMENT/FLAGS", "{c}"})
            EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
        const std::vector<std::string> lines = lines_of(help.out);
        const auto first = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& line) { return line.rfind("The template", 0) == 0; });
        ASSERT_NE(first, lines.end()) << help.out;
        EXPECT_LE(lines.end() - first, 10) << help.out;  // a few lines
        for (auto line = first; line != lines.end(); ++line)
            EXPECT_LE(line->size(), 80u) << *line;
        EXPECT_EQ(help.out.find("Options:") == std::string::npos, asked.size() == 2) << help.out;
    }
}

} // namespace
} // namespace nimbrel::test
