// Files changed while a run is under way (slowed down by strace, so that the test changes
// them between the listing, or the reading of their values, and their renames): a file
// swapped for a directory, for a symbolic link, or for another file (another photo) is not
// renamed; one box per cause names the first of them and counts the others; every other file
// is renamed, and the undo gives back exactly those.
#include "media_files.h"
#include "reliability_fixture.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// The renames a dry run of `call` lists, in the run's order: the old names.
std::vector<std::string> planned_order(ProgramCall call)
{
    call.arguments.insert(call.arguments.begin(), "--dry-run");
    const ProgramResult dry = run_program(call);
    EXPECT_EQ(dry.exit_code, 0) << dry.err;
    std::vector<std::string> order;
    std::size_t start = 0;
    for (std::size_t end; (end = dry.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = dry.out.substr(start, end - start);
        order.push_back(line.substr(0, line.find(" -> ")));
    }
    return order;
}

// Puts `bytes` in place of `path` as a new file (another inode), as a program that saves
// through a new file does.
void replace_by_new_file(const std::string& path, const std::string& bytes)
{
    write_file(path + ".new", bytes);
    ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

// A directory, a link to a file outside and another file take the names of the last three
// files the run renames, once its first rename is done.
void swap_the_last_three(const std::string& folder, const std::vector<std::string>& order,
                         const std::string& outside)
{
    ASSERT_GE(order.size(), 6u);
    const std::string as_directory = folder + "/" + order[order.size() - 3];
    const std::string as_link = folder + "/" + order[order.size() - 2];
    const std::string as_other = folder + "/" + order[order.size() - 1];
    ASSERT_EQ(unlink(as_directory.c_str()), 0);
    ASSERT_EQ(mkdir(as_directory.c_str(), 0755), 0);
    ASSERT_EQ(unlink(as_link.c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), as_link.c_str()), 0);
    replace_by_new_file(as_other, "another file");
}

// Each of those three still under its name as the test left it.
void expect_the_last_three_untouched(const std::string& folder, const std::vector<std::string>& order)
{
    struct stat st;
    ASSERT_EQ(lstat((folder + "/" + order[order.size() - 3]).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(lstat((folder + "/" + order[order.size() - 2]).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(folder + "/" + order[order.size() - 1]), "another file");
}

TEST(ChangedAfterListed, AFileSwappedForADirectoryALinkOrAnotherFileIsNotRenamed)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    FilledFolder filled(12);
    auto& [dir, tmp, photos, folder] = filled;
    write_file(dir / "outside.jpg", "outside");
    ProgramCall call = exchange_call(tmp, photos, "");
    call.arguments = {"n," + photos + ",*.*,3,0,l,n,1"};
    const std::vector<std::string> order = planned_order(call);
    ASSERT_EQ(order.size(), 12u);

    RenameWatch watch(photos);
    RunningProgram run(slowed_at(call, "renameat2", 150000));
    ASSERT_GE(watch.wait_for(1, 30000, [&] { return folder_state(photos, "photos").renamed.size(); }), 1u);
    swap_the_last_three(photos, order, dir / "outside.jpg");
    const ProgramResult result = run.wait();
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);

    EXPECT_EQ(told_lines(result.err),
              (std::vector<std::string>{"Cannot rename " + order[9] + ", perhaps the file is opened by another application !",
                                        order[9] + " changed after it was listed (and 2 more files)"}));
    expect_the_last_three_untouched(photos, order);
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), 9u);
    EXPECT_EQ(read_file(dir / "outside.jpg"), "outside");
    const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
    EXPECT_EQ(undo.pairs.size(), 9u) << "a pair for a file not renamed";

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(9)});
    EXPECT_EQ(folder_state(photos, "photos").unchanged, 9u);
    expect_the_last_three_untouched(photos, order);
}

