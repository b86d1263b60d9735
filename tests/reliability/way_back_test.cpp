// The way back survives what does not rename: a run stopped by its checks before its first
// rename keeps the last run's undo file, its directory record and its copy of the
// descriptions byte for byte, and the undo still gives every name back. The conversion
// keeps a copy of the very description file it changes, taken before the first conversion
// of a rename process, so that the undo always puts the original back. The undo works in the
// directory it checked, whatever is swapped into its path, and an undo given again after
// an interrupted one brings back the rest without a box per file.
#include "reliability_fixture.h"

#include "platform/stop_signals.h"
#include "undo/undo_commands.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace nimbrel::test {
namespace {

struct RunWithoutRename {
    const char* what;
    const char* arguments;  // with %D for the folder
};

void PrintTo(const RunWithoutRename& run, std::ostream* out) { *out << run.what; }

class RunThatRenamesNothing : public ::testing::TestWithParam<RunWithoutRename> {};

TEST_P(RunThatRenamesNothing, KeepsTheLastRunsWayBack)
{
    FilledFolder filled(300);
    auto& [dir, tmp, photos, folder] = filled;
    const WorkingFiles files = WorkingFiles::in_folder(folder);
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    write_file(files.acdc_undo_file_path, "IMG_00001.jpg first\r\n");
    const std::string undo_bytes = read_file(files.undo_file_path);
    const std::string record_bytes = read_file(files.directory_record_path);

    std::string arguments = GetParam().arguments;
    arguments.replace(arguments.find("%D"), 2, photos);
    ProgramCall call = exchange_call(tmp, photos, "");
    call.arguments = {arguments};
    const ProgramResult result = run_program(call);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), 300u) << "the run renamed";

    EXPECT_EQ(read_file(files.undo_file_path), undo_bytes);
    EXPECT_EQ(read_file(files.directory_record_path), record_bytes);
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "IMG_00001.jpg first\r\n");

    const std::vector<std::string> boxes = undo_here(folder);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), undo_done_box(300));
    EXPECT_EQ(folder_state(photos, "photos").unchanged, 300u);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RunThatRenamesNothing,
    ::testing::Values(RunWithoutRename{"EmptyExchangeText", "e,%D,*.*,,H_"},
                      RunWithoutRename{"PatternMatchingNothing", "e,%D,*.none,Hol,H_"},
                      RunWithoutRename{"TooFewDigits", "n,%D,*.*,1,0,l,n,1"}),
    [](const ::testing::TestParamInfo<RunWithoutRename>& info) { return std::string(info.param.what); });

// Started where the window shows the parent folder, which has a description file of its own,
// and given twice: the copy is the renamed folder's original, and the undo's Yes puts exactly
// those bytes back; the parent's file is never touched.
TEST(DescriptionCopy, IsTheOriginalOfTheConvertedFileWhereverTheWindowStands)
{
    FilledFolder filled(300);
    auto& [dir, tmp, photos, folder] = filled;
    const WorkingFiles files = WorkingFiles::in_folder(folder);
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    const std::string original = "IMG_00001.jpg first\r\n\"IMG_00002.jpg\" second\nnot a file here\r\n";
    const std::string parents = "photos the parent's only line\r\n";
    write_file(photos + "/descript.ion", original);
    write_file(dir / "descript.ion", parents);
    const std::string converted = "\"Hol_00001.jpg\" first\r\n\"Hol_00002.jpg\" second\r\nnot a file here\r\n";

    struct Conversion {
        std::string shown;
        const char* changed;
    };
    for (const Conversion& conversion : {Conversion{dir.path(), "2 descriptions changed"},
                                         Conversion{photos, "0 descriptions changed"}}) {
        SCOPED_TRACE("shown " + conversion.shown);
        EXPECT_EQ(convert_here(folder, conversion.shown),
                  std::vector<std::string>{std::string(kDoneText) + "\n" + conversion.changed});
        EXPECT_EQ(read_file(photos + "/descript.ion"), converted);
        EXPECT_EQ(read_file(files.acdc_undo_file_path), original);
        EXPECT_EQ(read_file(dir / "descript.ion"), parents);
    }

    const std::vector<std::string> boxes = undo_here(folder);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Do you wish to undo the ACDC-filedescriptions, too ?");
    EXPECT_EQ(boxes[1], undo_done_box(300));
    EXPECT_EQ(read_file(photos + "/descript.ion"), original);
    EXPECT_EQ(read_file(dir / "descript.ion"), parents);
    EXPECT_FALSE(dir.exists(files.acdc_undo_file_path));
}

