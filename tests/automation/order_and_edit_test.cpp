// The Template page's order ({n} and {c} by name, naturally, by date taken, modification
// time or size, each reversed) and names typed in an editor (--edit), in the real program
// from a terminal on real files: photos with dates written by the tests' helpers, an editor
// that is a small shell script.
#include "terminal_fixture.h"

#include "media_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/time.h>

namespace nimbrel::test {
namespace {

constexpr const char* kOriginal = "Exif.Photo.DateTimeOriginal";

// "OLD -> NEW" lines of a dry run, in their order.
std::vector<std::pair<std::string, std::string>> pairs_of(const std::string& out)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& line : lines_of(out)) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos)
            pairs.emplace_back(line.substr(0, arrow), line.substr(arrow + 4));
    }
    return pairs;
}

class FileOrders : public Terminal {
protected:
    // Names whose bytes, natural order, dates, modification times and sizes all differ in
    // their order; notes.txt has no date taken.
    void make_files() const
    {
        const struct {
            const char* name;
            const char* taken;
            int padding;  // bytes after the photo: the sizes' order
            int modified;  // seconds after a base time
        } made[] = {
            {"IMG_10.jpg", "2026:07:01 10:00:00", 3000, 2},
            {"IMG_2.jpg", "2026:07:03 10:00:00", 1000, 1},
            {"img_1.jpg", "2026:07:02 10:00:00", 2000, 2},
        };
        const long base = 1780000000;
        for (const auto& file : made) {
            const std::string path = photos + "/" + file.name;
            write_photo(path, PhotoKind::Jpeg, {{kOriginal, file.taken}});
            std::ofstream(path, std::ios::app) << std::string(static_cast<std::size_t>(file.padding), '\0');
            const timeval times[2] = {{base + file.modified, 0}, {base + file.modified, 0}};
            ASSERT_EQ(::utimes(path.c_str(), times), 0);
        }
        dir.write("photos/notes.txt", "notes");
        const timeval times[2] = {{base + 4, 0}, {base + 4, 0}};
        ASSERT_EQ(::utimes((photos + "/notes.txt").c_str(), times), 0);
    }
};

