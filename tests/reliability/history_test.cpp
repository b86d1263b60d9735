// The history of rename processes with the real program: --undo given again walks back
// through processes in several folders, also after the temporary folder was emptied, with the
// entries linked to the working files or (the state folder on another volume) copied; the
// history keeps the last 20; a process killed while it writes its entry leaves whole
// entries only; the undo of the working files and the history's never undo one process twice.
#include "reliability_fixture.h"

#include "engine/history.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

namespace fs = std::filesystem;

ProgramCall with_arguments(ProgramCall call, std::vector<std::string> arguments)
{
    call.arguments = std::move(arguments);
    return call;
}

// A run's TMPDIR with its own state folder (see without_display), and folders of files
// renamed there one process each.
struct Histories {
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string state = tmp + "-state";
    const std::string history = state + "/nimbrel/history";

    // A folder of `files` files "IMG_…", renamed to "H_…" by a process of its own.
    std::string renamed_folder(const std::string& name, int files = 3) const
    {
        const std::string folder = dir / name;
        fill_folder(folder, name, files);
        const ProgramResult run = run_program(exchange_call(tmp, folder, "H_"));
        EXPECT_EQ(run.exit_code, 1) << run.err;
        EXPECT_EQ(folder_state(folder, name).renamed.size(), static_cast<std::size_t>(files)) << name;
        return folder;
    }
    ProgramResult nimbrel(std::vector<std::string> arguments) const
    {
        return run_program(with_arguments(exchange_call(tmp, dir.path(), ""), std::move(arguments)));
    }
    // The private temporary folder emptied, as a reboot empties it.
    void empty_temporary_folder() const
    {
        std::error_code error;
        fs::remove_all(private_folder(tmp), error);
        ASSERT_FALSE(error) << error.message();
    }
    // The folder of each line --history lists, newest first (a line ends with its folder).
    std::vector<std::string> listed_folders() const
    {
        const ProgramResult listed = nimbrel({"--history"});
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        std::vector<std::string> folders;
        for (const std::string& line : lines_of(listed.out)) {
            const std::size_t at = line.rfind("  ");
            EXPECT_NE(at, std::string::npos) << line;
            folders.push_back(line.substr(at + 2));
        }
        return folders;
    }
    // What lies in the history's folder besides its entries' numbered folders and the lock.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(history)) {
            const std::string name = item.path().filename().string();
            if (name != "lock" && name.find_first_not_of("0123456789") != std::string::npos)
                found.push_back(name);
        }
        return found;
    }
};

bool all_back(const std::string& folder, const std::string& label)
{
    const FolderState state = folder_state(folder, label);
    return state.renamed.empty() && state.foreign.empty();
}

// Three processes in three folders, undone newest first by --undo given three times, with
// the working files in place or the temporary folder emptied before each; a fourth says once
// that there is nothing to undo.
TEST(History, UndoGivenAgainWalksBackNewestFirst)
{
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "temporary folder emptied" : "working files in place");
        Histories h;
        const std::vector<std::string> names = {"a", "b", "c"};
        std::vector<std::string> folders;
        for (const std::string& name : names)
            folders.push_back(h.renamed_folder(name));
        EXPECT_EQ(h.listed_folders(), (std::vector<std::string>{folders[2], folders[1], folders[0]}));

        for (int undone = 2; undone >= 0; --undone) {
            if (emptied)
                h.empty_temporary_folder();
            const ProgramResult undo = h.nimbrel({"--undo"});
            EXPECT_EQ(undo.exit_code, 0) << undo.err;
            EXPECT_EQ(undo.err, "nimbrel: I'm done !\nnimbrel: 3 files renamed back\n");
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(all_back(folders[i], names[i]), i >= undone) << names[i] << " after undo " << 3 - undone;
            EXPECT_EQ(h.listed_folders(), std::vector<std::string>(folders.rbegin() + (3 - undone), folders.rend()));
        }
        const ProgramResult none = h.nimbrel({"--undo"});
        EXPECT_EQ(none.exit_code, 1);
        EXPECT_EQ(none.err.find("Nothing to undo !"), none.err.rfind("Nothing to undo !")) << none.err;
        EXPECT_NE(none.err.find("Nothing to undo !"), std::string::npos) << none.err;
        const ProgramResult listed = h.nimbrel({"--history"});
        EXPECT_EQ(listed.exit_code, 0);
        EXPECT_EQ(listed.out, "");
        EXPECT_EQ(listed.err, "nimbrel: the history holds no rename process to undo\n");
        EXPECT_TRUE(h.leftovers().empty());
    }
}

