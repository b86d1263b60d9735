// A run killed at any moment leaves every rename it made in the undo file, and at most one
// pair whose rename never happened; the undo in a fresh start gives every name back and
// passes that pair over without a box. An undo killed part way can be given again.
#include "reliability_fixture.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sys/wait.h>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 20000;

// Checks that every renamed file of `state` has its pair in `undo`, and that a pair beyond
// them is only the last one, of a file that still has its old name. The number of pairs
// without a rename.
std::size_t pairs_without_rename(const FolderState& state, const UndoFile& undo)
{
    const std::set<std::pair<std::string, std::string>> logged(undo.pairs.begin(), undo.pairs.end());
    for (const auto& rename : state.renamed)
        EXPECT_TRUE(logged.count(rename)) << "renamed without its pair: " << rename.first << " -> " << rename.second;
    EXPECT_GE(undo.pairs.size(), state.renamed.size());
    const std::size_t extra = undo.pairs.size() - std::min(undo.pairs.size(), state.renamed.size());
    EXPECT_LE(extra, 1u) << "pairs recorded for renames that never happened";
    if (extra == 1) {
        const std::set<std::pair<std::string, std::string>> renamed(state.renamed.begin(), state.renamed.end());
        EXPECT_FALSE(renamed.count(undo.pairs.back())) << "the pair without a rename is not the last one";
    }
    return extra;
}

struct KillMoment {
    const char* name;
    std::size_t renames;  // seen before the kill
};

void PrintTo(const KillMoment& moment, std::ostream* out) { *out << moment.name << " (" << moment.renames << ")"; }

class KilledRun : public ::testing::TestWithParam<KillMoment> {};

TEST_P(KilledRun, EveryRenameHasItsPairAndTheUndoGivesEveryNameBack)
{
    const KillMoment moment = GetParam();
    FilledFolder filled(kFiles);
    auto& [dir, tmp, photos, folder] = filled;

    RenameWatch watch(photos);
    RunningProgram run(exchange_call(tmp, photos, "Hol"));
    const auto recount = [&] { return folder_state(photos, "photos").renamed.size(); };
    ASSERT_GE(watch.wait_for(moment.renames, 30000, recount), moment.renames);
    run.kill(SIGKILL);
    const ProgramResult result = run.wait();
    EXPECT_EQ(result.signal, SIGKILL) << "the run ended before it was killed";
    EXPECT_EQ(result.err, "");

    const FolderState state = folder_state(photos, "photos");
    const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
    ASSERT_TRUE(undo.exists);
    EXPECT_EQ(undo.directory, photos);
    EXPECT_GE(state.renamed.size(), moment.renames);
    EXPECT_LT(state.renamed.size(), static_cast<std::size_t>(kFiles));
    const std::size_t extra = pairs_without_rename(state, undo);
    std::cout << "[ killed ] " << moment.name << ": " << state.renamed.size() << " renamed, " << undo.pairs.size()
              << " pairs, " << undo.zero_tail << " zero bytes after them\n";

    // A fresh start: no error box, the done box counts what was renamed back.
    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(state.renamed.size(), extra)});
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty()) << back.renamed.size() << " files still renamed";
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kFiles));
    EXPECT_FALSE(dir.exists(folder + "rename_undo.tmp"));
}

INSTANTIATE_TEST_SUITE_P(AtSeveralMoments, KilledRun,
                         ::testing::Values(KillMoment{"early", 20}, KillMoment{"middle", kFiles / 2},
                                           KillMoment{"late", kFiles * 17 / 20}),
                         [](const ::testing::TestParamInfo<KillMoment>& info) { return std::string(info.param.name); });

// A Template run that turns every name into the next one's (a cycle of all the files) goes
// through a temporary name; killed half way, its undo file still gives every name back.
TEST(KilledTemplateRun, ACycleKilledHalfWayIsGivenBackByTheUndo)
{
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string photos = dir / "photos";
    const std::string folder = private_folder(tmp);
    fill_folder(photos, "photos", kFiles, 2);  // IMG_00002.jpg ... IMG_20001.jpg
    // The n-th file gets IMG_n, the first the last one's name.
    char last[16];
    std::snprintf(last, sizeof last, "%05d", kFiles + 1);
    ProgramCall call = exchange_call(tmp, photos, "unused");
    call.arguments = {"t," + photos + ",*.*,IMG_{n:5|s/^00001$/" + std::string(last) + "/}.jpg"};

    RenameWatch watch(photos);
    RunningProgram run(call);
    const auto recount = [&] { return folder_state(photos, "photos").renamed.size(); };
    ASSERT_GE(watch.wait_for(kFiles / 2, 30000, recount), static_cast<std::size_t>(kFiles / 2));
    run.kill(SIGKILL);
    const ProgramResult result = run.wait();
    EXPECT_EQ(result.signal, SIGKILL) << "the run ended before it was killed";

    const FolderState state = folder_state(photos, "photos");
    const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
    ASSERT_TRUE(undo.exists);
    ASSERT_FALSE(undo.pairs.empty());
    EXPECT_EQ(undo.pairs.front().first, "IMG_00002.jpg");  // the cycle's first file steps aside
    EXPECT_LT(state.renamed.size(), static_cast<std::size_t>(kFiles));
    const std::size_t extra = pairs_without_rename(state, undo);

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(state.renamed.size(), extra)});
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty()) << back.renamed.size() << " files still renamed";
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kFiles));
    EXPECT_TRUE(back.foreign.empty());
}

TEST(KilledUndo, IsGivenAgainAndGivesEveryNameBackWithoutABoxPerFile)
{
    constexpr int kUndoFiles = 6000;
    FilledFolder filled(kUndoFiles);
    auto& [dir, tmp, photos, folder] = filled;
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    ASSERT_EQ(folder_state(photos, "photos").renamed.size(), static_cast<std::size_t>(kUndoFiles));

    // The undo in a process of its own, killed when half the names are back.
    RenameWatch watch(photos);
    ChildProcess undo([&](const std::function<void()>&) { return static_cast<int>(undo_here(folder).size()); });
    const auto recount = [&] { return folder_state(photos, "photos").unchanged; };
    ASSERT_GE(watch.wait_for(kUndoFiles / 2, 30000, recount), static_cast<std::size_t>(kUndoFiles / 2));
    undo.kill(SIGKILL);
    const int status = undo.wait();
    EXPECT_TRUE(WIFSIGNALED(status)) << "the undo ended before it was killed";
    const FolderState half = folder_state(photos, "photos");
    ASSERT_GT(half.renamed.size(), 0u);
    ASSERT_GT(half.unchanged, 0u);
    std::cout << "[ killed ] undo: " << half.unchanged << " back, " << half.renamed.size() << " still renamed\n";

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(half.renamed.size(), half.unchanged)});
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty());
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kUndoFiles));
    EXPECT_FALSE(dir.exists(folder + "rename_undo.tmp"));
}

} // namespace
} // namespace nimbrel::test
