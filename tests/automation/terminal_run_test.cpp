// The real program run from a terminal, as cron jobs, ssh sessions and scripts run it: no
// display or an invisible one, its messages on stderr, its exit codes, the options, and a
// dry run that says exactly what the run then does.
#include "media_files.h"
#include "terminal_fixture.h"

#include "automation/command_line.h"
#include "platform/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace nimbrel::test {
namespace {

// Each case runs twice, first with no display named and then with Qt's offscreen platform, so
// there are eight runs. Every run must rename as listed, print nothing on stderr and still end
// with exit code 1.
TEST_F(Terminal, EachOperationRunsWithoutAWindowAndEndsWithOne)
{
    // One operation's run: its first letter becomes the argument string's operation, its files are
    // written holding their own names, and after maps each name left in the folder to the name it
    // had.
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string fields;  // after the directory
        std::map<std::string, std::string> after;
        // Renames the undo file must hold. In "exchange" notes.txt does not match *.JPG, so it
        // stays as it is and only IMG_1.JPG counts.
        std::size_t pairs;
    };
    // In "number", a.txt takes 007 and b.txt takes 008. This follows the name order, not the order
    // the files were written.
    const std::vector<Case> cases = {
        {"delete", {"abc.txt"}, "*.txt,1,l,2,r", {{"c.txt", "abc.txt"}}, 1},
        {"add", {"abc.txt"}, "*.txt,X_,0,l", {{"X_abc.txt", "abc.txt"}}, 1},
        {"number", {"b.txt", "a.txt"}, "*.txt,3,0,l,n,7", {{"007a.txt", "a.txt"}, {"008b.txt", "b.txt"}}, 2},
        {"exchange", {"IMG_1.JPG", "notes.txt"}, "*.JPG,img,Holiday",
         {{"Holiday_1.JPG", "IMG_1.JPG"}, {"notes.txt", "notes.txt"}}, 1},
    };
    for (bool invisible : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (invisible ? " offscreen" : " without display"));
            // The fixture's folder lives for the whole test, so the previous case's results are
            // removed before this case's files are written.
            for (const std::string& name : dir.names("photos"))
                unlink((photos + "/" + name).c_str());
            files(c.names);
            // For "delete" this builds "d,<photos>,*.txt,1,l,2,r" as the single argument.
            const ProgramResult result = run({std::string(1, c.what[0]) + "," + photos + "," + c.fields}, invisible);
            ASSERT_TRUE(result.finished) << result.err;
            EXPECT_EQ(result.exit_code, 1) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(origins(), c.after);
            // The undo file as the window writes it: the directory line, then the pairs.
            const std::vector<std::string> undo = lines_of_crlf(read_file(undo_file(tmp)));
            ASSERT_FALSE(undo.empty());
            EXPECT_EQ(undo.front(), photos);
            EXPECT_EQ(undo.size(), 1 + 2 * c.pairs);
        }
    }
}

// HEIC and CR3 photos renamed by the date they were taken from the argument string, then
// given back by a later undo; an HEIC whose EXIF item the library does not find is told on
// stderr and keeps its name.
TEST_F(Terminal, PhotosInIsoContainersByDateTakenThenUndone)
{
    const std::string original = "Exif.Photo.DateTimeOriginal";
    const std::string digitized = "Exif.Photo.DateTimeDigitized";
    write_photo(photos + "/IMG_0001.HEIC", PhotoKind::Heic, {{original, "2026:07:01 10:00:00"}});
    // This CR3 has only the digitized date, yet it is still renamed by it, so a missing original
    // date falls back to the digitized one.
    write_photo(photos + "/IMG_0002.CR3", PhotoKind::Cr3, {{digitized, "2026:07:01 10:00:00"}});
    write_photo(photos + "/IMG_0003.CR3", PhotoKind::Cr3, {{original, "2025:12:31 23:59:59"}});
    // Written through heic_bytes with the InMetaBox layout rather than write_photo. The date is
    // present, but the run is expected to report it as having none.
    write_file(photos + "/IMG_0004.HEIC", heic_bytes({{original, "2026:07:01 10:00:00"}}, HeifLayout::InMetaBox));
    // Contents keyed by the starting names, so the checks after the run and after the undo can
    // tell which file went where.
    std::map<std::string, std::string> before;
    for (const std::string& name : dir.names("photos"))
        before[name] = dir.read("photos/" + name);

    // IMG_0001 and IMG_0002 were taken in the same second, yet both get no counter. Their lowered
    // extensions, heic and cr3, keep the names apart.
    const ProgramResult result = run({"t," + photos + ",*.*,{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}"});
    ASSERT_TRUE(result.finished) << result.err;
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err, "nimbrel: IMG_0004.HEIC has no date taken\n");
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"20260701_100000.heic", before["IMG_0001.HEIC"]},
                                                             {"20260701_100000.cr3", before["IMG_0002.CR3"]},
                                                             {"20251231_235959.cr3", before["IMG_0003.CR3"]},
                                                             {"IMG_0004.HEIC", before["IMG_0004.HEIC"]}}));

    // The undo ends with 0 while the rename run before it ended with 1 because of IMG_0004.
    const ProgramResult undone = run({"--undo"});
    ASSERT_TRUE(undone.finished) << undone.err;
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(origins(), before);
}

