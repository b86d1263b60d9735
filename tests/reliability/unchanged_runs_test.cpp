// A run that reaches its renames but changes no name (the same run given twice, every new
// name taken) keeps the last run's undo file, its directory record and its copy of the
// descriptions byte for byte, and `nimbrel --undo` gives the last run's names back; one name
// changed, and the run's own undo file takes their place as ever. Without a last run the
// run's own undo file stays as it always did. A run killed at any of its renames or
// deletions of working files leaves either way back whole.
#include "reliability_fixture.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 300;
const char* const kCopy = "IMG_00001.jpg first\r\n";

// The undo files of a private folder as they lie, and that nothing is aside of them.
struct WayBack {
    std::string undo, record, copy;

    static WayBack of(const WorkingFiles& files)
    {
        const auto bytes = [](const std::string& path) {
            return access(path.c_str(), F_OK) == 0 ? read_file(path) : std::string("(missing)");
        };
        return {bytes(files.undo_file_path), bytes(files.directory_record_path), bytes(files.acdc_undo_file_path)};
    }
    bool operator==(const WayBack& other) const
    {
        return undo == other.undo && record == other.record && copy == other.copy;
    }
};

void PrintTo(const WayBack& way_back, std::ostream* out)
{
    *out << "undo file of " << way_back.undo.size() << " bytes, record \"" << way_back.record << "\", copy \""
         << way_back.copy << "\"";
}

void expect_nothing_aside(const TestDir& dir, const WorkingFiles& files)
{
    for (const std::string* path : {&files.undo_file_path, &files.directory_record_path, &files.acdc_undo_file_path})
        EXPECT_FALSE(dir.exists(WorkingFiles::set_aside_path(*path))) << *path;
}

// `nimbrel --undo` with the private folder of `call`.
ProgramResult undo_program(ProgramCall call)
{
    call.arguments = {"--undo"};
    return run_program(call);
}

ProgramCall with_arguments(ProgramCall call, const std::string& arguments)
{
    call.arguments = {arguments};
    return call;
}

// The first run renamed every IMG_ file to Hol_; the second changes none of them.
struct SecondRun {
    const char* what;
    const char* search;
    const char* with;
    bool names_taken;  // others' files have taken the first names back
};

void PrintTo(const SecondRun& run, std::ostream* out) { *out << run.what; }

const SecondRun kSameRunAgain{"SameRunAgain", "IMG", "Hol", false};
const SecondRun kEveryNameTaken{"EveryNewNameTaken", "Hol", "IMG", true};

class RunThatChangesNoName : public ::testing::TestWithParam<SecondRun> {};

TEST_P(RunThatChangesNoName, KeepsTheLastRunsWayBackAndTheUndoGivesItsNamesBack)
{
    const SecondRun second = GetParam();
    FilledFolder filled(kFiles);
    auto& [dir, tmp, photos, folder] = filled;
    const WorkingFiles files = WorkingFiles::in_folder(folder);
    const ProgramCall first = exchange_call(tmp, photos, "Hol");
    ASSERT_EQ(run_program(first).exit_code, 1);
    write_file(files.acdc_undo_file_path, kCopy);
    const WayBack last = WayBack::of(files);
    if (second.names_taken)
        fill_folder(photos, "others", kFiles);

    const ProgramResult result = run_program(exchange_call(tmp, photos, second.with, second.search));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(WayBack::of(files), last);
    expect_nothing_aside(dir, files);

    for (const std::string& name : folder_state(photos, "photos").foreign)
        ASSERT_EQ(std::remove((photos + "/" + name).c_str()), 0) << name;
    const ProgramResult undone = undo_program(first);
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty()) << back.renamed.size() << " files still renamed";
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kFiles));
    EXPECT_EQ(read_file(photos + "/descript.ion"), kCopy) << "the copy is put back by the undo";
    EXPECT_FALSE(dir.exists(files.undo_file_path));
}

INSTANTIATE_TEST_SUITE_P(Runs, RunThatChangesNoName, ::testing::Values(kSameRunAgain, kEveryNameTaken),
                         [](const ::testing::TestParamInfo<SecondRun>& info) { return std::string(info.param.what); });

