// The real program at start: an unsafe private temporary folder is refused before any
// window opens, with a message naming it, exit code 1, and nothing written there.
#include "program.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

struct ProgramRun {
    bool finished;
    int exit_code;
    std::string errors;
};

// An automated run, offscreen, with its own TMPDIR.
ProgramRun run_program(const std::string& tmpdir, const std::string& cwd)
{
    ProgramCall call;
    call.arguments = {"e," + cwd + ",*.txt,a,b"};
    call.directory = cwd;
    call.environment = {{"TMPDIR", tmpdir}, {"QT_QPA_PLATFORM", std::string("offscreen")}};
    call.timeout_ms = 20000;
    const ProgramResult result = nimbrel::test::run_program(call);
    return {result.finished && result.signal == 0, result.exit_code, result.err};
}

struct UnsafeCase {
    const char* name;
    const char* reason;
};

TEST(ProgramStart, UnsafePrivateTemporaryFolderIsRefusedWithItsNameAndNothingIsWritten)
{
    const std::vector<UnsafeCase> cases = {
        {"symbolic link", "symbolic link"},
        {"world-writable", "others can write"},
        {"group-writable", "others can write"},
        {"file", "not a directory"},
    };
    for (const UnsafeCase& c : cases) {
        TestDir dir;
        const std::string tmp = dir.make_dir("tmp");
        const std::string work = dir.make_dir("work");
        dir.write("work/a.txt", "a");
        const std::string target = dir.make_dir("target");
        const std::string folder = tmp + "/nimbrel-" + std::to_string(getuid());
        const std::string kind = c.name;
        if (kind == "symbolic link") {
            ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
        } else if (kind == "file") {
            dir.write("tmp/nimbrel-" + std::to_string(getuid()), "");
        } else {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(folder.c_str(), kind == "world-writable" ? 0777 : 0770), 0);
        }

        const ProgramRun run = run_program(tmp, work);
        ASSERT_TRUE(run.finished) << c.name << ": the program did not end by itself";
        EXPECT_EQ(run.exit_code, 1) << c.name;
        EXPECT_NE(run.errors.find(folder), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.name << ": " << run.errors;
        // Neither the folder (or what the link points to) nor the directory was touched.
        EXPECT_EQ(dir.names("target"), std::vector<std::string>{}) << c.name;
        if (kind != "file" && kind != "symbolic link") {
            EXPECT_EQ(dir.names("tmp/nimbrel-" + std::to_string(getuid())), std::vector<std::string>{}) << c.name;
        }
        EXPECT_EQ(dir.names("work"), std::vector<std::string>{"a.txt"}) << c.name;
    }
}

TEST(ProgramStart, SafeFolderIsCreatedPrivateAndTheAutomatedRunEndsWithExitCodeOne)
{
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string work = dir.make_dir("work");
    dir.write("work/a.txt", "a");
    const ProgramRun run = run_program(tmp, work);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"b.txt"});
    struct stat st;
    const std::string folder = tmp + "/nimbrel-" + std::to_string(getuid());
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The undo file with the identity of its directory and of its files beside it, and the
    // lock file.
    EXPECT_EQ(dir.names("tmp/nimbrel-" + std::to_string(getuid())),
              (std::vector<std::string>{"rename.lock", "rename_undo.dir", "rename_undo.ids", "rename_undo.tmp"}));
}

} // namespace
} // namespace nimbrel::test
