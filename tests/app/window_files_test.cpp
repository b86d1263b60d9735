// What the main window does with the file system: the file list and its pattern, the
// directory list and the drive box, the working files, the Go buttons and the close.
#include "window_fixture.h"

#include "child_process.h"
#include "program.h"

#include "platform/errors.h"
#include "gui/directory_list.h"
#include "gui/drive_box.h"
#include "gui/file_list.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

// Exercises the main window against a scratch directory tree. Files and folders are created with
// the fixture's dir helper before start(), and the file list, directory list, drive box, working
// files, Go buttons and close are then checked through the window's widgets and the control
// interface. Boxes the window opens are recorded in boxes.shown and answered from the queued
// boxes.answers, and exit codes land in exit_codes. CloseTest seeds the per-user working folder
// with leftover files and lists it. One of its tests runs a separate program, stopped with SIGSTOP
// while renaming, to hold the working files' lock during the close.
QStringList shown_files(MainWindow& w) { return w.file_list()->names(); }

// Collects the directory list's rows in display order as full paths, so a whole list can be
// compared in one expectation.
std::vector<std::string> directory_lines(MainWindow& w)
{
    std::vector<std::string> lines;
    for (int row = 0; row < w.directory_list()->count(); ++row)
        lines.push_back(w.directory_list()->path_at(row));
    return lines;
}