// With no undo file before it, a run that changes no name leaves its own, and the undo
// answers: the pairs of names kept are counted unchanged, a file of the directory line alone
// has nothing to undo.
TEST(FirstRunThatChangesNoName, LeavesItsOwnUndoFileAndTheUndoAnswersAsEver)
{
    struct Case {
        const char* what;
        const char* search;  // the new name is "Hol..." in place of it
        bool names_taken;    // others' files have the new names
        std::size_t pairs;
        std::vector<std::string> undo_boxes;
    };
    for (const Case& c : {Case{"only unchanged names", "Sum", false, kFiles, {undo_done_box(0, 0, kFiles)}},
                          Case{"every new name taken", "IMG", true, 0, {"Nothing to undo !", kDoneText}}}) {
        SCOPED_TRACE(c.what);
        FilledFolder filled(kFiles);
        auto& [dir, tmp, photos, folder] = filled;
        const WorkingFiles files = WorkingFiles::in_folder(folder);
        char name[32];
        for (int i = 1; c.names_taken && i <= kFiles; ++i) {
            std::snprintf(name, sizeof name, "Hol_%05d.jpg", i);
            write_file(photos + "/" + name, std::string("others/") + name);
        }
        const ProgramResult result =
            run_program(with_arguments(exchange_call(tmp, photos, ""), "e," + photos + ",IMG*," + c.search + ",Hol"));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(folder_state(photos, "photos").unchanged, static_cast<std::size_t>(kFiles));

        const UndoFile undo = read_undo_file(files.undo_file_path);
        ASSERT_TRUE(undo.exists);
        EXPECT_EQ(undo.directory, photos);
        EXPECT_EQ(undo.pairs.size(), c.pairs);
        for (const auto& [old_name, new_name] : undo.pairs)
            EXPECT_EQ(old_name, new_name);
        expect_nothing_aside(dir, files);
        EXPECT_EQ(undo_here(folder), c.undo_boxes);
    }
}

// One name of many changes, the others are taken: the run's own undo file replaces the last
// run's files as ever, and the undo takes that one rename back.
TEST(RunWithOneChange, ReplacesTheLastRunsWayBack)
{
    FilledFolder filled(kFiles);
    auto& [dir, tmp, photos, folder] = filled;
    const WorkingFiles files = WorkingFiles::in_folder(folder);
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    write_file(files.acdc_undo_file_path, kCopy);
    fill_folder(photos, "others", kFiles - 1, 2);  // IMG_00002.jpg... taken, IMG_00001.jpg free

    const ProgramResult result =
        run_program(with_arguments(exchange_call(tmp, photos, ""), "e," + photos + ",Hol*,Hol,IMG"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    const FolderState state = folder_state(photos, "photos");
    EXPECT_EQ(state.unchanged, 1u);
    ASSERT_EQ(state.renamed.size(), static_cast<std::size_t>(kFiles - 1));

    const UndoFile undo = read_undo_file(files.undo_file_path);
    ASSERT_TRUE(undo.exists);
    EXPECT_EQ(undo.directory, photos);
    ASSERT_EQ(undo.pairs.size(), 1u) << "only the rename that worked has its pair";
    EXPECT_EQ(undo.pairs[0], (std::pair<std::string, std::string>{"Hol_00001.jpg", "IMG_00001.jpg"}));
    EXPECT_FALSE(dir.exists(files.acdc_undo_file_path));
    expect_nothing_aside(dir, files);

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(1)});
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), static_cast<std::size_t>(kFiles));
}

struct KilledSecondRun {
    const char* what;
    const char* with;  // "Hol": no name changes; anything else changes every name
    const char* syscall;
};

void PrintTo(const KilledSecondRun& run, std::ostream* out) { *out << run.what; }

class KilledWhileTheLastWayBackIsAside : public ::testing::TestWithParam<KilledSecondRun> {};