// The Exchange renames in the order the directory lists the files, checked against a second
// reading of the directory just ahead of the renames: a run held at its first rename, and the
// last files of its order swapped meanwhile, renames none of those.
TEST(ChangedAfterListed, TheExchangeSeesSwapsAheadOfItsRenames)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    FilledFolder filled(400);
    auto& [dir, tmp, photos, folder] = filled;
    write_file(dir / "outside.jpg", "outside");
    const ProgramCall call = exchange_call(tmp, photos, "Hol");
    const std::vector<std::string> order = planned_order(call);
    ASSERT_EQ(order.size(), 400u);

    RunningProgram run(slowed_at(call, "renameat2", 500000, true));
    // The first pair in the undo file: the run holds at its first rename, its list made.
    const auto first_pair_recorded = [&] {
        if (access((folder + "rename_undo.tmp").c_str(), F_OK) != 0)
            return false;
        const std::string bytes = read_file(folder + "rename_undo.tmp");
        const std::string lines = bytes.substr(0, bytes.find('\0'));
        return std::count(lines.begin(), lines.end(), '\n') >= 3;
    };
    for (int wait = 0; wait < 2000 && !first_pair_recorded(); ++wait)
        usleep(1000);
    ASSERT_TRUE(dir.exists(photos + "/" + order[0])) << "the first rename was not held";
    swap_the_last_three(photos, order, dir / "outside.jpg");
    const ProgramResult result = run.wait();
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(told_lines(result.err),
              (std::vector<std::string>{"Cannot rename " + order[397] + ", perhaps the file is opened by another application !",
                                        order[397] + " changed after it was listed (and 2 more files)"}));
    expect_the_last_three_untouched(photos, order);
    EXPECT_EQ(folder_state(photos, "photos").renamed.size(), 397u);
}

// The Template page reads each photo's date before its first rename: a photo swapped for
// another photo since (in place, keeping its inode, or as a new file), for a directory or a
// link, is not renamed by the date it no longer holds.
TEST(ChangedAfterRead, APhotoSwappedForAnotherIsNotRenamedByTheFirstOnesDate)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string photos = dir.make_dir("photos");
    const std::string folder = private_folder(tmp);
    for (int day = 1; day <= 8; ++day)
        write_photo(photos + "/P" + std::to_string(day) + ".jpg", PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", "2026:07:0" + std::to_string(day) + " 10:00:00"}});
    write_photo(dir / "other.jpg", PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2019:01:01 08:00:00"}});
    const std::string other_photo = read_file(dir / "other.jpg");
    ProgramCall call = exchange_call(tmp, photos, "");
    call.arguments = {"t," + photos + ",*.*,{taken:%Y%m%d}.jpg"};
    const std::vector<std::string> order = planned_order(call);
    ASSERT_EQ(order.size(), 8u);

    RenameWatch watch(photos);
    RunningProgram run(slowed_at(call, "renameat2", 150000));
    ASSERT_GE(watch.wait_for(1, 30000, [] { return std::size_t{1}; }), 1u);
    swap_the_last_three(photos, order, dir / "other.jpg");
    // The fourth from the end: another photo's bytes written into the same file.
    const std::string in_place = photos + "/" + order[order.size() - 4];
    write_file(in_place, other_photo);
    const ProgramResult result = run.wait();
    ASSERT_TRUE(result.finished);

    EXPECT_EQ(told_lines(result.err),
              (std::vector<std::string>{"Cannot rename " + order[4] + ", perhaps the file is opened by another application !",
                                        order[4] + " changed after it was read (and 3 more files)"}));
    EXPECT_EQ(read_file(in_place), other_photo) << "renamed by the date of the photo it was";
    EXPECT_FALSE(dir.exists(photos + "/20190101.jpg"));
    expect_the_last_three_untouched(photos, order);
    for (int day = 1; day <= 4; ++day)
        EXPECT_TRUE(dir.exists(photos + "/2026070" + std::to_string(day) + ".jpg")) << day;
}

// The notes of what each photo held go with the photos in the order the run takes them: in
// an order of their own (the newest first), nothing changed is taken for changed.
TEST(ChangedAfterRead, InAnOrderOfTheirOwnUnchangedPhotosAreAllRenamed)
{
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string photos = dir.make_dir("photos");
    for (int day = 1; day <= 8; ++day)
        write_photo(photos + "/P" + std::to_string(day) + ".jpg", PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", "2026:07:0" + std::to_string(day) + " 10:00:00"}});
    ProgramCall call = exchange_call(tmp, photos, "");
    call.arguments = {"--order=-taken", "t," + photos + ",*.*,{n}_{taken:%Y%m%d}.jpg"};
    const ProgramResult result = run_program(call);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(told_lines(result.err), std::vector<std::string>{}) << result.err;
    for (int day = 1; day <= 8; ++day)
        EXPECT_TRUE(dir.exists(photos + "/" + std::to_string(9 - day) + "_2026070" + std::to_string(day) + ".jpg"))
            << day;
}

} // namespace
} // namespace nimbrel::test