TEST_F(WindowTest, FileListShowsTheFilesThatThePatternTakes)
{
    // The tree mixes cases the list must leave out: a hidden file, a folder named like a .txt
    // file, a named pipe and a dangling symlink.
    dir.write("work/b.TXT", "b");
    dir.write("work/a.txt", "a");
    dir.write("work/photo.jpg", "p");
    dir.write("work/README", "r");
    dir.write("work/.hidden.txt", "h");
    dir.make_dir("work/folder.txt");
    ASSERT_EQ(mkfifo((dir / "work/pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("a.txt", (dir / "work/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("gone", (dir / "work/dangling.txt").c_str()), 0);

    MainWindow& w = start();
    // Only regular files and a link to one are shown, and README, which has no dot, matches the
    // default "*.*". The order is case-insensitive, so b.TXT comes before link.txt and photo.jpg
    // before README.
    EXPECT_EQ(shown_files(w), QStringList({"a.txt", "b.TXT", "link.txt", "photo.jpg", "README"}));

    struct PatternCase {
        const char* pattern;
        QStringList shown;
    };
    // "*.txt" takes b.TXT, so matching ignores case. "?.*" takes only one-character names before
    // the dot, and the empty pattern takes nothing.
    const std::vector<PatternCase> cases = {
        {"*.txt", {"a.txt", "b.TXT", "link.txt"}},
        {"?.*", {"a.txt", "b.TXT"}},
        {"*.jpg", {"photo.jpg"}},
        {"*.none", {}},
        {"", {}},
        {"*.*", {"a.txt", "b.TXT", "link.txt", "photo.jpg", "README"}},
    };
    for (const PatternCase& c : cases) {
        controls().set_text(control::search_pattern, c.pattern);
        EXPECT_EQ(shown_files(w), c.shown) << c.pattern;
    }

    // Typed by the user, the pattern works the same way.
    QLineEdit* pattern = w.edit(control::search_pattern);
    pattern->selectAll();
    // Typed after select-all, "R*" replaces the whole pattern.
    QTest::keyClicks(pattern, "R*");
    EXPECT_EQ(shown_files(w), QStringList({"README"}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, SettingTheDirectoryMakesItTheCurrentDirectoryAndTheListsFollow)
{
    dir.make_dir("work/sub");
    dir.make_dir("work/sub/inner");
    dir.make_dir("work/sub/.hidden");
    dir.make_dir("work/sub/Beta");
    dir.write("work/sub/in-sub.txt", "x");
    dir.write("work/top.txt", "x");
    MainWindow& w = start();
    // The window starts in the work directory.
    EXPECT_EQ(controls().directory(), work);
    EXPECT_EQ(w.directory_list()->directory(), work);
    EXPECT_EQ(shown_files(w), QStringList({"top.txt"}));

    controls().set_directory(work + "/sub");
    // set_directory changes the process's current directory, not only what the lists show.
    EXPECT_EQ(current_directory(), work + "/sub");
    EXPECT_EQ(controls().directory(), work + "/sub");
    EXPECT_EQ(w.directory_list()->directory(), work + "/sub");
    EXPECT_EQ(shown_files(w), QStringList({"in-sub.txt"}));

    // The path from / down, then the visible subdirectories.
    std::vector<std::string> expected{"/"};
    std::string walked;
    // Builds each ancestor of work from its segments. For example, "/tmp/x/work" gives "/tmp",
    // "/tmp/x" and "/tmp/x/work" after the leading "/".
    for (std::size_t start = 1; start < work.size();) {
        std::size_t end = work.find('/', start);
        if (end == std::string::npos)
            end = work.size();
        walked += "/" + work.substr(start, end - start);
        expected.push_back(walked);
        start = end + 1;
    }
    // After the path come sub's subdirectories; .hidden is left out.
    expected.push_back(work + "/sub");
    expected.push_back(work + "/sub/Beta");
    expected.push_back(work + "/sub/inner");
    EXPECT_EQ(directory_lines(w), expected);
    // The selected row is sub's own line, the third from the end, before Beta and inner.
    EXPECT_EQ(w.directory_list()->currentRow(), static_cast<int>(expected.size()) - 3);

    // A relative path counts from the current directory.
    controls().set_directory("inner");
    // "inner" is resolved against sub, and "../.." then climbs from sub/inner back to work.
    EXPECT_EQ(current_directory(), work + "/sub/inner");
    controls().set_directory("../..");
    EXPECT_EQ(current_directory(), work);
    EXPECT_EQ(shown_files(w), QStringList({"top.txt"}));

    // Empty changes nothing.
    controls().set_directory("");
    EXPECT_EQ(current_directory(), work);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, DirectoryThatCannotBeEnteredRaisesTheInputOutputErrorAndChangesNothing)
{
    dir.write("work/plain-file", "x");
    dir.write("work/top.txt", "x");
    MainWindow& w = start();
    const std::vector<std::string> lines_before = directory_lines(w);
    // Checks an absolute path that does not exist, a relative one, and a path that names a plain
    // file.
    for (const std::string& target : {work + "/missing", std::string("missing"), work + "/plain-file"}) {
        try {
            controls().set_directory(target);
            ADD_FAILURE() << "entered " << target;
        } catch (const InputOutputError& error) {
            // The error message must contain the target exactly as it was given.
            EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
        }
        // After each failure the directory, the directory list and the file list are all
        // unchanged.
        EXPECT_EQ(current_directory(), work) << target;
        EXPECT_EQ(w.directory_list()->directory(), work) << target;
        EXPECT_EQ(directory_lines(w), lines_before) << target;
        EXPECT_EQ(shown_files(w), QStringList({"plain-file", "top.txt"})) << target;
    }
}

TEST_F(WindowTest, ActivatingALineOfTheDirectoryListEntersIt)
{
    dir.make_dir("work/child");
    dir.write("work/child/c.txt", "x");
    MainWindow& w = start();
    DirectoryList* list = w.directory_list();
    const std::vector<std::string> lines = directory_lines(w);
    // std::find returns end when the path is absent, making the index equal to lines.size(); the
    // ASSERT catches that.
    const auto child_row = std::find(lines.begin(), lines.end(), work + "/child") - lines.begin();
    ASSERT_LT(child_row, static_cast<long>(lines.size()));
    // Emitting itemActivated directly stands in for a double-click or Enter on the row.
    emit list->itemActivated(list->item(static_cast<int>(child_row)));
    EXPECT_EQ(current_directory(), work + "/child");
    EXPECT_EQ(shown_files(w), QStringList({"c.txt"}));

    // Up again through a line of the path.
    const auto parent_row = std::find(lines.begin(), lines.end(), dir.path()) - lines.begin();
    emit list->itemActivated(list->item(static_cast<int>(parent_row)));
    EXPECT_EQ(current_directory(), dir.path());
    EXPECT_TRUE(boxes.shown.empty());

    // A line whose directory has gone: the error is shown, nothing changes.
    const std::string gone = dir.make_dir("gone");
    // Refreshes so the new directory gets a line. The directory is then removed, so the line
    // outlives it.
    controls().refresh_directory_controls();
    const std::vector<std::string> now = directory_lines(w);
    const auto gone_row = std::find(now.begin(), now.end(), gone) - now.begin();
    ASSERT_LT(gone_row, static_cast<long>(now.size()));
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    emit list->itemActivated(list->item(static_cast<int>(gone_row)));
    EXPECT_EQ(current_directory(), dir.path());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_NE(boxes.shown[0].text.find(gone), std::string::npos) << boxes.shown[0].text;
}

TEST_F(WindowTest, DriveBoxShowsTheVolumeOfTheCurrentDirectoryAndSwitchesToAChosenRoot)
{
    const std::string volume = dir.make_dir("volume");
    dir.make_dir("volume/deep");
    dir.write("volume/on-volume.txt", "x");
    const std::string vanished = dir / "vanished";
    // drive_roots, set before start, gives the box three roots, the last of which does not exist
    // on disk.
    drive_roots = {"/", volume, vanished};
    MainWindow& w = start();
    DriveBox* box = w.drive_box();
    ASSERT_EQ(box->count(), 3);
    // work lies under "/" but not under volume, so "/" is shown.
    EXPECT_EQ(box->shown_root(), "/");

    controls().set_directory(volume + "/deep");
    // volume/deep lies under both "/" and volume, and the box shows volume, the longer matching
    // root.
    EXPECT_EQ(box->shown_root(), volume);

    emit box->activated(0);
    EXPECT_EQ(current_directory(), "/");
    EXPECT_EQ(box->shown_root(), "/");
    emit box->activated(1);
    EXPECT_EQ(current_directory(), volume);
    EXPECT_EQ(shown_files(w), QStringList({"on-volume.txt"}));
    EXPECT_TRUE(boxes.shown.empty());

    // A root that cannot be entered: the error, and the box shows where we still are.
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(current_directory(), volume);
    EXPECT_EQ(box->shown_root(), volume);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(vanished), std::string::npos) << boxes.shown[0].text;
}

TEST_F(WindowTest, ShowFormsTheWorkingFilePathsInThePrivateTemporaryFolderOnce)
{
    MainWindow& w = start();
    // All three working file paths sit directly in working_folder().
    const std::string folder = working_folder();
    EXPECT_EQ(w.working_files().undo_file_path, folder + "/rename_undo.tmp");
    EXPECT_EQ(w.working_files().acdc_undo_file_path, folder + "/rename_acdc_undo.tmp");
    EXPECT_EQ(w.working_files().temp_file_path, folder + "/rename.tmp");
    struct stat st;
    // lstat does not follow links, so a symlink in place of the folder would fail the S_ISDIR
    // check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(w.session().automated());

    // Files of an earlier run stay untouched by the start, and a second show forms nothing anew.
    write_file(folder + "/rename_undo.tmp", "earlier\r\n");
    const std::string other = dir.make_dir("other");
    // Changing TMPDIR before the second show would move the folder if its paths were formed again.
    setenv("TMPDIR", other.c_str(), 1);
    w.hide();
    w.show();
    EXPECT_EQ(w.working_files().undo_file_path, folder + "/rename_undo.tmp");
    EXPECT_EQ(read_file(folder + "/rename_undo.tmp"), "earlier\r\n");
}

TEST_F(WindowTest, UnsafeTemporaryFolderAtShowIsReportedAndNoOperationRuns)
{
    const std::string elsewhere = dir.make_dir("elsewhere");
    // The working folder is made a symlink to another directory before the window starts.
    ASSERT_EQ(symlink(elsewhere.c_str(), working_folder().c_str()), 0);
    dir.write("work/a.txt", "x");
    // The start argument has the same form as the terminal run in the close tests below, yet the
    // only box is the error naming the folder.
    MainWindow& w = start("e,,*.txt,a,b");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_NE(boxes.shown[0].text.find(working_folder()), std::string::npos) << boxes.shown[0].text;
    EXPECT_FALSE(w.working_files().formed());

    // The Go button renames nothing and writes nothing into the link's target, and no further box
    // appears.
    w.control_as<QPushButton>(control::go_exchange)->click();
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(dir.names("elsewhere"), std::vector<std::string>{});
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(WindowTest, FilesGivenAtTheStartAreTheWindowsUntilAPatternIsTyped)
{
    for (const char* name : {"work/a/IMG_1.jpg", "work/a/IMG_2.jpg", "work/b/IMG_3.jpg", "work/IMG_9.jpg"}) {
        dir.make_dir(std::string(name).substr(0, std::string(name).rfind('/')));
        dir.write(name, name);
    }
    // The list mixes a relative path, an absolute path, a file that does not exist and a folder.
    picked_files = {"a/IMG_1.jpg", dir / "work/b/IMG_3.jpg", "a/gone.jpg", "b"};
    MainWindow& w = start();
    // The folders' own folder, its two files picked, the others told once.
    EXPECT_EQ(current_directory(), work);
    EXPECT_EQ(shown_files(w), QStringList({"a/IMG_1.jpg", "b/IMG_3.jpg"}));
    // The field shows the count of picked files, while the control interface still reads the
    // stored pattern.
    EXPECT_EQ(w.edit(control::search_pattern)->text(), "2 selected files");
    EXPECT_EQ(controls().text(control::search_pattern), "*.*") << "the pattern a preset or the last window keeps";
    ASSERT_EQ(boxes.shown.size(), 1u);
    // One box lists every entry left out, each with its full path and reason.
    EXPECT_EQ(boxes.shown[0].text,
              "Some files given are left out:\n" + work + "/a/gone.jpg: no such file\n" + work + "/b: names a folder, not a file");

    // Every page takes exactly them; they stay the window's under their new names, and
    // back again after the undo.
    controls().set_text(control::exchange_text, "IMG_");
    controls().set_text(control::exchange_with, "H_");
    w.control_as<QPushButton>(control::go_exchange)->click();
    // Only the picked IMG_1 and IMG_3 are renamed; IMG_2 in the same folder and IMG_9 keep their
    // names.
    EXPECT_EQ(dir.names("work/a"), (std::vector<std::string>{"H_1.jpg", "IMG_2.jpg"}));
    EXPECT_EQ(dir.names("work/b"), (std::vector<std::string>{"H_3.jpg"}));
    EXPECT_TRUE(dir.exists("work/IMG_9.jpg"));
    EXPECT_EQ(shown_files(w), QStringList({"a/H_1.jpg", "b/H_3.jpg"}));
    // The undo item restores the old names, and the list follows them back.
    qobject_cast<QAction*>(w.control(control::undo_item))->trigger();
    EXPECT_EQ(dir.names("work/a"), (std::vector<std::string>{"IMG_1.jpg", "IMG_2.jpg"}));
    EXPECT_EQ(shown_files(w), QStringList({"a/IMG_1.jpg", "b/IMG_3.jpg"}));

    // A pattern typed takes the directory's own files again.
    QLineEdit* pattern = w.edit(control::search_pattern);
    pattern->selectAll();
    QTest::keyClicks(pattern, "*.jpg");
    EXPECT_EQ(shown_files(w), QStringList({"IMG_9.jpg"}));
    // Typing a pattern drops the picked files, so the list shows work's own matching files again.
    EXPECT_FALSE(controls().picked_files());
}

class CloseTest : public WindowTest {
protected:
    // Seeds the working folder with all five names, including the .previous pair.
    void write_working_files()
    {
        // With the last way back as a killed rename process left it aside.
        for (const char* name : {"rename.tmp", "rename_undo.tmp", "rename_acdc_undo.tmp", "rename_undo.tmp.previous",
                                 "rename_undo.dir.previous"})
            write_file(working_folder() + "/" + name, "x\r\n");
    }
    // Lists the per-user folder under tmp named with the current user id.
    std::vector<std::string> working_file_names() { return dir.names("tmp/nimbrel-" + std::to_string(getuid())); }
};

TEST_F(CloseTest, OkDeletesTheWorkingFilesCancelKeepsThemAndTheNextCloseAsksAgain)
{
    MainWindow& w = start();
    write_working_files();

    boxes.answers = {Answer::Cancel};
    // Cancel makes close() return false, and the window stays visible.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // The lock file the close took stays (another process may wait on it).
    EXPECT_EQ(working_file_names(),
              (std::vector<std::string>{"rename.lock", "rename.tmp", "rename_acdc_undo.tmp", "rename_undo.dir.previous",
                                        "rename_undo.tmp", "rename_undo.tmp.previous"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "You have tried to end this application !");
    // The first line as it always was; the second says that the history stays.
    EXPECT_EQ(boxes.shown[0].text, "This will also delete all undo-files. Do you wish to proceed ?\n"
                                   "The history (Extra > History) keeps the last rename processes, and nimbrel "
                                   "--undo can still undo them.");
    // The question offers both OK and Cancel.
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::OkCancel);

    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(w.close());
    // The OK close adds only its question box, bringing the total to two, and every working file
    // except the lock is deleted.
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(working_file_names(), std::vector<std::string>{"rename.lock"});
    EXPECT_FALSE(w.isVisible());
    // An interactive close records no exit code.
    EXPECT_TRUE(exit_codes.empty());
}

TEST_F(CloseTest, OkWithoutWorkingFilesClosesWithoutAnyOtherBox)
{
    MainWindow& w = start();
    EXPECT_TRUE(w.close());
    // With no working files present, the question is still the only box shown.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(CloseTest, AutomatedRunClosesWithoutQuestionAndDeletesTheWorkingFiles)
{
    MainWindow& w = start();
    write_working_files();
    // Setting an automation letter marks the session as automated, so close asks nothing and
    // deletes the files.
    w.session().set_automation_letter('e');
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(working_file_names(), std::vector<std::string>{"rename.lock"});
}

// A run from a terminal, stopped (SIGSTOP) while it holds the lock of the working files: the
// window closed meanwhile says on the box's second line that the files stay, and deletes
// none; the run, continued, records every rename it makes.
TEST_F(CloseTest, WhileAnotherProcessRenamesNothingIsDeletedAndTheRunKeepsItsUndoFile)
{
    // 5000 files keep the run busy long enough for it to be stopped part way through.
    constexpr int kFiles = 5000;
    const std::string photos = dir.make_dir("photos");
    char name[32];
    for (int i = 1; i <= kFiles; ++i) {
        // Names run from IMG_00001.jpg to IMG_05000.jpg, which easily fit in 32 bytes.
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        write_file(photos + "/" + name, name);
    }
    const auto renamed_on_disk = [&] {
        std::size_t renamed = 0;
        for (const std::string& entry : names_in(photos))
            renamed += entry.compare(0, 4, "Hol_") == 0;
        return renamed;
    };

    RenameWatch watch(photos);
    ProgramCall call;
    call.arguments = {"e," + photos + ",*.*,IMG,Hol"};
    // The child is started with an environment built by without_display from tmp.
    call.environment = without_display(tmp);
    RunningProgram run(call);
    // Waits until at least 20 renames are on disk, so the run is known to be renaming and to hold
    // the lock.
    ASSERT_GE(watch.wait_for(20, 30000, renamed_on_disk), 20u);
    run.kill(SIGSTOP);
    // If all 5000 were already renamed, the run may have released the lock, and the test would
    // prove nothing.
    ASSERT_LT(renamed_on_disk(), static_cast<std::size_t>(kFiles)) << "the run ended before it was stopped";

    MainWindow& w = start();
    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(w.close());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The close appends a third line naming the pid of the renaming process, and it deletes no
    // undo file.
    EXPECT_EQ(boxes.shown[0].text, "This will also delete all undo-files. Do you wish to proceed ?\n"
                                   "The history (Extra > History) keeps the last rename processes, and nimbrel "
                                   "--undo can still undo them.\nProcess " +
                                       std::to_string(run.pid()) +
                                       " is renaming files: the undo-files stay for its rename process, none is "
                                       "deleted.");
    EXPECT_TRUE(dir.exists(working_folder() + "/rename_undo.tmp"));
    EXPECT_TRUE(dir.exists(working_folder() + "/rename.tmp"));

    run.kill(SIGCONT);
    const ProgramResult result = run.wait();
    ASSERT_TRUE(result.finished);
    // A finished run exits with 1, the same code the automated timer run below records.
    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(renamed_on_disk(), static_cast<std::size_t>(kFiles));
    const std::vector<std::string> lines = lines_of_crlf(read_file(working_folder() + "/rename_undo.tmp"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], photos);
    // The undo file holds the directory line, then two lines per rename. 5000 renames make 10001
    // lines, and (10001 - 1) / 2 = 5000.
    EXPECT_EQ((lines.size() - 1) / 2, static_cast<std::size_t>(kFiles)) << "renames without their pairs";
}

TEST_F(WindowTest, GoButtonRunsTheRenameProcessThenTheDoneBoxAndTheFileListShowsTheNewNames)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/IMG_2.jpg", "2");
    MainWindow& w = start();
    controls().set_text(control::exchange_text, "IMG_");
    controls().set_text(control::exchange_with, "Holiday_");
    w.control_as<QPushButton>(control::go_exchange)->click();
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"Holiday_1.jpg", "Holiday_2.jpg"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The done box reports how many files were renamed.
    EXPECT_EQ(boxes.shown[0].text, "I'm done !\n2 files renamed");
    EXPECT_EQ(shown_files(w), QStringList({"Holiday_1.jpg", "Holiday_2.jpg"}));

    // Undo through the menu gives the old names back.
    w.control_as<QAction>(control::undo_item)->trigger();
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"IMG_1.jpg", "IMG_2.jpg"}));
    EXPECT_EQ(shown_files(w), QStringList({"IMG_1.jpg", "IMG_2.jpg"}));
    // A run started from the Go button is not automated, so no exit code is recorded.
    EXPECT_TRUE(exit_codes.empty());
}

TEST_F(WindowTest, FieldThatHoldsNoNumberStopsTheGoWithTheErrorDisplayAndNoDoneBox)
{
    dir.write("work/abc.txt", "x");
    MainWindow& w = start();
    // The throw leaves "x" in the field, so the Go button later meets text that is no number.
    EXPECT_THROW(controls().set_text(control::delete_position, "x"), ConversionError);
    w.control_as<QPushButton>(control::go_delete)->click();
    // Only the conversion error appears: no done box, no rename, and the window stays open.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_EQ(boxes.shown[0].text, "'x' is not a valid integer value");
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"abc.txt"});
    EXPECT_TRUE(w.isVisible());
}

TEST_F(WindowTest, TimerTickRunsItsPageOnceAndEndsAnAutomatedRun)
{
    dir.write("work/a.txt", "x");
    MainWindow& w = start();
    for (std::string_view name : {control::delete_timer, control::add_timer, control::number_timer, control::exchange_timer}) {
        // All four timers are idle after start, each with an interval of 10.
        EXPECT_FALSE(w.timer(name)->isActive()) << name;
        EXPECT_EQ(w.timer(name)->interval(), 10) << name;
    }
    controls().set_text(control::add_text, "x");
    w.session().set_automation_letter('a');
    // With letter 'a' set, starting add_timer runs the add page as an automated run.
    controls().start_timer(control::add_timer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exit_codes.empty(); }, 10000));
    QTest::qWait(50);  // further ticks would run it again
    // A single exit code of 1 shows that the page ran once and the run ended.
    EXPECT_EQ(exit_codes, std::vector<int>{1});
    EXPECT_FALSE(w.timer(control::add_timer)->isActive());
    // With add_position still at its start value 0, "x" is put in front, so a.txt becomes xa.txt.
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"xa.txt"});
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace nimbrel::test
