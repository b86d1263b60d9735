// The undo given again after one that was killed, at any rename or deletion of its own, once
// or twice in a row, knows for every pair whether it is still to do: every file ends under its
// own first name, also where one pair's new name is another pair's old name (a swap, the
// cycles of a renumbering), on a volume that keeps inode numbers and on FAT through FUSE,
// whose numbers do not last. An undo that could not rename some files back keeps their pairs,
// says so, and the undo given again does the rest.
#include "fuse_volume.h"
#include "reliability_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nimbrel::test {
namespace {

// Files whose new names are each other's old names: a swap of two, or 1.jpg ... N.jpg
// numbered by {n} in byte order (1.jpg keeps its name, 10.jpg becomes 2.jpg, 100.jpg 3.jpg...:
// cycles of every length).
struct Crossing {
    const char* what;
    int files;
    const char* template_text;
};

const Crossing kSwap{"Swap", 2, "{name|s/^1$/X/|s/^2$/1/|s/^X$/2/}.jpg"};
const Crossing kCycles{"Cycles", 300, "{n}.jpg"};

std::vector<std::string> crossing_names(const Crossing& crossing)
{
    std::vector<std::string> names;
    for (int i = 1; i <= crossing.files; ++i)
        names.push_back(std::to_string(i) + ".jpg");
    return names;
}

bool path_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

ProgramCall with_arguments(ProgramCall call, std::vector<std::string> arguments)
{
    call.arguments = std::move(arguments);
    return call;
}

// A folder "photos" of the crossing's files, renamed by its template; the undo's call.
struct Crossed {
    Crossed(const Crossing& crossing, const std::string& photos_path = {})
        : photos(photos_path.empty() ? dir / "photos" : photos_path), folder(private_folder(tmp))
    {
        fill_named(photos, "photos", crossing_names(crossing));
        const ProgramCall run =
            with_arguments(exchange_call(tmp, photos, ""), {"t," + photos + ",*.*," + crossing.template_text});
        const ProgramResult result = run_program(run);
        EXPECT_EQ(result.exit_code, 1) << result.err;
        const FolderState state = folder_state(photos, "photos");
        EXPECT_EQ(state.renamed.size() + state.unchanged, static_cast<std::size_t>(crossing.files));
        EXPECT_GT(state.renamed.size(), 0u);
        undo = with_arguments(run, {"--undo"});
    }
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string photos;
    const std::string folder;
    ProgramCall undo;
};

// Every file of the folder has its first name, its own bytes under it.
void expect_every_name_back(const std::string& photos, int files)
{
    const FolderState state = folder_state(photos, "photos");
    EXPECT_TRUE(state.renamed.empty()) << state.renamed.size() << " files under another name, the first "
                                       << state.renamed.front().first << " as " << state.renamed.front().second;
    EXPECT_TRUE(state.foreign.empty()) << state.foreign.size() << " foreign names, the first " << state.foreign.front();
    EXPECT_EQ(state.unchanged, static_cast<std::size_t>(files));
}

// The undo given until it ends by itself: each run after the first may find nothing left
// (it was killed after the undo file was deleted) and says so; none fails a pair.
void undo_to_the_end(const Crossed& crossed)
{
    const ProgramResult again = run_program(crossed.undo);
    ASSERT_TRUE(again.finished);
    if (again.exit_code != 0) {
        EXPECT_NE(again.err.find("Nothing to undo !"), std::string::npos) << again.err;
    }
    EXPECT_EQ(again.err.find("Cannot rename"), std::string::npos) << again.err;
    EXPECT_FALSE(path_exists(crossed.folder + "rename_undo.tmp"));
    EXPECT_FALSE(path_exists(crossed.folder + "rename_undo.journal"));
}

struct KilledUndoCase {
    Crossing crossing;
    const char* syscall;
};

void PrintTo(const KilledUndoCase& c, std::ostream* out) { *out << c.crossing.what << " at " << c.syscall; }

class KilledUndoAtEachCall : public ::testing::TestWithParam<KilledUndoCase> {};

// Killed at each call in turn, until an undo is no longer killed; then given again.
TEST_P(KilledUndoAtEachCall, GivenAgainPutsEveryFileUnderItsOwnName)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    const KilledUndoCase c = GetParam();
    int kills = 0;
    for (int when = 1; when < 1000; ++when) {
        SCOPED_TRACE("killed at " + std::string(c.syscall) + " " + std::to_string(when));
        Crossed crossed(c.crossing);
        const ProgramResult killed = run_program(killed_at(crossed.undo, c.syscall, when));
        ASSERT_TRUE(killed.finished);
        if (killed.signal != SIGKILL) {
            EXPECT_EQ(killed.exit_code, 0) << killed.err;
            expect_every_name_back(crossed.photos, c.crossing.files);
            break;
        }
        ++kills;
        undo_to_the_end(crossed);
        expect_every_name_back(crossed.photos, c.crossing.files);
        if (HasFailure())
            break;
    }
    EXPECT_GT(kills, 0);
    std::cout << "[ killed ] " << c.crossing.what << ": at " << kills << " calls of " << c.syscall << "\n";
}