// Killed at each rename, or each deletion, of the second run in turn (the working files set
// aside, dropped, put back; the temp file deleted), until a run is no longer killed: the
// undo given after it finds one whole way back. Where the run changed no name on disk it
// gives the first run's names back, the description copy with them; where it changed
// some, it gives exactly those back.
TEST_P(KilledWhileTheLastWayBackIsAside, TheUndoFindsOneWholeWayBack)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    constexpr int kRunFiles = 40;
    const KilledSecondRun second = GetParam();
    int kills = 0;
    for (int when = 1; when <= 40; ++when) {
        SCOPED_TRACE("killed at " + std::string(second.syscall) + " " + std::to_string(when));
        FilledFolder filled(kRunFiles);
        auto& [dir, tmp, photos, folder] = filled;
        const WorkingFiles files = WorkingFiles::in_folder(folder);
        const ProgramCall first = exchange_call(tmp, photos, "Hol");
        ASSERT_EQ(run_program(first).exit_code, 1);
        write_file(files.acdc_undo_file_path, kCopy);
        const WayBack last = WayBack::of(files);

        const ProgramCall run = exchange_call(tmp, photos, second.with, "Hol");
        const ProgramResult result = run_program(killed_at(run, second.syscall, when));
        ASSERT_TRUE(result.finished);
        const FolderState after_run = folder_state(photos, "photos");
        if (result.signal != SIGKILL) {
            EXPECT_EQ(result.exit_code, 1) << result.err;
            EXPECT_GT(kills, 0) << "never killed: the run makes no such call";
            break;
        }
        ++kills;
        std::size_t second_renames = 0;
        for (const auto& [first_name, now] : after_run.renamed)
            second_renames += now.compare(0, 4, "Hol_") != 0;

        // The listing of the undo settles what the killed run left.
        ProgramCall listing = first;
        listing.arguments = {"--undo", "--dry-run"};
        const ProgramResult listed = run_program(listing);
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        expect_nothing_aside(dir, files);
        if (second_renames == 0) {
            EXPECT_EQ(WayBack::of(files), last) << "the first run's way back, byte for byte";
        }

        const ProgramResult undone = undo_program(first);
        EXPECT_EQ(undone.exit_code, 0) << undone.err;
        EXPECT_FALSE(dir.exists(files.undo_file_path));
        const FolderState back = folder_state(photos, "photos");
        if (second_renames == 0) {
            // Every first name, and the copy put back.
            EXPECT_TRUE(back.renamed.empty()) << back.renamed.size() << " files still renamed";
            EXPECT_EQ(read_file(photos + "/descript.ion"), kCopy);
        } else {
            // The second run's own: every file has the first run's new name again.
            ASSERT_EQ(back.renamed.size(), static_cast<std::size_t>(kRunFiles));
            for (const auto& [first_name, now] : back.renamed)
                EXPECT_EQ(now, "Hol" + first_name.substr(3));
            EXPECT_FALSE(dir.exists(photos + "/descript.ion"));
        }
    }
    EXPECT_GT(kills, 0);
    std::cout << "[ killed ] " << second.what << ": at " << kills << " calls\n";
}

INSTANTIATE_TEST_SUITE_P(
    Moments, KilledWhileTheLastWayBackIsAside,
    ::testing::Values(KilledSecondRun{"SameRunAtEachRename", "Hol", "rename"},
                      KilledSecondRun{"SameRunAtEachDeletion", "Hol", "unlink"},
                      KilledSecondRun{"ChangingRunAtEachRename", "Sum", "rename"},
                      KilledSecondRun{"ChangingRunAtEachDeletion", "Sum", "unlink"}),
    [](const ::testing::TestParamInfo<KilledSecondRun>& info) { return std::string(info.param.what); });

// A run in another folder killed at its first or second rename; then a run that changes no
// name settles what it left, looking into that folder: where the killed run renamed nothing,
// the last run's way back (its undo file, record and description copy) stays whole and the
// undo gives its names back; where it renamed a file, its own undo file gives that one back.
TEST(KilledRunElsewhere, IsSettledByWhatItsFolderHolds)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    for (const int when : {1, 2}) {
        SCOPED_TRACE("killed at rename " + std::to_string(when));
        FilledFolder filled(kFiles);
        auto& [dir, tmp, photos, folder] = filled;
        const WorkingFiles files = WorkingFiles::in_folder(folder);
        const ProgramCall first = exchange_call(tmp, photos, "Hol");
        ASSERT_EQ(run_program(first).exit_code, 1);
        write_file(photos + "/descript.ion", kCopy);
        ASSERT_EQ(convert_here(folder, photos).size(), 1u);
        const WayBack last = WayBack::of(files);
        ASSERT_EQ(last.copy, kCopy);

        const std::string other = dir / "other";
        fill_folder(other, "other", 10);
        const ProgramResult killed = run_program(killed_at(exchange_call(tmp, other, "Sum"), "renameat2", when));
        ASSERT_EQ(killed.signal, SIGKILL);
        ASSERT_EQ(folder_state(other, "other").renamed.size(), static_cast<std::size_t>(when - 1));

        const ProgramResult unchanged = run_program(exchange_call(tmp, other, "Hol", "Nothing"));
        ASSERT_EQ(unchanged.exit_code, 1) << unchanged.err;
        expect_nothing_aside(dir, files);
        if (when == 1) {
            EXPECT_EQ(WayBack::of(files), last) << "the last run's way back, byte for byte";
        }
        const ProgramResult undone = undo_program(first);
        EXPECT_EQ(undone.exit_code, 0) << undone.err;
        if (when == 1) {
            EXPECT_EQ(folder_state(photos, "photos").unchanged, static_cast<std::size_t>(kFiles));
            EXPECT_EQ(read_file(photos + "/descript.ion"), kCopy);
        } else {
            EXPECT_EQ(folder_state(photos, "photos").renamed.size(), static_cast<std::size_t>(kFiles));
            EXPECT_EQ(folder_state(other, "other").unchanged, 10u);
        }
    }
}

} // namespace
} // namespace nimbrel::test
