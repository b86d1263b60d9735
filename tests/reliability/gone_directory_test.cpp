// The folder of a run or of an undo that is no longer there: removed while the run goes
// on, the run ends with one box for all its files; renamed away and replaced by another
// folder of the same path, the undo renames nothing there and keeps the undo file.
#include "reliability_fixture.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 5000;
const std::vector<std::string> kFirstLines = {"Cannot ", "There ", "I'm done"};

// Removes a folder as `rm -r` does while a run renames in it: every entry, again until it
// can be removed itself (the run keeps adding new names).
void remove_folder(const std::string& path)
{
    for (int round = 0; round < 100 && rmdir(path.c_str()) != 0; ++round) {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names)
            unlink((path + "/" + name).c_str());
    }
}

std::size_t renamed_in(const std::string& folder) { return folder_state(folder, "photos").renamed.size(); }

TEST(GoneDirectory, RemovedWhileTheRunIsStoppedEndsItWithOneBox)
{
    FilledFolder filled(kFiles);
    auto& [dir, tmp, photos, folder] = filled;

    RenameWatch watch(photos);
    RunningProgram run(exchange_call(tmp, photos, "Hol"));
    ASSERT_GE(watch.wait_for(200, 30000, [&] { return renamed_in(photos); }), 200u);
    run.kill(SIGSTOP);
    remove_folder(photos);
    ASSERT_FALSE(dir.exists(photos));
    const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
    const auto resumed = std::chrono::steady_clock::now();
    run.kill(SIGCONT);
    const ProgramResult result = run.wait();
    const auto took = std::chrono::steady_clock::now() - resumed;

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_LT(took, std::chrono::seconds(5));
    // The renames before the stop and no more: the one whose pair was recorded when the run
    // stopped, if any, failed and was taken back. The box counts them.
    const UndoFile after = read_undo_file(folder + "rename_undo.tmp");
    EXPECT_TRUE(after.pairs.size() == undo.pairs.size() || after.pairs.size() + 1 == undo.pairs.size());
    EXPECT_TRUE(after.pairs.size() <= undo.pairs.size() && std::equal(after.pairs.begin(), after.pairs.end(), undo.pairs.begin()));
    const std::vector<std::string> boxes = boxes_told(result.err, kFirstLines);
    ASSERT_EQ(boxes.size(), 1u) << result.err.substr(0, 2000);
    const std::string& box = boxes[0];
    EXPECT_EQ(box.rfind("Cannot rename IMG_", 0), 0u) << box;
    EXPECT_EQ(box.substr(box.find('\n') + 1), stops_here("the directory is gone", after.pairs.size()));
}

// rm -r in another terminal while a run renames: the run meets files that are gone before
// the folder itself is; one box says so for all of them, never one per file.
TEST(GoneDirectory, RemovedWhileTheRunGoesOnGivesOneBoxNotOnePerFile)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestDir dir;
        const std::string tmp = dir.make_dir("tmp");
        const std::string photos = dir / "photos";
        fill_folder(photos, "photos", kFiles);

        RenameWatch watch(photos);
        const auto started = std::chrono::steady_clock::now();
        RunningProgram run(exchange_call(tmp, photos, "Hol"));
        ASSERT_GE(watch.wait_for(300, 30000, [&] { return renamed_in(photos); }), 300u);
        remove_folder(photos);
        EXPECT_FALSE(dir.exists(photos));
        const ProgramResult result = run.wait();
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

        const std::vector<std::string> boxes = boxes_told(result.err, kFirstLines);
        std::cout << "[ gone   ] " << boxes.size() << " boxes" << (boxes.empty() ? "" : ": " + boxes.back()) << "\n";
        if (boxes.empty()) {
            // On a busy machine the run may have renamed every file before the removal began:
            // then its undo file holds them all, and there was nothing to say.
            EXPECT_EQ(read_undo_file(private_folder(tmp) + "rename_undo.tmp").pairs.size(),
                      static_cast<std::size_t>(kFiles));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << result.err.substr(0, 2000);
        const std::string& box = boxes[0];
        EXPECT_EQ(box.rfind("Cannot rename IMG_", 0), 0u) << box;
        const bool directory_gone = box.find("\nthe directory is gone: the rename process stops here, ") !=
                                    std::string::npos;
        const bool files_gone = box.find("\nthe file is gone, and ") != std::string::npos &&
                                box.find("another program deletes or moves the files of this directory") !=
                                    std::string::npos;
        // The removal may begin as the run renames its last file: then that file alone was gone.
        const bool last_file_gone =
            box.substr(box.find('\n') + 1) == "the file is gone" &&
            read_undo_file(private_folder(tmp) + "rename_undo.tmp").pairs.size() == static_cast<std::size_t>(kFiles) - 1;
        EXPECT_TRUE(directory_gone || files_gone || last_file_gone) << box;
    }
}