INSTANTIATE_TEST_SUITE_P(Crossings, KilledUndoAtEachCall,
                         ::testing::Values(KilledUndoCase{kSwap, "renameat2"}, KilledUndoCase{kSwap, "unlink"},
                                           KilledUndoCase{kCycles, "renameat2"}, KilledUndoCase{kCycles, "unlink"}),
                         [](const ::testing::TestParamInfo<KilledUndoCase>& info) {
                             return std::string(info.param.crossing.what) + "At" +
                                    (std::string(info.param.syscall) == "unlink" ? "Unlink" : "Rename");
                         });

// Two kills in a row: the undo given again is killed too, at its own renames.
TEST(KilledUndoTwice, TheThirdUndoPutsEveryFileUnderItsOwnName)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    struct Kills {
        Crossing crossing;
        std::vector<int> first, second;
    };
    for (const Kills& kills : {Kills{kSwap, {1, 2, 3}, {1, 2, 3}},
                               Kills{kCycles, {1, 37, 150, 290}, {1, 2, 60, 200}}}) {
        for (const int first : kills.first) {
            for (const int second : kills.second) {
                SCOPED_TRACE(std::string(kills.crossing.what) + ": killed at rename " + std::to_string(first) +
                             ", then at rename " + std::to_string(second));
                Crossed crossed(kills.crossing);
                const ProgramResult once = run_program(killed_at(crossed.undo, "renameat2", first));
                ASSERT_EQ(once.signal, SIGKILL) << once.err;
                const ProgramResult twice = run_program(killed_at(crossed.undo, "renameat2", second));
                ASSERT_TRUE(twice.finished);
                undo_to_the_end(crossed);
                expect_every_name_back(crossed.photos, kills.crossing.files);
                if (HasFailure())
                    return;
            }
        }
    }
}

// The window's undo (in a process of its own, killed by the test when a third of the files
// are back, then when two thirds are) and given again there.
TEST(KilledWindowUndo, GivenAgainPutsEveryFileUnderItsOwnName)
{
    const Crossing crossing{"Cycles", 6000, "{n}.jpg"};
    Crossed crossed(crossing);
    for (int round = 0; round < 2; ++round) {
        const std::size_t before = folder_state(crossed.photos, "photos").unchanged;
        RenameWatch watch(crossed.photos);
        ChildProcess undo([&](const std::function<void()>&) {
            return static_cast<int>(undo_here(crossed.folder).size());
        });
        const auto recount = [&] { return folder_state(crossed.photos, "photos").unchanged - before; };
        ASSERT_GE(watch.wait_for(2000, 30000, recount), 2000u);
        undo.kill(SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(undo.wait())) << "the undo ended before it was killed";
    }
    const std::vector<std::string> boxes = undo_here(crossed.folder);
    ASSERT_EQ(boxes.size(), 1u) << boxes.front() << "\n" << boxes.back();
    EXPECT_EQ(boxes[0].rfind(std::string(kDoneText) + "\n", 0), 0u) << boxes[0];
    expect_every_name_back(crossed.photos, crossing.files);
    EXPECT_FALSE(path_exists(crossed.folder + "rename_undo.tmp"));
}