TEST_F(FileOrders, NumbersFollowEachOrderAndItsReverseWithFilesWithoutADateLast)
{
    make_files();
    const struct {
        const char* order;
        std::vector<std::string> files;  // in the order {n} numbers them
    } cases[] = {
        {"", {"IMG_10.jpg", "IMG_2.jpg", "img_1.jpg", "notes.txt"}},
        {"name", {"IMG_10.jpg", "IMG_2.jpg", "img_1.jpg", "notes.txt"}},
        {"-name", {"notes.txt", "img_1.jpg", "IMG_2.jpg", "IMG_10.jpg"}},
        {"natural", {"IMG_2.jpg", "IMG_10.jpg", "img_1.jpg", "notes.txt"}},
        {"-natural", {"notes.txt", "img_1.jpg", "IMG_10.jpg", "IMG_2.jpg"}},
        {"taken", {"IMG_10.jpg", "img_1.jpg", "IMG_2.jpg", "notes.txt"}},
        {"-taken", {"IMG_2.jpg", "img_1.jpg", "IMG_10.jpg", "notes.txt"}},
        // IMG_10.jpg and img_1.jpg were modified at the same second: by name.
        {"modified", {"IMG_2.jpg", "IMG_10.jpg", "img_1.jpg", "notes.txt"}},
        {"-modified", {"notes.txt", "img_1.jpg", "IMG_10.jpg", "IMG_2.jpg"}},
        {"size", {"notes.txt", "IMG_2.jpg", "img_1.jpg", "IMG_10.jpg"}},
        {"-size", {"IMG_10.jpg", "img_1.jpg", "IMG_2.jpg", "notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        std::vector<std::string> arguments = {"--dry-run"};
        if (*c.order)
            arguments.push_back(std::string("--order=") + c.order);
        arguments.push_back("t," + photos + ",*.*,{n}-{name}{.ext}");
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        std::vector<std::pair<std::string, std::string>> expected;
        for (std::size_t i = 0; i < c.files.size(); ++i)
            expected.emplace_back(c.files[i], std::to_string(i + 1) + "-" + c.files[i]);
        // The plan lists the files in the order it numbers them.
        EXPECT_EQ(pairs_of(result.out), expected);
    }
    EXPECT_EQ(origins().count("IMG_10.jpg"), 1u);
}

TEST_F(FileOrders, CountersFollowTheOrderInARealRunThatTheUndoTakesBack)
{
    make_files();
    ProgramResult result = run({"--batch", "--order=-taken", "t," + photos + ",*.jpg,x{c}.{ext}"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The photos hold no names of their own: their dates tell which is which.
    result = run({"--dry-run", "t," + photos + ",*.jpg,{taken:%d}_{name}.{ext}"});
    EXPECT_EQ(pairs_of(result.out), (std::vector<std::pair<std::string, std::string>>{
                                        {"x-1.jpg", "02_x-1.jpg"}, {"x-2.jpg", "01_x-2.jpg"}, {"x.jpg", "03_x.jpg"}}));
    result = run({"--undo"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"IMG_10.jpg", "IMG_2.jpg", "img_1.jpg", "notes.txt"}));
}

TEST_F(FileOrders, ABadOrderIsRefusedWithTheUsageAndNothingRenamed)
{
    files({"a.txt"});
    for (const char* bad : {"--order=date", "--order=", "--order=--name", "--order=Name"}) {
        SCOPED_TRACE(bad);
        const ProgramResult result = run({bad, "t," + photos + ",*.*,x_{name}{.ext}"});
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_NE(result.err.find("--order"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Options:"), std::string::npos) << "the usage follows";
        EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"a.txt", "a.txt"}}));
    }
    const ProgramResult result = run({"--order=date", "t," + photos + ",*.*,x"});
    EXPECT_NE(result.err.find("\"date\" is no order: one of name|natural|taken|modified|size"), std::string::npos)
        << result.err;
}

TEST_F(FileOrders, APresetKeepsItsOrderAndOldPresetsReadAsBefore)
{
    make_files();
    const std::string config = dir.make_dir("config");
    const auto with_config = [&](std::vector<std::string> arguments) {
        ProgramCall started = call(std::move(arguments));
        started.environment["XDG_CONFIG_HOME"] = config;
        return run_program(started);
    };
    ProgramResult result = with_config({"--save-preset=newest", "--order=-taken", "t,*.jpg,{n}-{name}{.ext}"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    result = with_config({"--save-preset=plain", "--order=name", "t,*.jpg,{n}-{name}{.ext}"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_file(config + "/nimbrel/presets"),
              "newest\t--order=-taken t,*.jpg,{n}-{name}{.ext}\nplain\tt,*.jpg,{n}-{name}{.ext}\n");
    result = with_config({"--dry-run", "--preset=newest", photos});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(pairs_of(result.out), (std::vector<std::pair<std::string, std::string>>{
                                        {"IMG_2.jpg", "1-IMG_2.jpg"}, {"img_1.jpg", "2-img_1.jpg"}, {"IMG_10.jpg", "3-IMG_10.jpg"}}));
    // An order given beside the preset wins.
    result = with_config({"--dry-run", "--order=natural", "--preset=newest", photos});
    EXPECT_EQ(pairs_of(result.out), (std::vector<std::pair<std::string, std::string>>{
                                        {"IMG_2.jpg", "1-IMG_2.jpg"}, {"IMG_10.jpg", "2-IMG_10.jpg"}, {"img_1.jpg", "3-img_1.jpg"}}));
}

// --edit with an editor that is a shell script: it keeps the list it was given and the path
// it was given it at, and puts the test's lines in its place (or exits as told).
class EditNames : public Terminal {
protected:
    ProgramResult edit(std::vector<std::string> arguments, const std::string& lines, int editor_exit = 0,
                       const char* variable = "EDITOR", const std::string& first = "") const
    {
        dir.write("wanted.txt", lines);
        dir.write("editor.sh", "#!/bin/sh\n" + first +
                               "cp \"$1\" '" + (dir / "given.txt") + "'\n"
                               "printf '%s' \"$1\" > '" + (dir / "path.txt") + "'\n"
                               "cp '" + (dir / "wanted.txt") + "' \"$1\"\n"
                               "exit " + std::to_string(editor_exit) + "\n");
        ::chmod((dir / "editor.sh").c_str(), 0755);
        arguments.insert(arguments.begin(), "--edit");
        ProgramCall started = call(std::move(arguments));
        started.environment["VISUAL"] = std::nullopt;
        started.environment["EDITOR"] = std::nullopt;
        if (variable)
            started.environment[variable] = dir / "editor.sh";
        return run_program(started);
    }

    std::map<std::string, std::string> unchanged(const std::vector<std::string>& names) const
    {
        std::map<std::string, std::string> same;
        for (const std::string& name : names)
            same[name] = name;
        return same;
    }
};

TEST_F(EditNames, TheEditedLinesRenameThroughTheSafeOrderAndTheUndoTakesThemBack)
{
    const struct {
        const char* what;
        const char* lines;
        std::map<std::string, std::string> origins;
    } cases[] = {
        {"a swap", "b.txt\na.txt\nc.txt\n", {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}, {"c.txt", "c.txt"}}},
        {"a cycle, the last line without its end", "b.txt\nc.txt\na.txt",
         {{"a.txt", "c.txt"}, {"b.txt", "a.txt"}, {"c.txt", "b.txt"}}},
        {"new names and one kept", "first.txt\nb.txt\nthird.txt\n",
         {{"b.txt", "b.txt"}, {"first.txt", "a.txt"}, {"third.txt", "c.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files({"a.txt", "b.txt", "c.txt"});
        ProgramResult result = edit({photos}, c.lines);
        EXPECT_EQ(result.exit_code, 1) << result.err;  // an automated run without --batch
        EXPECT_EQ(dir.read("given.txt"), "a.txt\nb.txt\nc.txt\n");
        EXPECT_EQ(origins(), c.origins);
        // The list was written in the private folder and is gone.
        const std::string path = dir.read("path.txt");
        EXPECT_EQ(path.rfind(tmp + "/nimbrel-" + std::to_string(getuid()) + "/", 0), 0u) << path;
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
        result = run({"--undo"});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(origins(), unchanged({"a.txt", "b.txt", "c.txt"}));
    }
    // With --batch, the exit code says whether every name was renamed.
    ProgramResult result = edit({"--batch", photos}, "c.txt\nb.txt\na.txt\n");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"a.txt", "c.txt"}, {"b.txt", "b.txt"}, {"c.txt", "a.txt"}}));
    dir.make_dir("photos/z.txt");  // a folder where a new name must go
    result = edit({"--batch", photos}, "a.txt\nb.txt\nz.txt\n");
    EXPECT_EQ(result.exit_code, 1) << result.err;
}

TEST_F(EditNames, CtrlCTypedInTheEditorIsTheEditorsAndTheRunGoesOnWhenItEnds)
{
    files({"a.txt", "b.txt"});
    // SIGINT to the program, as Ctrl-C in a terminal sends it to the editor's whole group.
    const std::string interrupt = "p=$$\n"
                                  "while [ \"$p\" -gt 1 ]; do\n"
                                  "  p=$(awk '{print $4}' /proc/$p/stat)\n"
                                  "  if [ \"$(cat /proc/$p/comm)\" = nimbrel ]; then kill -INT \"$p\"; sleep 0.3; break; fi\n"
                                  "done\n";
    const ProgramResult result = edit({photos}, "b.txt\na.txt\n", 0, "EDITOR", interrupt);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}));
}