// Where the state folder is on another volume than the temporary folder (here a tmpfs, where
// no second link to a working file can be made), each entry holds copies: the working files
// changed by the next processes and then gone leave every entry its own process, undone whole.
TEST(History, EntriesOnAnotherVolumeAreCopies)
{
    Histories h;
    TestMount volume;
    if (!volume.tmpfs(h.state, 4 << 20))
        GTEST_SKIP() << volume.error();
    const std::vector<std::string> names = {"a", "b", "c"};
    std::vector<std::string> folders;
    for (const std::string& name : names)
        folders.push_back(h.renamed_folder(name));
    EXPECT_EQ(h.listed_folders(), (std::vector<std::string>{folders[2], folders[1], folders[0]}));
    h.empty_temporary_folder();
    for (int undone = 2; undone >= 0; --undone) {
        const ProgramResult undo = h.nimbrel({"--undo"});
        EXPECT_EQ(undo.exit_code, 0) << undo.err;
        EXPECT_EQ(undo.err, "nimbrel: I'm done !\nnimbrel: 3 files renamed back\n");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(all_back(folders[i], names[i]), i >= undone) << names[i] << " after undo " << 3 - undone;
    }
    EXPECT_TRUE(h.leftovers().empty());
}

// --undo --dry-run lists what the next undo would do: the newest entry's renames once the
// working files are gone, and changes nothing.
TEST(History, DryUndoListsTheNextUndo)
{
    Histories h;
    const std::string a = h.renamed_folder("a", 2);
    const std::string b = h.renamed_folder("b", 2);
    ASSERT_EQ(h.nimbrel({"--undo"}).exit_code, 0);
    h.empty_temporary_folder();
    const ProgramResult dry = h.nimbrel({"--undo", "--dry-run"});
    EXPECT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_EQ(dry.out, "H__00002.jpg -> IMG_00002.jpg\nH__00001.jpg -> IMG_00001.jpg\n");
    EXPECT_EQ(dry.err, "nimbrel: 2 to rename back in " + a + "\n");
    EXPECT_FALSE(all_back(a, "a"));
    EXPECT_TRUE(all_back(b, "b"));
}

// The 21st process drops the oldest; the listing and the folder hold the newest 20.
TEST(History, KeepsTheLastTwenty)
{
    Histories h;
    std::vector<std::string> folders;
    for (int i = 1; i <= 21; ++i)
        folders.push_back(h.renamed_folder("p" + std::to_string(i), 1));
    const std::vector<std::string> newest_first(folders.rbegin(), folders.rbegin() + 20);
    EXPECT_EQ(h.listed_folders(), newest_first);
    std::size_t entries = 0;
    for (const auto& item : fs::directory_iterator(h.history))
        entries += item.is_directory();
    EXPECT_EQ(entries, 20u);
    EXPECT_TRUE(h.leftovers().empty());
}

// The undo as the window gives it, in this process, on the run's working files and history:
// the boxes it showed. The current directory is kept.
std::vector<std::string> undo_in_window(const Histories& h, UndoSource source)
{
    const fs::path before = fs::current_path();
    UndoOnFolder undo(private_folder(h.tmp));
    const History history(h.history + "/");
    undo.commands.history = &history;
    undo.commands.undo_from(source);
    fs::current_path(before);
    return undo.boxes.texts();
}

// "Undo last rename process" (the working files) and the history's undo of the same process
// agree: the one given first takes the other's way back with it, so the next undo, by either,
// goes to the process before. A file of the process undone that is given its new name again
// by hand (the same file: its identity matches the pair) shows an undo given twice.
TEST(History, TheTwoUndosNeverUndoOneProcessTwice)
{
    for (const bool window_first : {true, false}) {
        SCOPED_TRACE(window_first ? "Undo last rename process, then the history" : "the history, then Undo last rename process");
        Histories h;
        const std::string a = h.renamed_folder("a", 2);
        const std::string b = h.renamed_folder("b", 2);
        const std::vector<std::string> first =
            undo_in_window(h, window_first ? UndoSource::LastProcess : UndoSource::NewestEntry);
        EXPECT_EQ(first, (std::vector<std::string>{undo_done_box(2)}));
        ASSERT_TRUE(all_back(b, "b"));
        EXPECT_EQ(h.listed_folders(), (std::vector<std::string>{a}));
        fs::rename(b + "/IMG_00001.jpg", b + "/H__00001.jpg");

        if (window_first) {
            const ProgramResult undo = h.nimbrel({"--undo"});
            EXPECT_EQ(undo.exit_code, 0) << undo.err;
        } else {
            EXPECT_EQ(undo_in_window(h, UndoSource::LastProcess), (std::vector<std::string>{"Cannot open undofile !", kDoneText}));
            EXPECT_FALSE(all_back(a, "a"));
            EXPECT_EQ(undo_in_window(h, UndoSource::NewestEntry), (std::vector<std::string>{undo_done_box(2)}));
        }
        EXPECT_TRUE(all_back(a, "a"));
        EXPECT_TRUE(fs::exists(b + "/H__00001.jpg")) << "b undone twice";
        EXPECT_TRUE(h.listed_folders().empty());
    }
}

