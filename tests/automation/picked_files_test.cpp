// Files picked one by one (--files-from): the real program from a terminal renames exactly
// the files of its list, each in its own folder, and the undo brings them back.
#include "terminal_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nimbrel::test {
namespace {

// Each file's contents are the path it was made under, so after any rename where() can tell which
// original file now carries which name.
class PickedFiles : public Terminal {
protected:
    // Two folders whose files all match the run's search text; only some are picked.
    void SetUp() override
    {
        dir.make_dir("photos/a");
        dir.make_dir("photos/b");
        for (const char* name : {"photos/a/IMG_1.jpg", "photos/a/IMG_2.jpg", "photos/b/IMG_1.jpg",
                                 "photos/b/IMG_3.jpg", "photos/IMG_9.jpg"})
            dir.write(name, name);
    }

    // Writes every path followed by end, so the last entry ends with a separator too, and an empty
    // path adds a bare separator, which is an empty entry. For example, {"x", "y"} with '\0' gives
    // the bytes x\0y\0. Every call overwrites the same file, dir / "list", and returns its path.
    std::string list(const std::vector<std::string>& paths, char end) const
    {
        std::string bytes;
        for (const std::string& path : paths)
            bytes += path + end;
        const std::string file = dir / "list";
        // Binary mode, so the NUL separators and newlines reach the file byte for byte; the
        // std::string keeps its embedded NULs in its size.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // Every file under photos/ as path -> the path it was made under.
    std::map<std::string, std::string> where() const
    {
        std::map<std::string, std::string> found;
        for (const char* folder : {"photos", "photos/a", "photos/b"})
            for (const std::string& name : dir.names(folder))
                if (name != "a" && name != "b" && name != "x")  // the folders
                    found[std::string(folder) + "/" + name] = dir.read(std::string(folder) + "/" + name);
        return found;
    }

    // The state SetUp leaves, with every file at its own path; tests compare where() with it after
    // an undo or after a run that must change nothing.
    const std::map<std::string, std::string> before = {
        {"photos/IMG_9.jpg", "photos/IMG_9.jpg"},     {"photos/a/IMG_1.jpg", "photos/a/IMG_1.jpg"},
        {"photos/a/IMG_2.jpg", "photos/a/IMG_2.jpg"}, {"photos/b/IMG_1.jpg", "photos/b/IMG_1.jpg"},
        {"photos/b/IMG_3.jpg", "photos/b/IMG_3.jpg"}};
};

TEST_F(PickedFiles, EachPageRenamesExactlyThePickedFilesInTheirOwnFoldersAndTheUndoBringsThemBack)
{
    // Two files of the same name in two folders, one file of a folder left out, the
    // directory's own file left out; absolute and relative paths, NUL-separated.
    const std::string picked = list({dir / "photos/a/IMG_1.jpg", "photos/b/IMG_1.jpg", "photos/b/../b/IMG_3.jpg"}, '\0');
    // The argument strings leave DIRECTORY and SEARCHPATTERN empty, since the list gives the
    // files.
    const struct {
        const char* argument_string;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"e,,,IMG_,H_",
         {{"photos/IMG_9.jpg", "photos/IMG_9.jpg"},
          {"photos/a/H_1.jpg", "photos/a/IMG_1.jpg"},
          {"photos/a/IMG_2.jpg", "photos/a/IMG_2.jpg"},
          {"photos/b/H_1.jpg", "photos/b/IMG_1.jpg"},
          {"photos/b/H_3.jpg", "photos/b/IMG_3.jpg"}}},
        {"a,,,T_,0,l",
         {{"photos/IMG_9.jpg", "photos/IMG_9.jpg"},
          {"photos/a/T_IMG_1.jpg", "photos/a/IMG_1.jpg"},
          {"photos/a/IMG_2.jpg", "photos/a/IMG_2.jpg"},
          {"photos/b/T_IMG_1.jpg", "photos/b/IMG_1.jpg"},
          {"photos/b/T_IMG_3.jpg", "photos/b/IMG_3.jpg"}}},
        {"t,,,{folder}-{n}{.ext}",
         {{"photos/IMG_9.jpg", "photos/IMG_9.jpg"},
          {"photos/a/a-1.jpg", "photos/a/IMG_1.jpg"},
          {"photos/a/IMG_2.jpg", "photos/a/IMG_2.jpg"},
          {"photos/b/b-2.jpg", "photos/b/IMG_1.jpg"},
          {"photos/b/b-3.jpg", "photos/b/IMG_3.jpg"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument_string);
        // -0 reads the list as NUL-separated. The list mixes an absolute path with relative ones,
        // one of them through "..". In the {n} case the counter runs over the whole list rather
        // than per folder: a-1, then b-2 and b-3.
        const ProgramResult renamed = run({"--batch", "-0", "--files-from=" + picked, c.argument_string});
        EXPECT_EQ(renamed.exit_code, 0) << renamed.err;
        EXPECT_EQ(where(), c.after);
        const std::vector<std::string> undo = lines_of_crlf(read_file(undo_file(tmp)));
        ASSERT_GE(undo.size(), 2u);
        EXPECT_EQ(undo[0], "nimbrel undo 2");  // names are paths beneath the directory
        // The second line names photos, the folder shared by photos/a and photos/b, since the
        // picked files sit in both.
        EXPECT_EQ(undo[1], dir / "photos");
        const ProgramResult undone = run({"--undo"});
        EXPECT_EQ(undone.exit_code, 0) << undone.err;
        // The undo restores SetUp's state, so the next case starts from the same files.
        EXPECT_EQ(where(), before);
    }
}

TEST_F(PickedFiles, FilesOfOneFolderFromStandardInputKeepTheUndoFileOfOneFolder)
{
    // --files-from=- takes the list on standard input, fed from the list file. The empty middle
    // entry is not refused: the run still exits 0 and renames both files.
    ProgramCall call = this->call({"--batch", "--files-from=-", "e,,,IMG_,H_"});
    call.input_file = list({"photos/a/IMG_2.jpg", "", "photos/a/IMG_1.jpg"}, '\n');
    const ProgramResult renamed = run_program(call);
    EXPECT_EQ(renamed.exit_code, 0) << renamed.err;
    EXPECT_TRUE(dir.exists("photos/a/H_1.jpg"));
    EXPECT_TRUE(dir.exists("photos/a/H_2.jpg"));
    EXPECT_TRUE(dir.exists("photos/b/IMG_1.jpg"));
    const std::vector<std::string> undo = lines_of_crlf(read_file(undo_file(tmp)));
    // With every picked file in one folder, the undo file holds that folder and bare names, with
    // no "nimbrel undo 2" line. Its pairs come as IMG_1 then IMG_2, although the list gave IMG_2
    // first.
    EXPECT_EQ(undo, (std::vector<std::string>{dir / "photos/a", "IMG_1.jpg", "H_1.jpg", "IMG_2.jpg", "H_2.jpg"}));
}

TEST_F(PickedFiles, ADryRunShowsThePathsBeneathTheirSharedFolder)
{
    const std::string picked = list({"photos/a/IMG_2.jpg", "photos/b/IMG_3.jpg"}, '\n');
    const ProgramResult planned = run({"--dry-run", "--files-from=" + picked, "e,,,IMG_,H_"});
    EXPECT_EQ(planned.exit_code, 0) << planned.err;
    // Without --batch a dry run still exits 0. Each path is shown beneath photos, the folder both
    // picks share.
    EXPECT_EQ(lines_of(planned.out), (std::vector<std::string>{"a/IMG_2.jpg -> a/H_2.jpg", "b/IMG_3.jpg -> b/H_3.jpg"}));
    EXPECT_EQ(where(), before);
}

TEST_F(PickedFiles, ANameARuleMakesNeverLeavesTheFilesFolder)
{
    // Replacing IMG_ with x/ turns IMG_1.jpg into x/1.jpg, a path into the existing folder
    // photos/a/x. The run exits 1, names a/IMG_1.jpg, renames neither file and leaves x empty.
    dir.make_dir("photos/a/x");
    const std::string picked = list({"photos/a/IMG_1.jpg", "photos/b/IMG_1.jpg"}, '\n');
    const ProgramResult renamed = run({"--batch", "--files-from=" + picked, "e,,,IMG_,x/"});
    EXPECT_EQ(renamed.exit_code, 1);
    EXPECT_NE(renamed.err.find("a/IMG_1.jpg"), std::string::npos) << renamed.err;
    EXPECT_EQ(where(), before);
    EXPECT_TRUE(dir.names("photos/a/x").empty());
}

TEST_F(PickedFiles, ListsThatCannotBeTakenRenameNothingAndSayWhy)
{
    // Refused before any folder is read.
    const struct {
        std::vector<std::string> paths;
        const char* argument_string;
        const char* said;
    } refused_cases[] = {
        {{"photos/a/IMG_1.jpg"}, "e,photos,*,IMG_,H_", "DIRECTORY and SEARCHPATTERN"},
        {{"photos/a/IMG_1.jpg"}, "e,,*.jpg,IMG_,H_", "DIRECTORY and SEARCHPATTERN"},
        {{"photos/a/IMG_1.jpg", "photos/a/"}, "e,,,IMG_,H_", "photos/a/: names a folder, not a file"},
        {{"photos/nowhere/IMG_1.jpg"}, "e,,,IMG_,H_", "photos/nowhere/IMG_1.jpg: no such folder"},
        {{"photos/a/.IMG_1.jpg"}, "e,,,IMG_,H_", "photos/a/.IMG_1.jpg: a hidden file"},
        {{}, "e,,,IMG_,H_", "names none"},
    };
    for (const auto& c : refused_cases) {
        SCOPED_TRACE(c.said);
        const ProgramResult refused = run({"--batch", "--files-from=" + list(c.paths, '\n'), c.argument_string});
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("nothing was renamed"), std::string::npos) << refused.err;
        EXPECT_EQ(where(), before);
    }
    const ProgramResult unread = run({"--batch", "--files-from=" + (dir / "no-list"), "e,,,IMG_,H_"});
    EXPECT_EQ(unread.exit_code, 2);
    EXPECT_NE(unread.err.find("cannot read the list of files"), std::string::npos) << unread.err;

    // Found no file when their folders are read: the process renames none of the others
    // either, and says why for each, in the run and in the dry run.
    const struct {
        std::vector<std::string> paths;
        std::string said;
    } missing_cases[] = {
        {{"photos/a/IMG_1.jpg", "photos/a"}, dir / "photos/a: names a folder, not a file"},
        {{"photos/a/IMG_1.jpg", "photos/b/gone.jpg"}, dir / "photos/b/gone.jpg: no such file"},
    };
    for (const auto& c : missing_cases) {
        SCOPED_TRACE(c.said);
        const std::string picked = list(c.paths, '\n');
        const ProgramResult run_refused = run({"--batch", "--files-from=" + picked, "e,,,IMG_,H_"});
        EXPECT_EQ(run_refused.exit_code, 1);
        EXPECT_NE(run_refused.err.find("1 of the files picked is no file to rename; nothing was renamed"),
                  std::string::npos)
            << run_refused.err;
        EXPECT_NE(run_refused.err.find(c.said), std::string::npos) << run_refused.err;
        EXPECT_EQ(where(), before);
        const ProgramResult plan_refused = run({"--dry-run", "--files-from=" + picked, "e,,,IMG_,H_"});
        EXPECT_EQ(plan_refused.exit_code, 2);
        EXPECT_NE(plan_refused.err.find(c.said), std::string::npos) << plan_refused.err;
    }
}

} // namespace
} // namespace nimbrel::test
