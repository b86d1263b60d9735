// A full disk: the undo file or the temp file that cannot grow stops the run with one box
// naming the file, the reason and how many were renamed; no file is ever renamed without
// its pair, nor from a cut list of names; the undo gives every name back. The disk is a
// file-size limit on the program, a full tmpfs as TMPDIR, and a full ext4 volume holding
// the folder whose renames fail.
#include "reliability_fixture.h"

#include <algorithm>
#include <unistd.h>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 5000;
// Each name "IMG_00001.jpg" is 15 bytes in the temp file: 75 000 for the list, twice as
// much for the pairs.
constexpr std::size_t kListBytes = kFiles * 15;

const std::vector<std::string> kFirstLines = {"Cannot ", "There ", "I'm done"};

class FullDisk : public ::testing::Test {
protected:
    FullDisk() : photos(dir / "photos") { fill_folder(photos, "photos", kFiles); }

    // A run that stopped when its undo file could not grow: the one box, every rename with
    // its pair and no pair without a rename, then the undo gives every name back.
    void expect_stopped_at_the_undo_file(const ProgramResult& result, const std::string& folder,
                                         const std::string& reason)
    {
        ASSERT_TRUE(result.finished) << "hangs";
        EXPECT_EQ(result.exit_code, 1);
        const FolderState state = folder_state(photos, "photos");
        const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
        std::cout << "[ full   ] " << state.renamed.size() << " renamed, " << undo.pairs.size() << " pairs\n";
        EXPECT_GT(state.renamed.size(), 0u);
        EXPECT_LT(state.renamed.size(), static_cast<std::size_t>(kFiles));
        EXPECT_EQ(boxes_told(result.err, kFirstLines),
                  std::vector<std::string>{"Cannot write undofile !\n" + folder + "rename_undo.tmp: " +
                                           stops_here(reason, state.renamed.size())});
        Pairs pairs = undo.pairs;
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, state.renamed) << "renames without their pairs, or pairs without their renames";
        EXPECT_EQ(undo.zero_tail, 0u) << "the undo file was not cut to its pairs";
        expect_undone(folder, state.renamed.size());
    }

    // A run that could not write its list of names: one box, nothing renamed, no list left.
    void expect_no_list(const ProgramResult& result, const std::string& folder, const std::string& reason)
    {
        ASSERT_TRUE(result.finished) << "hangs";
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(boxes_told(result.err, kFirstLines),
                  std::vector<std::string>{"Cannot create tempfile !\n" + folder + "rename.tmp: " + reason +
                                           ". No file was renamed."});
        const FolderState state = folder_state(photos, "photos");
        EXPECT_TRUE(state.renamed.empty());
        EXPECT_EQ(state.unchanged, static_cast<std::size_t>(kFiles));
        EXPECT_FALSE(dir.exists(folder + "rename.tmp")) << "a cut list of names stays";
        EXPECT_FALSE(dir.exists(folder + "rename_undo.tmp"));
    }

    void expect_undone(const std::string& folder, std::size_t renamed)
    {
        EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(renamed)});
        const FolderState back = folder_state(photos, "photos");
        EXPECT_TRUE(back.renamed.empty());
        EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kFiles));
    }

    TestDir dir;
    std::string photos;
};

const char* const kTooLarge = "the file would grow beyond the size allowed";
const char* const kNoSpace = "no space left on the device";

TEST_F(FullDisk, UndoFileThatCannotGrowUnderAFileSizeLimit)
{
    const std::string tmp = dir.make_dir("tmp");
    ProgramCall call = exchange_call(tmp, photos, "Hol");
    call.file_size_limit = kListBytes + 25000;  // the list fits, the pairs do not
    const ProgramResult result = run_program(call);
    expect_stopped_at_the_undo_file(result, private_folder(tmp), kTooLarge);
}

TEST_F(FullDisk, TempFileThatCannotBeWrittenWholeUnderAFileSizeLimit)
{
    const std::string tmp = dir.make_dir("tmp");
    ProgramCall call = exchange_call(tmp, photos, "Hol");
    call.file_size_limit = kListBytes / 2;
    expect_no_list(run_program(call), private_folder(tmp), kTooLarge);
}

TEST_F(FullDisk, UndoFileOnAFullTmpfs)
{
    TestMount volume;
    if (!volume.tmpfs(dir / "tmpfs", 1 << 20))
        GTEST_SKIP() << volume.error();
    const std::string tmp = dir / "tmpfs";
    // Room for the list, the directory record and part of the pairs.
    const std::size_t left = fill_volume(tmp, kListBytes + 120 * 1024);
    ASSERT_LE(left, kListBytes + 120 * 1024);
    ASSERT_GT(left, kListBytes + 80 * 1024);
    expect_stopped_at_the_undo_file(run_program(exchange_call(tmp, photos, "Hol")), private_folder(tmp), kNoSpace);
}

