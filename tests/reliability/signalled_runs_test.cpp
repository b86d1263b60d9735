// SIGTERM, SIGINT and SIGHUP during a run end it as Stop does: the process exits with 128 +
// the signal's number after one line on stderr, every rename on disk has its pair and no
// pair is without its rename, the temp file is gone, the lock is free, and a fresh undo gives
// every name back. The same signals stop an undo, which can then be given again.
#include "reliability_fixture.h"

#include "platform/run_lock.h"
#include "platform/stop_signals.h"
#include "undo/undo_commands.h"

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 20000;

struct SignalMoment {
    const char* name;
    int signal;
    const char* told;     // its name on stderr
    std::size_t renames;  // seen before the signal
};

void PrintTo(const SignalMoment& moment, std::ostream* out) { *out << moment.name; }

class SignalledRun : public ::testing::TestWithParam<SignalMoment> {};

TEST_P(SignalledRun, EndsAsStopDoesAndTheUndoGivesEveryNameBack)
{
    const SignalMoment moment = GetParam();
    FilledFolder filled(kFiles);
    auto& [dir, tmp, photos, folder] = filled;
    const WorkingFiles files = WorkingFiles::in_folder(folder);

    RenameWatch watch(photos);
    RunningProgram run(exchange_call(tmp, photos, "Hol"));
    const auto recount = [&] { return folder_state(photos, "photos").renamed.size(); };
    ASSERT_GE(watch.wait_for(moment.renames, 30000, recount), moment.renames);
    run.kill(moment.signal);
    const ProgramResult result = run.wait();
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.signal, 0) << "the signal ended the process at once";
    EXPECT_EQ(result.exit_code, 128 + moment.signal);

    const FolderState state = folder_state(photos, "photos");
    ASSERT_LT(state.renamed.size(), static_cast<std::size_t>(kFiles)) << "the run ended before the signal";
    EXPECT_GE(state.renamed.size(), moment.renames);
    EXPECT_EQ(told_lines(result.err),
              std::vector<std::string>{std::string("stopped by ") + moment.told + " after " +
                                       digits_grouped(state.renamed.size()) + " of " + count_phrase(kFiles) +
                                       "; nimbrel --undo gives them back"});

    // Closed as at a normal end: exactly the lines, one pair per rename, nothing more.
    const UndoFile undo = read_undo_file(files.undo_file_path);
    ASSERT_TRUE(undo.exists);
    EXPECT_EQ(undo.zero_tail, 0u);
    EXPECT_EQ(undo.directory, photos);
    const std::set<std::pair<std::string, std::string>> pairs(undo.pairs.begin(), undo.pairs.end());
    const std::set<std::pair<std::string, std::string>> renames(state.renamed.begin(), state.renamed.end());
    EXPECT_EQ(pairs, renames);
    EXPECT_EQ(undo.pairs.size(), state.renamed.size());
    EXPECT_FALSE(dir.exists(files.temp_file_path));
    RunLock lock;
    EXPECT_TRUE(lock.take(files.lock_file_path).ok()) << "the lock is still held";
    lock.release();

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(state.renamed.size())});
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty());
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kFiles));
}

INSTANTIATE_TEST_SUITE_P(
    AtSeveralMoments, SignalledRun,
    ::testing::Values(SignalMoment{"SigtermEarly", SIGTERM, "SIGTERM", 20},
                      SignalMoment{"SigintMiddle", SIGINT, "SIGINT", kFiles / 2},
                      SignalMoment{"SighupLate", SIGHUP, "SIGHUP", kFiles * 17 / 20}),
    [](const ::testing::TestParamInfo<SignalMoment>& info) { return std::string(info.param.name); });

// An undo in a process of its own that listens for the stop signals as the programs do:
// SIGTERM half way ends it with 143 and one line, and the undo given again brings back the rest.
TEST(SignalledUndo, EndsAfterTheFileInHandAndIsGivenAgain)
{
    constexpr int kUndoFiles = 6000;
    FilledFolder filled(kUndoFiles);
    auto& [dir, tmp, photos, folder] = filled;
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);

    RenameWatch watch(photos);
    const std::string told = dir / "told";
    ChildProcess undo([&](const std::function<void()>&) {
        install_stop_signals();
        UndoOnFolder child_undo(folder);
        int code = 0;
        child_undo.commands.tell = [&](const std::string& text) { write_file(told, text); };
        child_undo.commands.end_process = [&](int asked) { code = asked; };
        child_undo.commands.undo_click();
        return child_undo.boxes.shown.empty() ? code : 1;
    });
    const auto recount = [&] { return folder_state(photos, "photos").unchanged; };
    ASSERT_GE(watch.wait_for(kUndoFiles / 2, 30000, recount), static_cast<std::size_t>(kUndoFiles / 2));
    undo.kill(SIGTERM);
    const int status = undo.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "the signal ended the undo at once";
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const FolderState half = folder_state(photos, "photos");
    ASSERT_GT(half.renamed.size(), 0u) << "the undo ended before the signal";
    EXPECT_EQ(read_file(told), "undo stopped by SIGTERM after " + digits_grouped(half.unchanged) + " of " +
                                   count_phrase(kUndoFiles) + "; the rest can be undone again");
    // The undo file holds the pairs not undone, and nothing else.
    EXPECT_EQ(read_undo_file(folder + "rename_undo.tmp").pairs.size(), half.renamed.size());

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(half.renamed.size())});
    EXPECT_EQ(folder_state(photos, "photos").unchanged, static_cast<std::size_t>(kUndoFiles));
}

} // namespace
} // namespace nimbrel::test