TEST_F(Terminal, BoxesGoToStderrAndTheRunGoesOnToItsEnd)
{
    files({"a.txt", "b.txt", "c.txt"});
    // The run does not stop at its first failure: the second message still follows the first.
    // Every file keeps its name.
    const ProgramResult result = run({"e," + photos + ",*.txt,a,b"});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "nimbrel: Cannot rename a.txt, perhaps the file is opened by another application !\n"
                          "nimbrel: b.txt already exists\n");
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"a.txt", "a.txt"}, {"b.txt", "b.txt"}, {"c.txt", "c.txt"}}));
}

// Six kinds of input that all end with exit code 2 before anything is touched: a missing
// directory, a field that is no integer, an unknown operation, too few fields, an unknown option,
// and no argument with no display. None of them writes an undo file.
TEST_F(Terminal, AStringThatDoesNotFitOrAFillThatFailsEndsWithTwoAndRenamesNothing)
{
    files({"a.txt"});
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"e," + dir.path() + "/missing,*.txt,a,b"},
         "nimbrel: Cannot enter the directory \"" + dir.path() + "/missing\": No such file or directory\n"},
        {{"d," + photos + ",*.txt,abc,l,1,r"}, "nimbrel: 'abc' is not a valid integer value\n"},
        {{"x"}, std::string(kUsageText) + "\n"},
        {{"e," + photos + ",*.txt,a"}, std::string(kUsageText) + "\n"},
        {{"-z"}, std::string(kUsageText) + "\n"},
        {{}, "nimbrel: the window needs a display (none is named in DISPLAY or WAYLAND_DISPLAY, or it cannot be "
             "reached); to rename without one give an argument string, see nimbrel --help\n"},
    };
    for (const Case& c : cases) {
        // The empty argument list has no front element to show, so "(none)" labels it instead.
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        const ProgramResult result = run(c.arguments);
        // finished is false when the timeout ends the run, which the message reports as a hang.
        ASSERT_TRUE(result.finished) << "hangs";
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.names("photos"), std::vector<std::string>{"a.txt"});
        EXPECT_FALSE(dir.exists(undo_file(tmp)));
    }
}

TEST_F(Terminal, HelpAndVersionPrintToStdout)
{
    for (const char* option : {"--help", "-h"}) {
        const ProgramResult help = run({option});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.err, "");
        // rfind(..., 0) == 0 checks that the help text begins with the usage line rather than
        // merely containing it.
        EXPECT_EQ(help.out.rfind(std::string(kUsageText) + "\n", 0), 0u) << help.out;
        for (const char* mentioned : {"--dry-run", "--help", "--version"})
            EXPECT_NE(help.out.find(mentioned), std::string::npos) << mentioned;
    }
    const ProgramResult version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "nimbrel 1.2\n");
}

TEST_F(Terminal, ADisplayThatCannotBeReachedIsNoDisplay)
{
    files({"a.txt"});
    // The call is built here instead of through call(), so that DISPLAY and WAYLAND_DISPLAY can be
    // set to names nothing answers. The program must treat them as no display and rename a.txt to
    // z.txt.
    ProgramCall call;
    call.arguments = {"e," + photos + ",*.txt,a,z"};
    call.environment = without_display(tmp);
    call.environment["DISPLAY"] = ":4711";  // nobody listens there
    call.environment["WAYLAND_DISPLAY"] = "no-such-wayland-socket";
    const ProgramResult result = run_program(call);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.names("photos"), std::vector<std::string>{"z.txt"});
}

TEST(DisplaySockets, AreFoundOnlyWhereSomeoneListens)
{
    TestDir dir;
    const std::string path = dir / "wayland-test";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    // The address is zeroed and the path is checked to be shorter than sun_path, so the copied
    // path keeps a terminating NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    // A relative name is looked up in the given directory, and an absolute path is used with an
    // empty directory. A name with no directory, or a name with no socket, is not reachable.
    EXPECT_TRUE(wayland_display_reachable("wayland-test", dir.path()));
    EXPECT_TRUE(wayland_display_reachable(path, ""));
    EXPECT_FALSE(wayland_display_reachable("wayland-other", dir.path()));
    EXPECT_FALSE(wayland_display_reachable("wayland-test", ""));
    close(listener);
    // The socket file is still there after close, but nothing listens on it any more, so it no
    // longer counts.
    EXPECT_FALSE(wayland_display_reachable("wayland-test", dir.path()));

    // Display strings that are empty or malformed are all refused.
    for (const char* broken : {"", ":", "host", ":x", ":-1", "unix:"})
        EXPECT_FALSE(x_display_reachable(broken)) << broken;
}