// An entry whose files changed since is undone as far as it can be, with the reasons; the
// pairs not undone stay in the entry, the listing says how many, and the undo given again,
// once the way is free, does the rest, also with the temporary folder emptied in between.
TEST(History, AnEntryUndoneInPartKeepsTheRest)
{
    Histories h;
    const std::string a = h.renamed_folder("a", 3);
    h.empty_temporary_folder();
    fill_named(a, "blocker", {"IMG_00002.jpg"});
    const ProgramResult undo = h.nimbrel({"--undo"});
    EXPECT_EQ(undo.exit_code, 1);
    EXPECT_NE(undo.err.find("nimbrel: Cannot rename H__00002.jpg to IMG_00002.jpg"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("2 files renamed back, 1 failed; the undo file keeps the pair not undone"),
              std::string::npos)
        << undo.err;
    const ProgramResult listed = h.nimbrel({"--history"});
    EXPECT_NE(listed.out.find("  Exchange Characters  3 files, 1 not undone  " + a + "\n"), std::string::npos)
        << listed.out;

    fs::remove(a + "/IMG_00002.jpg");
    h.empty_temporary_folder();
    const ProgramResult again = h.nimbrel({"--undo"});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err, "nimbrel: I'm done !\nnimbrel: 1 file renamed back\n");
    EXPECT_TRUE(all_back(a, "a"));
    EXPECT_TRUE(h.listed_folders().empty());
}

// A process killed (SIGKILL) at any call that writes its history entry or drops the oldest
// leaves a history that lists whole entries only: the 20 before it, or the newest 20 with its
// own, which then undoes it whole. The next process clears what the killed one left.
TEST(History, AProcessKilledWhileItKeepsItsEntryLeavesWholeEntries)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    Histories full;
    std::vector<std::string> before;  // newest first
    for (int i = 1; i <= 20; ++i)
        before.insert(before.begin(), full.renamed_folder("p" + std::to_string(i), 1));
    for (const char* syscall : {"mkdir", "link", "fsync", "rename", "unlinkat", "rmdir"}) {
        for (int when = 1;; ++when) {
            SCOPED_TRACE(std::string(syscall) + " #" + std::to_string(when));
            Histories h;
            fs::copy(full.state, h.state, fs::copy_options::recursive);
            const std::string fresh = h.dir / "fresh";
            fill_folder(fresh, "fresh", 2);
            const ProgramResult killed = run_program(killed_at(exchange_call(h.tmp, fresh, "H_"), syscall, when));
            if (killed.signal != SIGKILL) {
                // It ran to its end: every such call has been a place of a kill.
                EXPECT_EQ(killed.exit_code, 1) << killed.err;
                EXPECT_GT(when, 1);
                break;
            }
            const std::vector<std::string> listed = h.listed_folders();
            std::vector<std::string> with_fresh(before.begin(), before.end() - 1);
            with_fresh.insert(with_fresh.begin(), fresh);
            ASSERT_TRUE(listed == before || listed == with_fresh) << listed.size() << " listed, first " << listed.front();
            if (listed == with_fresh) {
                h.empty_temporary_folder();
                const ProgramResult undo = h.nimbrel({"--undo"});
                EXPECT_EQ(undo.exit_code, 0) << undo.err;
                EXPECT_TRUE(all_back(fresh, "fresh"));
            }
            h.renamed_folder("after", 1);
            EXPECT_TRUE(h.leftovers().empty());
        }
    }
}

} // namespace
} // namespace nimbrel::test