// Another folder whose files have the new names is swapped with the renamed one, back and
// forth, while the undo runs: the undo renames in the folder it checked or refuses, and never
// touches the other folder's files.
TEST(SwappedDirectory, TheUndoNeverRenamesAnotherFoldersFiles)
{
    constexpr int kFolderFiles = 200;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FilledFolder filled(kFolderFiles);
        auto& [dir, tmp, photos, folder] = filled;
        ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
        const std::string other = dir.make_dir("other");
        char name[32];
        for (int i = 1; i <= kFolderFiles; ++i) {
            std::snprintf(name, sizeof name, "Hol_%05d.jpg", i);
            write_file(other + "/" + name, std::string("other/") + name);
        }

        std::atomic<bool> swapping{true};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            while (swapping.load())
                if (renameat2(AT_FDCWD, photos.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
        });
        const std::vector<std::string> boxes = undo_here(folder);
        swapping = false;
        swapper.join();
        if (swaps % 2 == 1) {
            ASSERT_EQ(renameat2(AT_FDCWD, photos.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
        }

        const FolderState others = folder_state(other, "other");
        EXPECT_TRUE(others.renamed.empty()) << others.renamed.size() << " files of the other folder renamed";
        EXPECT_TRUE(others.foreign.empty()) << "files of the renamed folder in the other one";
        EXPECT_EQ(others.unchanged, static_cast<std::size_t>(kFolderFiles));
        const FolderState state = folder_state(photos, "photos");
        EXPECT_TRUE(state.foreign.empty());
        if (boxes.size() == 1) {
            EXPECT_EQ(boxes[0], undo_done_box(kFolderFiles));
            EXPECT_EQ(state.unchanged, static_cast<std::size_t>(kFolderFiles));
        } else {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_NE(boxes[0].find("is no longer the directory in which the files were renamed"), std::string::npos)
                << boxes[0];
            EXPECT_EQ(boxes[1], kDoneText) << "a refused undo counts nothing";
            EXPECT_EQ(state.renamed.size(), static_cast<std::size_t>(kFolderFiles));
        }
    }
}

// A Number run whose new names are the old names of the files before them: an undo killed
// half way leaves pairs whose both names are taken. The undo given again knows from the
// journal of the killed undo which of them were renamed back, and brings every other name
// back without a box; after an undo stopped by SIGTERM it has nothing to say either.
struct InterruptedUndo {
    const char* what;
    int signal;
};

void PrintTo(const InterruptedUndo& undo, std::ostream* out) { *out << undo.what; }

class ShiftedNumbersUndo : public ::testing::TestWithParam<InterruptedUndo> {};

TEST_P(ShiftedNumbersUndo, GivenAgainBringsBackTheRestWithoutABoxPerFile)
{
    constexpr int kShifted = 6000;
    const InterruptedUndo interrupted = GetParam();
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string photos = dir / "photos";
    const std::string folder = private_folder(tmp);
    fill_folder(photos, "photos", kShifted, 2);
    ProgramCall number = exchange_call(tmp, photos, "");
    number.arguments = {"n," + photos + ",*.*,5,4,l,y,1"};  // IMG_00002.jpg -> IMG_00001.jpg ...
    ASSERT_EQ(run_program(number).exit_code, 1);
    ASSERT_EQ(folder_state(photos, "photos").renamed.size(), static_cast<std::size_t>(kShifted));
    ASSERT_TRUE(dir.exists(photos + "/IMG_00001.jpg"));

    RenameWatch watch(photos);
    ChildProcess undo([&](const std::function<void()>&) {
        install_stop_signals();
        UndoOnFolder child_undo(folder);
        child_undo.commands.tell = [](const std::string&) {};
        child_undo.commands.undo_click();
        return 0;
    });
    const auto recount = [&] { return folder_state(photos, "photos").unchanged; };
    ASSERT_GE(watch.wait_for(kShifted / 2, 30000, recount), static_cast<std::size_t>(kShifted / 2));
    undo.kill(interrupted.signal);
    const int status = undo.wait();
    ASSERT_TRUE(interrupted.signal == SIGKILL ? WIFSIGNALED(status) : WIFEXITED(status)) << status;
    const FolderState half = folder_state(photos, "photos");
    ASSERT_GT(half.renamed.size(), 0u) << "the undo ended before it was interrupted";

    const std::vector<std::string> boxes = undo_here(folder);
    ASSERT_EQ(boxes.size(), 1u) << boxes.front();
    EXPECT_EQ(boxes.back().rfind("I'm done !\n" + count_phrase(half.renamed.size()) + " renamed back", 0), 0u)
        << boxes.back();
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty()) << back.renamed.size() << " files still renamed";
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kShifted));
}

INSTANTIATE_TEST_SUITE_P(Interrupted, ShiftedNumbersUndo,
                         ::testing::Values(InterruptedUndo{"Killed", SIGKILL},
                                           InterruptedUndo{"StoppedBySigterm", SIGTERM}),
                         [](const ::testing::TestParamInfo<InterruptedUndo>& info) {
                             return std::string(info.param.what);
                         });

} // namespace
} // namespace nimbrel::test