// The dry run against the real run on the same seeded random directories: its "->" lines
// are the run's pairs, its failures the run's failed renames, in the same order.
TEST_F(Terminal, DryRunSaysExactlyWhatTheRunThenDoes)
{
    const std::vector<std::string> stems = {"IMG_0001", "IMG_0002", "img_0003", "a", "ab", "Ärger", "x1", "x2", "notes"};
    const std::vector<std::string> extensions = {"", ".JPG", ".jpg", ".txt"};
    const std::vector<std::string> strings = {"e,{},*.*,IMG,img", "e,{},*.JPG,_0,_",   "d,{},*.*,2,l,3,r",
                                              "d,{},*.*,4,r,1,l", "a,{},*.*,x,2,r",     "n,{},*.*,1,1,l,y,1",
                                              "n,{},*.*,2,0,l,n,1", "e,{},*.*,x,",       "d,{},*.*,1,l,254,r"};
    // Each fixed seed makes its random folder the same on every run. Eighteen seeds over nine
    // strings use each string twice.
    for (unsigned seed = 1; seed <= 18; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        std::vector<std::string> names;
        // Eight draws with repeats dropped, so a folder holds between one and eight files.
        for (int i = 0; i < 8; ++i) {
            const std::string name = stems[random() % stems.size()] + extensions[random() % extensions.size()];
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        files(names);
        // Removed so that the check after the dry run sees only what the dry run wrote.
        unlink(undo_file(tmp).c_str());
        std::string line = strings[(seed - 1) % strings.size()];  // each string on two directories
        line.replace(line.find("{}"), 2, photos);
        SCOPED_TRACE(line);

        const ProgramResult dry = run({"--dry-run", line});
        ASSERT_TRUE(dry.finished);
        std::vector<std::string> sorted_names = names;
        std::sort(sorted_names.begin(), sorted_names.end());
        EXPECT_EQ(dir.names("photos"), sorted_names);  // a dry run renames nothing
        EXPECT_FALSE(dir.exists(undo_file(tmp)));    // and writes nothing

        std::vector<std::string> expected_pairs;
        std::vector<std::string> expected_failures;
        // A line without " (fails: " is an "old -> new" pair. For a failure, the name ends at
        // whichever comes first, " -> " or " (fails: ". For example, "a (fails: ...)" has no
        // arrow, so min() picks the fails position.
        for (const std::string& entry : lines_of(dry.out)) {
            const std::size_t fails = entry.find(" (fails: ");
            const std::size_t arrow = entry.find(" -> ");
            if (fails == std::string::npos) {
                expected_pairs.push_back(entry.substr(0, arrow));
                expected_pairs.push_back(entry.substr(arrow + 4));
            } else {
                expected_failures.push_back(entry.substr(0, std::min(arrow, fails)));
            }
        }
        // The dry run ends with 1 only when it lists a failure. The real run below is expected to
        // end with 1 in every case.
        EXPECT_EQ(dry.exit_code, expected_failures.empty() ? 0 : 1);

        const ProgramResult real = run({line});
        ASSERT_TRUE(real.finished);
        EXPECT_EQ(real.exit_code, 1);
        std::vector<std::string> pairs = lines_of_crlf(read_file(undo_file(tmp)));
        // The first line is the directory; the rest alternate old and new names.
        pairs.erase(pairs.begin());
        // The undo file keeps a name that stays as a pair of one name twice; the dry run lists
        // no such rename and counts it unchanged.
        std::vector<std::string> renames;
        std::size_t unchanged = 0;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i] == pairs[i + 1]) {
                ++unchanged;
            } else {
                renames.push_back(pairs[i]);
                renames.push_back(pairs[i + 1]);
            }
        }
        EXPECT_EQ(renames, expected_pairs);
        // For example, 3 pairs, 1 failure and 2 unchanged give "nimbrel: 3 to rename, 1 will fail,
        // 2 unchanged". The unchanged part is left out when the count is 0.
        std::string summary = "nimbrel: " + std::to_string(expected_pairs.size() / 2) + " to rename, " +
                              std::to_string(expected_failures.size()) + " will fail";
        if (unchanged > 0)
            summary += ", " + std::to_string(unchanged) + " unchanged";
        EXPECT_EQ(lines_of(dry.err), std::vector<std::string>{summary});
        std::vector<std::string> failures;
        // The real run reports failures in two message forms. The name is cut out of each one, the
        // first form ending before ", perhaps". The names must match the dry run's failures in the
        // same order.
        for (const std::string& message : lines_of(real.err)) {
            const std::string prefix = "nimbrel: Cannot rename ";
            const std::string start = "nimbrel: The starting point of the action is not within the filename ";
            if (message.rfind(prefix, 0) == 0)
                failures.push_back(message.substr(prefix.size(), message.find(", perhaps") - prefix.size()));
            else if (message.rfind(start, 0) == 0)
                failures.push_back(message.substr(start.size()));
        }
        EXPECT_EQ(failures, expected_failures) << real.err;
    }
}

} // namespace
} // namespace nimbrel::test