TEST_F(FullDisk, TempFileOnAFullTmpfs)
{
    TestMount volume;
    if (!volume.tmpfs(dir / "tmpfs", 1 << 20))
        GTEST_SKIP() << volume.error();
    const std::string tmp = dir / "tmpfs";
    fill_volume(tmp, kListBytes / 2);
    expect_no_list(run_program(exchange_call(tmp, photos, "Hol")), private_folder(tmp), kNoSpace);
}

// An ext4 volume of 8 MiB, mounted for the test, with a folder of files on it.
class FullVolume : public ::testing::Test {
protected:
    static constexpr int kVolumeFiles = 2000;

    void SetUp() override
    {
        if (!volume.ext4(dir / "volume.img", dir / "volume", 8 << 20))
            GTEST_SKIP() << volume.error();
        fill_folder(photos, "photos", kVolumeFiles);
    }

    TestDir dir;
    TestMount volume;  // unmounted before the test's folder goes
    const std::string photos = dir / "volume/photos";
};

// The folder itself on a full volume: a longer name needs room in the directory, and its
// rename fails with ENOSPC; that failure would meet every further rename too.
TEST_F(FullVolume, RenamesThatFailForLackOfSpaceStopTheRunWithOneBox)
{
    fill_volume(dir / "volume", 0);
    const std::string tmp = dir.make_dir("tmp");
    const std::string folder = private_folder(tmp);

    const ProgramResult result = run_program(exchange_call(tmp, photos, "A_much_longer_name_for_every_file_"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    const FolderState state = folder_state(photos, "photos");
    std::cout << "[ full   ] volume: " << state.renamed.size() << " renamed\n";
    ASSERT_LT(state.renamed.size(), static_cast<std::size_t>(kVolumeFiles)) << "the volume did not fill up";
    const std::vector<std::string> boxes = boxes_told(result.err, kFirstLines);
    ASSERT_EQ(boxes.size(), 1u) << result.err;
    EXPECT_EQ(boxes[0].substr(0, 12), "Cannot renam");
    EXPECT_EQ(boxes[0].substr(boxes[0].find('\n') + 1), stops_here(kNoSpace, state.renamed.size()));
    const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
    Pairs pairs = undo.pairs;
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, state.renamed);

    // The old names are shorter: they fit again. (Where not even the first rename found room,
    // the undo file holds its directory line alone.)
    EXPECT_EQ(undo_here(folder), state.renamed.empty()
                                     ? (std::vector<std::string>{"Nothing to undo !", kDoneText})
                                     : std::vector<std::string>{undo_done_box(state.renamed.size())});
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty());
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kVolumeFiles));
}

// The working files on the full volume too: whichever fails first, the rename or the undo
// file's growth, the run stops with one box, leaves no list of names behind and no reserved
// zeros in the undo file, and the undo gives every name back.
TEST_F(FullVolume, WorkingFilesOnTheSameFullVolumeLeaveNothingBehind)
{
    const std::string tmp = dir.make_dir("volume/tmp");
    const std::string folder = private_folder(tmp, true);
    // Room for the list of names (about 30 KB), the undo file's first pages and a few renames;
    // not for all of them.
    fill_volume(dir / "volume", 128 << 10);

    const ProgramResult result = run_program(exchange_call(tmp, photos, "A_much_longer_name_for_every_file_"));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    const FolderState state = folder_state(photos, "photos");
    std::cout << "[ full   ] volume with the working files: " << state.renamed.size() << " renamed\n";
    ASSERT_LT(state.renamed.size(), static_cast<std::size_t>(kVolumeFiles)) << "the volume did not fill up";
    EXPECT_GT(state.renamed.size(), 0u) << result.err;
    EXPECT_EQ(boxes_told(result.err, kFirstLines).size(), 1u) << result.err;
    EXPECT_FALSE(dir.exists(folder + "rename.tmp")) << "the list of names stays on the full volume";
    if (dir.exists(folder + "rename_undo.tmp")) {
        const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
        EXPECT_EQ(undo.zero_tail, 0u) << "the undo file keeps its reserved zeros";
        Pairs pairs = undo.pairs;
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, state.renamed);
    } else {
        EXPECT_TRUE(state.renamed.empty()) << "renames without an undo file";
    }
    // Room for the old, shorter names again.
    ASSERT_EQ(unlink((dir / "volume/filler").c_str()), 0);
    if (!state.renamed.empty()) {
        EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(state.renamed.size())});
    }
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty());
    EXPECT_EQ(back.unchanged, static_cast<std::size_t>(kVolumeFiles));
}

} // namespace
} // namespace nimbrel::test