// FAT through FUSE gives files inode numbers as it looks them up: no identity is recorded
// there, and the undo's journal alone says which pairs the killed undo renamed back. The
// volume renames with renameat once it has learned that renameat2's flag is refused.
TEST(KilledUndoOnFat, GivenAgainPutsEveryFileUnderItsOwnName)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    const Crossing crossing{"Cycles", 40, "{n}.jpg"};
    int kills = 0;
    for (int when = 1; when < 200; when += 3) {
        SCOPED_TRACE("killed at renameat " + std::to_string(when));
        FuseVolume volume(VolumeKind::Fat);
        if (!volume.unavailable().empty())
            GTEST_SKIP() << volume.unavailable();
        ASSERT_TRUE(volume.mounted()) << volume.failure();
        Crossed crossed(crossing, volume / "photos");
        EXPECT_FALSE(path_exists(crossed.folder + "rename_undo.ids")) << "identities on a volume that loses them";
        const ProgramResult killed = run_program(killed_at(crossed.undo, "renameat", when));
        ASSERT_TRUE(killed.finished);
        if (killed.signal != SIGKILL) {
            expect_every_name_back(crossed.photos, crossing.files);
            break;
        }
        ++kills;
        undo_to_the_end(crossed);
        expect_every_name_back(crossed.photos, crossing.files);
        if (HasFailure())
            break;
    }
    EXPECT_GT(kills, 0);
}

// 200 files renamed; 150 of their old names taken by new files. The undo renames 50 back,
// keeps the 150 pairs and says so; once the new files are moved away, the undo given again
// brings the 150 back.
TEST(UndoWithFailures, KeepsThePairsItDidNotDoForTheNextUndo)
{
    FilledFolder filled(200);
    auto& [dir, tmp, photos, folder] = filled;
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    const std::string blockers = dir.make_dir("blockers");
    fill_folder(photos, "others", 150);  // IMG_00001.jpg ... IMG_00150.jpg

    const std::vector<std::string> boxes = undo_here(folder);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].rfind("Cannot rename Hol_", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[1].find("...and 148 more pairs whose old name was taken"), std::string::npos) << boxes[1];
    EXPECT_EQ(boxes[2], std::string(kDoneText) +
                            "\n50 files renamed back, 150 failed; the undo file keeps the 150 pairs not undone, "
                            "the undo given again does the rest");
    const UndoFile kept = read_undo_file(folder + "rename_undo.tmp");
    ASSERT_TRUE(kept.exists);
    EXPECT_EQ(kept.directory, photos);
    ASSERT_EQ(kept.pairs.size(), 150u);
    for (const auto& [old_name, new_name] : kept.pairs)
        EXPECT_LE(old_name, "IMG_00150.jpg") << "kept a pair that was undone: " << new_name;
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), 150u);

    // From a terminal: the same line on stderr, and exit code 1 while pairs fail.
    ProgramCall undo = exchange_call(tmp, photos, "");
    undo.arguments = {"--undo"};
    const ProgramResult refused = run_program(undo);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("nimbrel: 0 files renamed back, 150 failed; the undo file keeps the 150 pairs not "
                               "undone, the undo given again does the rest\n"),
              std::string::npos)
        << refused.err;

    for (int i = 1; i <= 150; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        ASSERT_EQ(rename((photos + "/" + name).c_str(), (blockers + "/" + name).c_str()), 0);
    }
    const ProgramResult done = run_program(undo);
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(done.err, "nimbrel: I'm done !\nnimbrel: 150 files renamed back\n");
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty());
    EXPECT_EQ(back.unchanged, 200u);
    EXPECT_FALSE(dir.exists(folder + "rename_undo.tmp"));
    EXPECT_EQ(folder_state(blockers, "others").unchanged, 150u);
}

} // namespace
} // namespace nimbrel::test
