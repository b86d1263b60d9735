// The real program started with an argument string, as a user or a script starts it: it
// renames, leaves its undo file and ends with exit code 1; a later interactive start
// gives the names back from that undo file.
#include "app/main_window.h"
#include "app/window_controls.h"
#include "app/window_program.h"
#include "automation/command_line.h"

#include "program.h"
#include "test_dir.h"

#include "platform/file_ops.h"
#include "platform/message_box.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdlib.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nimbrel {
namespace {

using test::TestDir;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Resolves the path with realpath so that two spellings of the same directory compare equal; when
// realpath fails, for example on a missing path, the input is returned unchanged.
std::string real_path(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string date_text(const CalendarDate& date)
{
    char text[16];
    // Zero-pads to a four-digit year and two-digit month and day, which is the text the date
    // rename is expected to write; snprintf truncates rather than overflows the 16-byte buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Holds the result of one program run; output joins stdout and stderr so a failing assertion can
// show everything the program printed.
struct Outcome {
    bool finished = false;
    int exit_code = -1;
    std::string output;
};

// Starts the program with its own TMPDIR and no display; a program that does not end
// (for example because a box waits for an answer) is killed.
Outcome run_program(const QStringList& arguments, const std::string& tmpdir, const std::string& runtime_dir)
{
    test::ProgramCall call;
    for (const QString& argument : arguments)
        call.arguments.push_back(argument.toStdString());
    // The offscreen platform lets the program run without a display, and TMPDIR sends its undo
    // file into the test's own tmp directory.
    call.environment = {{"QT_QPA_PLATFORM", std::string("offscreen")},
                        {"TMPDIR", tmpdir},
                        {"XDG_RUNTIME_DIR", runtime_dir}};
    const test::ProgramResult result = test::run_program(call);
    // A process ended by a signal, as when it is killed for not ending, counts as not finished.
    return {result.finished && result.signal == 0, result.exit_code, result.out + result.err};
}

struct OperationCase {
    const char* name;
    std::vector<std::string> files;
    // The program's arguments for a directory (as the shell hands them over).
    std::function<QStringList(const std::string& directory)> arguments;
    // Expected names and renames, given the date the run may have seen.
    std::function<std::vector<std::string>(const std::string& date)> names_after;
    // Each pair is (old name, new name), as the undo file logs them.
    std::function<Pairs(const std::string& date)> pairs;
    bool pairs_in_order;  // numbering works in name order; the others in directory order
};

// The parameter is an index into operation_cases(), so each case runs the whole test once.
class AutomationProgram : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // Keeps the QApplication alive when the test's window closes, since later tests in the
        // same process still need it.
        QApplication::setQuitOnLastWindowClosed(false);
        tmp = dir.make_dir("tmp");
        runtime = dir.make_dir("runtime");
        // Qt expects the runtime directory to be private to the user (mode 0700).
        chmod(runtime.c_str(), 0700);
    }

    // The undo file lies in a per-user subdirectory named by uid, for example uid 1000 gives
    // tmp/nimbrel-1000/rename_undo.tmp.
    std::string undo_file() const { return tmp + "/nimbrel-" + std::to_string(getuid()) + "/rename_undo.tmp"; }

    TestDir dir;
    std::string tmp;
    std::string runtime;
    // Set later to tmp so that the interactive part finds the undo file the separate process left
    // behind.
    test::TmpdirScope tmpdir;
};

const std::vector<OperationCase>& operation_cases()
{
    // Built once; the instantiation below reads its size to produce one index per case.
    static const std::vector<OperationCase> cases = {
        {"exchange, directory with a blank split by the shell",
         {"IMG_001.jpg", "img_002.JPG", "notes.txt", "IMG_x.png"},
         [](const std::string& directory) {
             const std::string line = "e," + directory + ",*.jpg,IMG_,Holiday_";
             // "My Photos" holds a blank, so splitting at it yields two arguments, as an unquoted
             // shell call would, and the program must join them back into one directory.
             const std::size_t blank = line.find(' ');
             return QStringList{QString::fromStdString(line.substr(0, blank)),
                                QString::fromStdString(line.substr(blank + 1))};
         },
         [](const std::string&) {
             // The mask matches img_002.JPG despite its case and "IMG_" is replaced in it too,
             // while IMG_x.png and notes.txt stay as they are.
             return std::vector<std::string>{"Holiday_001.jpg", "Holiday_002.JPG", "IMG_x.png", "notes.txt"};
         },
         [](const std::string&) {
             return Pairs{{"IMG_001.jpg", "Holiday_001.jpg"}, {"img_002.JPG", "Holiday_002.JPG"}};
         },
         false},
        {"delete from the right to the left",
         {"abcdef.txt", "xyz.txt", "keep.jpg"},
         [](const std::string& directory) { return QStringList{QString::fromStdString("delete," + directory + ",*.txt,1,r,2,l")}; },
         [](const std::string&) { return std::vector<std::string>{"abcd.txt", "keep.jpg", "x.txt"}; },
         [](const std::string&) { return Pairs{{"abcdef.txt", "abcd.txt"}, {"xyz.txt", "x.txt"}}; },
         false},
        {"add the date from the right",
         {"photo.jpg", "README"},
         [](const std::string& directory) { return QStringList{QString::fromStdString("a," + directory + ",*.*,_\\Date,1,r")}; },
         [](const std::string& date) {
             std::vector<std::string> names = {"README_" + date, "photo_" + date + ".jpg"};
             // Sorted because dir.names lists names in sorted order, where "README_..." comes
             // before "photo_...".
             std::sort(names.begin(), names.end());
             return names;
         },
         [](const std::string& date) {
             return Pairs{{"README", "README_" + date}, {"photo.jpg", "photo_" + date + ".jpg"}};
         },
         false},
        {"number replacing old numbers",
         {"img.jpg", "06 Song.jpg", "05 Intro.jpg", "x.txt"},
         [](const std::string& directory) { return QStringList{QString::fromStdString("n," + directory + ",*.jpg,3,0,l,y,5")}; },
         [](const std::string&) {
             // Digits sort before letters, so in name order "05 Intro" gets 5, "06 Song" 6 and
             // "img" 7, each padded to three digits; x.txt does not match the mask.
             return std::vector<std::string>{"005 Intro.jpg", "006 Song.jpg", "007img.jpg", "x.txt"};
         },
         [](const std::string&) {
             return Pairs{{"05 Intro.jpg", "005 Intro.jpg"}, {"06 Song.jpg", "006 Song.jpg"}, {"img.jpg", "007img.jpg"}};
         },
         true},
    };
    return cases;
}

TEST_P(AutomationProgram, RunsOnceEndsWithOneAndCanBeUndoneLater)
{
    const OperationCase& c = operation_cases()[static_cast<std::size_t>(GetParam())];
    const std::string photos = dir.make_dir("My Photos");
    std::vector<std::string> original;
    for (const std::string& name : c.files) {
        // Each file's content is its own name.
        dir.write("My Photos/" + name, name);
        original.push_back(name);
    }
    // Sorted to match dir.names when the undo is checked.
    std::sort(original.begin(), original.end());

    const CalendarDate before = local_today();
    const Outcome outcome = run_program(c.arguments(photos), tmp, runtime);
    // The two dates bracket the run, so the date the program used is one of them.
    const CalendarDate after = local_today();
    ASSERT_TRUE(outcome.finished) << c.name << "\n" << outcome.output;
    EXPECT_EQ(outcome.exit_code, 1) << c.name << "\n" << outcome.output;

    // A run across midnight may have taken either date.
    std::string date = date_text(before);
    // Tries the date before the run and falls back to the date after when the listing does not
    // match.
    if (dir.names("My Photos") != c.names_after(date))
        date = date_text(after);
    EXPECT_EQ(dir.names("My Photos"), c.names_after(date)) << c.name;

    // The undo file stays: the directory line, then the pairs, every line ending in CR LF.
    ASSERT_TRUE(file_exists(undo_file())) << c.name;
    std::vector<std::string> lines = test::lines_of_crlf(test::read_file(undo_file()));
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], real_path(photos)) << c.name;
    // One directory line plus two lines per pair gives an odd count, for example three lines for
    // one renamed file.
    ASSERT_EQ(lines.size() % 2, 1u) << c.name;
    Pairs logged;
    // The bound i + 1 < size ensures every old name is read together with its new name.
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        logged.emplace_back(lines[i], lines[i + 1]);
    Pairs expected = c.pairs(date);
    // Order only matters where the renames follow name order; otherwise both sides are sorted
    // before comparing.
    if (!c.pairs_in_order) {
        std::sort(logged.begin(), logged.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(logged, expected) << c.name;

    // A later interactive start in another directory undoes the run from that file.
    tmpdir.set(tmp);
    // Changes to another working directory, so the undo must take the directory from the undo
    // file.
    dir.enter();
    ScriptedMessageBoxes boxes;
    ProgramHooks hooks;
    hooks.boxes = &boxes;
    // The interactive run must not end the process; any call to this hook fails the test.
    hooks.end_process = [](int code) { ADD_FAILURE() << "the interactive run ended with " << code; };
    hooks.drive_roots = [] { return std::vector<std::string>{"/"}; };
    // An empty argument string gives an interactive start.
    auto program = std::make_unique<WindowProgram>("", hooks);
    MainWindow* window = &program->window();
    window->show();
    // The streamed message is evaluated only on failure, so shown[0] is read only when a box
    // exists.
    ASSERT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    window->control_as<QAction>(control::undo_item)->trigger();
    // For example two logged pairs give "2 files" and one gives "1 file".
    const std::string renamed_back = std::to_string(logged.size()) + (logged.size() == 1 ? " file" : " files");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kDoneText + ("\n" + renamed_back + " renamed back")}) << c.name;
    EXPECT_EQ(dir.names("My Photos"), original) << c.name;
    // After the undo, the window shows the directory that was renamed back.
    EXPECT_EQ(real_path(program->controls().directory()), real_path(photos)) << c.name;
    // A successful undo removes its file.
    EXPECT_FALSE(file_exists(undo_file())) << c.name;
    program.reset();
}

// Produces the indices 0 through size − 1, one per entry in operation_cases().
INSTANTIATE_TEST_SUITE_P(EachOperation, AutomationProgram,
                         ::testing::Range(0, static_cast<int>(operation_cases().size())));

} // namespace
} // namespace nimbrel