TEST_F(EditNames, ListedInTheOrderAskedForAndADryRunRenamesNothing)
{
    files({"IMG_10.txt", "IMG_2.txt", "IMG_9.txt"});
    ProgramResult result = edit({"--dry-run", "--order=natural", photos, "IMG_*"}, "two.txt\nnine.txt\nIMG_10.txt\n");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(dir.read("given.txt"), "IMG_2.txt\nIMG_9.txt\nIMG_10.txt\n");
    // A line left as it was is a name that stays: no record, counted as unchanged.
    EXPECT_EQ(pairs_of(result.out), (std::vector<std::pair<std::string, std::string>>{
                                        {"IMG_2.txt", "two.txt"}, {"IMG_9.txt", "nine.txt"}}));
    EXPECT_NE(result.err.find("1 unchanged"), std::string::npos) << result.err;
    EXPECT_EQ(origins(), unchanged({"IMG_10.txt", "IMG_2.txt", "IMG_9.txt"}));
    // $VISUAL before $EDITOR, as it is for other programs.
    result = edit({"--dry-run", photos}, "a.txt\nb.txt\nc.txt\n", 0, "VISUAL");
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST_F(EditNames, LinesThatCannotBeTheNamesAndAFailedEditorAreRefusedWithTheirReason)
{
    files({"a.txt", "b.txt", "c.txt"});
    const struct {
        const char* what;
        const char* lines;
        int editor_exit;
        const char* variable;
        int exit_code;
        const char* said;
    } cases[] = {
        {"a line less", "a.txt\nb.txt\n", 0, "EDITOR", 2, "the edited list has 2 lines for 3 files"},
        {"a line more", "a.txt\nb.txt\nc.txt\nd.txt\n", 0, "EDITOR", 2, "the edited list has 4 lines for 3 files"},
        {"an empty line", "a.txt\n\nc.txt\n", 0, "EDITOR", 2, "line 2 (b.txt) is empty"},
        {"a slash", "a.txt\nsub/b.txt\nc.txt\n", 0, "EDITOR", 2, "line 2 (b.txt) holds a '/'"},
        {"two lines of one name", "x.txt\nb.txt\nx.txt\n", 0, "EDITOR", 2, "lines 1 and 3 give the same name x.txt"},
        {"an editor that fails", "c.txt\nb.txt\na.txt\n", 3, "EDITOR", 1, "exited with 3"},
        {"no editor", "c.txt\nb.txt\na.txt\n", 0, nullptr, 2, "set VISUAL or EDITOR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult result = edit({photos}, c.lines, c.editor_exit, c.variable);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("nothing was renamed"), std::string::npos) << result.err;
        EXPECT_EQ(origins(), unchanged({"a.txt", "b.txt", "c.txt"}));
    }
    // A name the volume refuses is the plan's failure, with its reason.
    const ProgramResult result = edit({"--dry-run", photos}, std::string(300, 'x') + "\nb.txt\nc.txt\n");
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_NE(result.out.find("a.txt -> " + std::string(300, 'x') + " (fails: "), std::string::npos) << result.out;
}

} // namespace
} // namespace nimbrel::test