// The undo's folder renamed away and another made at its path, holding files with the new
// names: the undo renames nothing, neither there nor in the folder renamed away.
TEST(ReplacedDirectory, TheUndoRefusesAndKeepsTheUndoFile)
{
    FilledFolder filled(300);
    auto& [dir, tmp, photos, folder] = filled;
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    const std::string undo_bytes = read_file(folder + "rename_undo.tmp");

    struct Case {
        const char* what;
        bool another;  // another folder at the path, or none
    };
    for (const Case& c : {Case{"replaced", true}, Case{"renamed away", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(rename(photos.c_str(), (dir / "photos.old").c_str()), 0);
        if (c.another) {
            fill_folder(photos, "impostor", 300);
            // The new names of the first folder, in the second one.
            for (const auto& [old_name, new_name] : folder_state(dir / "photos.old", "photos").renamed)
                ASSERT_EQ(rename((photos + "/" + old_name).c_str(), (photos + "/" + new_name).c_str()), 0);
        }
        const FolderState impostor_before = folder_state(photos, "impostor");

        EXPECT_EQ(undo_here(folder),
                  (std::vector<std::string>{"Cannot undo the last rename process !\n" + photos +
                                                " is no longer the directory in which the files were renamed (it "
                                                "was renamed or replaced). Nothing was changed.",
                                            kDoneText}));
        EXPECT_EQ(read_file(folder + "rename_undo.tmp"), undo_bytes);
        EXPECT_EQ(folder_state(dir / "photos.old", "photos").renamed.size(), 300u);
        const FolderState impostor_after = folder_state(photos, "impostor");
        EXPECT_EQ(impostor_after.renamed, impostor_before.renamed);
        EXPECT_EQ(impostor_after.unchanged, impostor_before.unchanged);

        // Back in its place, the folder is undone.
        if (c.another)
            remove_folder(photos);
        ASSERT_EQ(rename((dir / "photos.old").c_str(), photos.c_str()), 0);
    }
    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(300)});
    EXPECT_EQ(folder_state(photos, "photos").unchanged, 300u);
}

// The conversion follows the same record: at the path of the renamed folder another one,
// whose descript.ion names files by the new names, is left as it is.
TEST(ReplacedDirectory, TheConversionRefusesAndLeavesTheOtherDescriptionsAlone)
{
    FilledFolder filled(300);
    auto& [dir, tmp, photos, folder] = filled;
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    const auto renamed = folder_state(photos, "photos").renamed;
    ASSERT_FALSE(renamed.empty());

    ASSERT_EQ(rename(photos.c_str(), (dir / "photos.old").c_str()), 0);
    fill_folder(photos, "impostor", 3);
    const std::string descriptions = renamed.begin()->first + " a description\r\n" +
                                     renamed.begin()->second + " another\r\n";
    write_file(photos + "/descript.ion", descriptions);

    const std::vector<std::string> boxes = convert_here(folder, photos);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find(photos + " is no longer the directory in which the files were renamed"),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(read_file(photos + "/descript.ion"), descriptions);
}

// An older version's undo file has no record of its directory: it is undone as ever.
TEST(ReplacedDirectory, AnUndoFileWithoutItsRecordIsUndoneAsBefore)
{
    FilledFolder filled(300);
    auto& [dir, tmp, photos, folder] = filled;
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    ASSERT_EQ(unlink((folder + "rename_undo.dir").c_str()), 0);

    EXPECT_EQ(undo_here(folder), std::vector<std::string>{undo_done_box(300)});
    const FolderState back = folder_state(photos, "photos");
    EXPECT_TRUE(back.renamed.empty());
    EXPECT_EQ(back.unchanged, 300u);
    EXPECT_FALSE(dir.exists(folder + "rename_undo.tmp"));
}

} // namespace
} // namespace nimbrel::test
