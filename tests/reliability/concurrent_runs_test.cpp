// Two rename processes at once share the private folder: each waits for the other's lock,
// so that every file is renamed by its own run only and the undo file holds exactly the
// later run's pairs; an interactive Go, undo or conversion refuses while another process
// renames and changes nothing.
#include "reliability_fixture.h"

#include "engine/rename_engine.h"
#include "engine/session.h"

#include <algorithm>
#include <set>
#include <unistd.h>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 3000;

std::string waiting_line(pid_t holder)
{
    return "waiting for the rename process of process " + std::to_string(holder) + " to end";
}

TEST(ConcurrentRuns, EachRunRenamesOnlyItsOwnFilesAndTheUndoFileHoldsTheLaterRun)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestDir dir;
        const std::string tmp = dir.make_dir("tmp");
        // Two folders whose names overlap by half: a run reading the other's list of names
        // would miss its own files or meet names it does not have.
        const std::string one = dir / "one";
        const std::string two = dir / "two";
        fill_folder(one, "one", kFiles, 1);
        fill_folder(two, "two", kFiles, kFiles / 2 + 1);

        RunningProgram first(exchange_call(tmp, one, "One"));
        RunningProgram second(exchange_call(tmp, two, "Two"));
        const ProgramResult first_result = first.wait();
        const ProgramResult second_result = second.wait();
        ASSERT_TRUE(first_result.finished && second_result.finished) << "a run hangs";
        EXPECT_EQ(first_result.exit_code, 1) << first_result.err;
        EXPECT_EQ(second_result.exit_code, 1) << second_result.err;

        struct Run {
            std::string folder, label, with;
            const ProgramResult& result;
            pid_t other;
        };
        const Run runs[] = {{one, "one", "One", first_result, second.pid()},
                            {two, "two", "Two", second_result, first.pid()}};
        int waited = 0;
        const Run* later = nullptr;
        for (const Run& run : runs) {
            SCOPED_TRACE(run.label);
            // Nothing on stderr but, for the run that had to wait, once whom it waits for.
            const std::vector<std::string> told = told_lines(run.result.err);
            if (!told.empty()) {
                EXPECT_EQ(told, std::vector<std::string>{waiting_line(run.other)});
                ++waited;
                later = &run;
            }
            const FolderState state = folder_state(run.folder, run.label);
            EXPECT_TRUE(state.foreign.empty()) << state.foreign.front();
            EXPECT_EQ(state.unchanged, 0u);
            ASSERT_EQ(state.renamed.size(), static_cast<std::size_t>(kFiles));
            for (const auto& [old_name, new_name] : state.renamed)
                ASSERT_EQ(new_name, run.with + old_name.substr(3)) << old_name;
        }
        EXPECT_LE(waited, 1);

        const std::string folder = private_folder(tmp);
        const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
        ASSERT_TRUE(undo.exists);
        EXPECT_EQ(undo.zero_tail, 0u);
        const Run& logged = undo.directory == one ? runs[0] : runs[1];
        EXPECT_EQ(undo.directory, logged.folder);
        if (later) {
            EXPECT_EQ(later, &logged) << "the undo file is not the one of the run that waited";
        }
        Pairs pairs = undo.pairs;
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, folder_state(logged.folder, logged.label).renamed);
        EXPECT_FALSE(dir.exists(folder + "rename.tmp"));
    }
}

TEST(ConcurrentRuns, AnAutomatedRunWaitsForTheHolderAndSaysSoOnce)
{
    FilledFolder filled(200, true);
    auto& [dir, tmp, photos, folder] = filled;
    LockHolder holder(folder);
    ASSERT_TRUE(holder.holding());

    RunningProgram run(exchange_call(tmp, photos, "Hol"));
    // The run waits as long as the lock is held: nothing renamed meanwhile.
    usleep(600 * 1000);
    EXPECT_EQ(folder_state(photos, "photos").unchanged, 200u);
    EXPECT_FALSE(dir.exists(folder + "rename_undo.tmp"));
    holder.end();

    const ProgramResult result = run.wait();
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(told_lines(result.err), std::vector<std::string>{waiting_line(holder.pid())});
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), 200u);
    EXPECT_EQ(read_undo_file(folder + "rename_undo.tmp").pairs.size(), 200u);
}

// The window's commands while another process holds the lock: one box naming it, and the
// previous run's undo file, its copy of the descriptions and every file as they were.
TEST(ConcurrentRuns, InteractiveCommandsRefuseWhileAnotherProcessRenames)
{
    FilledFolder filled(20, true);
    auto& [dir, tmp, photos, folder] = filled;
    const WorkingFiles files = WorkingFiles::in_folder(folder);
    // A previous run's undo file and description copy, and a description file.
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    fill_folder(photos, "photos", 20, 101);
    write_file(files.acdc_undo_file_path, "IMG_00001.jpg first\r\n");
    write_file(photos + "/descript.ion", "Hol_00001.jpg first\r\n");
    const std::string undo_bytes = read_file(files.undo_file_path);
    const std::string record_bytes = read_file(files.directory_record_path);
    const FolderState before = folder_state(photos, "photos");

    LockHolder holder(folder);
    ASSERT_TRUE(holder.holding());
    const std::string refused = "Another rename process is running !\nProcess " + std::to_string(holder.pid()) +
                                " is renaming files; try again when it has ended. Nothing was changed.";

    struct Command {
        const char* what;
        std::function<std::vector<std::string>()> give;
    };
    const std::vector<Command> commands = {
        {"Go",
         [&] {
             FakeControls controls;
             value_of(controls.texts, control::search_pattern) = "*.*";
             value_of(controls.texts, control::exchange_text) = "IMG";
             value_of(controls.texts, control::exchange_with) = "New";
             ScriptedMessageBoxes boxes;
             Session session;  // interactive: no automation letter
             session.end_process = [](int code) { ADD_FAILURE() << "the window's Go ended the process: " << code; };
             RenameEngine engine(controls, boxes, session, files);
             dir.enter("photos");
             engine.go(Operation::Exchange);
             return boxes.texts();
         }},
        {"undo", [&] { return undo_here(folder); }},
        {"conversion", [&] { return convert_here(folder, photos); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        EXPECT_EQ(command.give(), std::vector<std::string>{refused});
        EXPECT_EQ(read_file(files.undo_file_path), undo_bytes);
        EXPECT_EQ(read_file(files.directory_record_path), record_bytes);
        EXPECT_EQ(read_file(files.acdc_undo_file_path), "IMG_00001.jpg first\r\n");
        EXPECT_EQ(read_file(photos + "/descript.ion"), "Hol_00001.jpg first\r\n");
        EXPECT_FALSE(dir.exists(files.temp_file_path));
        const FolderState after = folder_state(photos, "photos");
        EXPECT_EQ(after.renamed, before.renamed);
        EXPECT_EQ(after.unchanged, before.unchanged);
    }
}

} // namespace
} // namespace nimbrel::test
