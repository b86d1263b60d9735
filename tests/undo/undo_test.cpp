/*
 * Drives UndoCommands::undo_click end to end on real files. Each test writes files under "photos",
 * plus an undo file holding the directory line and then old/new name pairs, and sometimes an
 * identities file. It clicks, then checks the folder, the boxes shown, the window's directory and
 * what is left of the undo files. The window starts in "elsewhere", so a rename there or a missing
 * directory change shows up. Scripted answers decide the description question, and on_show lets a
 * test look at the folder at the moment a box appears.
 */
#include "undo_fixture.h"

#include "platform/errors.h"

#include <cstdio>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

// The done box with no counts line, as shown after an error box when nothing was renamed.
const std::string kDone = kDoneText;
// In these tests it is asked only when every pair was undone and the description copy exists; when
// pairs are kept for a later undo, the copy is kept with them and no question is shown.
const std::string kQuestion = "Do you wish to undo the ACDC-filedescriptions, too ?";

// First line of a failed rename's box, with the cause added on the next line by each test. `from`
// is the current name and `to` the old one, the reverse of their order in the undo file.
std::string rename_error(const std::string& from, const std::string& to)
{
    return "Cannot rename " + from + " to " + to + ", perhaps the file is opened by another application !";
}

// The rename process ran in "photos"; the window shows "elsewhere" when the undo is given.
class UndoTest : public UndoFixture {
protected:
    // dir.enter puts the window in "elsewhere", so a test can tell the move to the recorded
    // directory apart from no move.
    UndoTest()
    {
        photos = dir.make_dir("photos");
        elsewhere = dir.make_dir("elsewhere");
        dir.enter("elsewhere");
    }

    std::string photos;
    std::string elsewhere;
};

TEST_F(UndoTest, ChainIsUndoneLastPairFirst)
{
    // b.jpg became c.jpg, then a.jpg became b.jpg.
    dir.write("photos/b.jpg", "was a");
    dir.write("photos/c.jpg", "was b");
    write_undo_file(photos, {"b.jpg", "c.jpg", "a.jpg", "b.jpg"});

    commands.undo_click();

    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(dir.read("photos/a.jpg"), "was a");
    EXPECT_EQ(dir.read("photos/b.jpg"), "was b");
    EXPECT_EQ(shown_texts(), std::vector<std::string>{undo_done("2 files renamed back")});
    EXPECT_EQ(shown_titles(), std::vector<std::string>{"Program-Message"});
    // After the undo the window shows the recorded directory, refreshed exactly once; the file
    // list may be reread more than once.
    EXPECT_EQ(controls.directory(), photos);
    EXPECT_EQ(controls.directory_refreshes, 1);
    EXPECT_GE(controls.file_list_rereads, 1);
    EXPECT_FALSE(undo_file_exists());
    // The name lists of the last rename are emptied, so they cannot feed another undo.
    EXPECT_TRUE(commands.old_names.empty());
    EXPECT_TRUE(commands.new_names.empty());
}

TEST_F(UndoTest, FailingPairsDoNotStopTheOthers)
{
    // Names of 255 characters on both sides show that this pair fails only because its old name is
    // taken.
    const std::string long_old(255, 'o');
    const std::string long_new(255, 'n');
    dir.write("photos/x.jpg", "was a");
    dir.write("photos/y.jpg", "was b");
    dir.write("photos/b.jpg", "another b");  // the old name is taken again
    dir.write("photos/z.jpg", "z");
    dir.write("photos/" + long_new, "long new");
    dir.write("photos/" + long_old, "long old taken");
    dir.write("photos/w.jpg", "was d");
    dir.write(files.acdc_undo_file_path, "descriptions\r\n");
    // The answer is scripted, but the question never comes, because pairs remain for a later undo.
    boxes.answers = {Answer::No};
    write_undo_file(photos, {"a.jpg", "x.jpg",          //
                             "b.jpg", "y.jpg",          //
                             "../outside.jpg", "z.jpg", // never leaves the directory
                             long_old, long_new,        //
                             "gone.jpg", "missing.jpg", //
                             "d.jpg", "w.jpg"});

    // Boxes come in undo order, last pair first. Of the 4 failures, the pair with "../" is
    // reported as invalid and dropped. The 3 others stay in the rewritten undo file in their
    // recorded order. That makes 2 renamed plus 4 failed, the 6 pairs in all.
    commands.undo_click();

    // A pair that no rename can have made is told as such and passed over; the others that
    // failed are kept, with the description copy, for the undo given again.
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{
                                 rename_error("missing.jpg", "gone.jpg") + "\nthe file is gone",
                                 rename_error(long_new, long_old) + "\n" + long_old + " already exists",
                                 "The undo file holds a pair of names that no rename made !\n\"z.jpg\" back to "
                                 "\"../outside.jpg\": a name is empty, \".\" or \"..\", or holds a \"/\"; the pair "
                                 "is passed over",
                                 rename_error("y.jpg", "b.jpg") + "\nb.jpg already exists",
                                 undo_done("2 files renamed back, 4 failed; the undo file keeps the 3 pairs not undone, "
                                           "the undo given again does the rest"),
                             }));
    EXPECT_EQ(dir.read("photos/a.jpg"), "was a");
    EXPECT_EQ(dir.read("photos/d.jpg"), "was d");
    EXPECT_EQ(dir.read("photos/b.jpg"), "another b");
    EXPECT_EQ(dir.read("photos/y.jpg"), "was b");
    EXPECT_EQ(dir.read("photos/z.jpg"), "z");
    EXPECT_EQ(dir.read("photos/" + long_old), "long old taken");
    EXPECT_EQ(dir.read("photos/" + long_new), "long new");
    // The "../" pair is never carried out, so nothing appears outside photos.
    EXPECT_FALSE(dir.exists("outside.jpg"));
    EXPECT_EQ(read_file(files.undo_file_path),
              crlf_lines({photos, "b.jpg", "y.jpg", long_old, long_new, "gone.jpg", "missing.jpg"}));
    EXPECT_TRUE(acdc_file_exists());
}

// A blank line still takes its place as a name, so the pairs stay aligned. ("", e.jpg) is
// rejected, and f.jpg/g.jpg is still read as a pair; dropping the blank would shift every later
// name.
TEST_F(UndoTest, BlankLineIsAnEmptyNameInItsPlace)
{
    dir.write("photos/x.jpg", "was a");
    dir.write("photos/e.jpg", "e");
    dir.write("photos/g.jpg", "was f");
    write_undo_file(photos, {"a.jpg", "x.jpg", "", "e.jpg", "f.jpg", "g.jpg"});

    commands.undo_click();

    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"The undo file holds a pair of names that no rename made !\n"
                                                       "\"e.jpg\" back to \"\": a name is empty, \".\" or \"..\", "
                                                       "or holds a \"/\"; the pair is passed over",
                                                       undo_done("2 files renamed back, 1 failed")}));
    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"a.jpg", "e.jpg", "f.jpg"}));
}

// Anything short of one whole pair is nothing to undo. The result is an error box and then the
// done box with no counts, while the undo file, the description copy and the window's directory
// all stay as they were.
TEST_F(UndoTest, NoPairMeansNothingToUndo)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"zero bytes", ""},
        {"directory line alone", crlf_lines({photos})},
        {"directory line and one name", crlf_lines({photos, "a.jpg"})},
    };
    dir.write("photos/a.jpg", "a");
    dir.write("photos/b.jpg", "b");
    dir.write(files.acdc_undo_file_path, "descriptions\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no boxes recorded and the same folder, then writes its own undo
        // file bytes.
        boxes.shown.clear();
        write_file(files.undo_file_path, c.bytes);

        commands.undo_click();

        EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Nothing to undo !", kDone}));
        EXPECT_EQ(shown_titles(), (std::vector<std::string>{"There was an error !", "Program-Message"}));
        EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"a.jpg", "b.jpg"}));
        EXPECT_EQ(controls.directory(), elsewhere);
        EXPECT_EQ(read_file(files.undo_file_path), c.bytes);
        EXPECT_TRUE(acdc_file_exists());
        EXPECT_EQ(controls.directory_refreshes, 0);
    }
}

// After the directory line, three names make one pair and a lone name. The lone c.jpg, which also
// lacks a line end, is ignored, so c.jpg keeps its name.
TEST_F(UndoTest, OddLastLineIsIgnored)
{
    dir.write("photos/b.jpg", "was a");
    dir.write("photos/c.jpg", "c");
    write_file(files.undo_file_path, photos + "\r\na.jpg\r\nb.jpg\r\nc.jpg");

    commands.undo_click();

    EXPECT_EQ(shown_texts(), std::vector<std::string>{undo_done("1 file renamed back")});
    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_EQ(dir.read("photos/a.jpg"), "was a");
}

// A complete undo removes the undo file, so the second click reports that it cannot open it and
// renames nothing.
TEST_F(UndoTest, SecondUndoFindsNoUndoFile)
{
    dir.write("photos/b.jpg", "was a");
    write_undo_file(photos, {"a.jpg", "b.jpg"});

    commands.undo_click();
    boxes.shown.clear();
    commands.undo_click();

    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Cannot open undofile !", kDone}));
    EXPECT_EQ(dir.names("photos"), std::vector<std::string>{"a.jpg"});
}

// With the identities of the files renamed, the undo renames back the very file renamed: one
// that has its old name already is passed over, another file under a new name is not
// renamed, and its pair is kept with its identity for the undo given again.
TEST_F(UndoTest, TheIdentityOfEachFileSaysWhereItIs)
{
    dir.write("photos/x.jpg", "was a");
    dir.write("photos/y.jpg", "was b");
    dir.write("photos/c.jpg", "was c, never renamed");
    // An identity here is the device and inode numbers from lstat, written as "dev ino". A rename
    // keeps them, but a new file moved over the name has another inode.
    const auto identity = [&](const std::string& name) {
        struct stat st;
        EXPECT_EQ(lstat((photos + "/" + name).c_str(), &st), 0) << name;
        return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
    };
    // Taken before x.jpg is replaced, so it names the file the rename made.
    const std::string a_identity = identity("x.jpg");
    write_undo_file(photos, {"a.jpg", "x.jpg", "b.jpg", "y.jpg", "c.jpg", "z.jpg"});
    // One identity line per pair, in pair order.
    write_file(files.identities_path, crlf_lines({a_identity, identity("y.jpg"), identity("c.jpg")}));
    // Another program saved x.jpg anew, as another file.
    dir.write("photos/x.new", "another x");
    ASSERT_EQ(rename((photos + "/x.new").c_str(), (photos + "/x.jpg").c_str()), 0);
    dir.write(files.acdc_undo_file_path, "descriptions\r\n");

    // Trace: a/x fails because x.jpg is another file now, and is kept; b/y is renamed back; c.jpg
    // still has its recorded identity under its old name, so it counts as having its old name
    // already.
    commands.undo_click();

    EXPECT_EQ(shown_texts(),
              (std::vector<std::string>{rename_error("x.jpg", "a.jpg") + "\nx.jpg is another file now than the one renamed",
                                        undo_done("1 file renamed back, 1 failed, 1 had its old name already; the undo "
                                                  "file keeps the pair not undone, the undo given again does the rest")}));
    EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"b.jpg", "c.jpg", "x.jpg"}));
    EXPECT_EQ(dir.read("photos/x.jpg"), "another x");
    EXPECT_EQ(read_file(files.undo_file_path), crlf_lines({photos, "a.jpg", "x.jpg"}));
    // The identities file is cut down to the lines of the kept pairs, so it still matches the undo
    // file line for line.
    EXPECT_EQ(read_file(files.identities_path), crlf_lines({a_identity}));
    EXPECT_TRUE(acdc_file_exists()) << "the description copy waits for the undo that ends it";
}

// An identities file that is not the undo file's (lines for other pairs) is passed over:
// the undo goes by the names, as for an undo file without one.
TEST_F(UndoTest, IdentitiesOfAnotherUndoFileArePassedOver)
{
    dir.write("photos/x.jpg", "was a");
    write_undo_file(photos, {"a.jpg", "x.jpg"});
    // Three identity lines for a single pair cannot belong to this undo file. The undo goes by
    // names alone and removes the identities file afterwards.
    write_file(files.identities_path, crlf_lines({"1 2", "3 4", "5 6"}));

    commands.undo_click();

    EXPECT_EQ(shown_texts(), std::vector<std::string>{undo_done("1 file renamed back")});
    EXPECT_EQ(dir.read("photos/a.jpg"), "was a");
    EXPECT_FALSE(dir.exists(files.identities_path));
}

// on_show checks the folder at the moment the question appears, so the rename must already be done
// by then. Yes puts the copy taken before back over photos/descript.ion, while No leaves the
// converted one. Either way the shown directory's descript.ion is untouched and both undo files
// are gone.
TEST_F(UndoTest, DescriptionQuestionAfterTheRenames)
{
    struct Case {
        Answer answer;
        std::string description_after;
    };
    const std::vector<Case> cases = {
        {Answer::Yes, "b.jpg copy taken before\r\n"},
        {Answer::No, "\"a.jpg\" converted\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == Answer::Yes ? "Yes" : "No");
        boxes.shown.clear();
        // Each case goes back to "elsewhere", since the previous undo moved the window to photos.
        dir.enter("elsewhere");
        dir.write("photos/a.jpg", "was b");
        dir.write("photos/descript.ion", "\"a.jpg\" converted\r\n");
        dir.write("elsewhere/descript.ion", "shown directory\r\n");
        dir.write(files.acdc_undo_file_path, "b.jpg copy taken before\r\n");
        write_undo_file(photos, {"b.jpg", "a.jpg"});
        boxes.answers = {c.answer};
        bool renamed_when_asked = false;
        boxes.on_show = [&](const ScriptedMessageBoxes::Shown& box) {
            if (box.text == kQuestion)
                renamed_when_asked = dir.exists("photos/b.jpg") && !dir.exists("photos/a.jpg");
        };

        commands.undo_click();

        EXPECT_EQ(shown_texts(), (std::vector<std::string>{kQuestion, undo_done("1 file renamed back")}));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].title, "Request");
        EXPECT_EQ(boxes.shown[0].buttons, Buttons::YesNo);
        EXPECT_TRUE(renamed_when_asked);
        EXPECT_EQ(dir.read("photos/descript.ion"), c.description_after);
        EXPECT_EQ(dir.read("elsewhere/descript.ion"), "shown directory\r\n");
        EXPECT_FALSE(undo_file_exists());
        EXPECT_FALSE(acdc_file_exists());
        // b.jpg is removed so that the next case's rename of a.jpg back to b.jpg has a free name.
        std::remove((dir / "photos/b.jpg").c_str());
    }
}

// A recorded directory that is gone, is a plain file, or is empty makes undo_click throw
// InputOutputError before any box, rename or directory change. The undo files, the name lists and
// undo_count all stay untouched.
TEST_F(UndoTest, DirectoryThatCannotBeEnteredRenamesNothing)
{
    struct Case {
        const char* what;
        std::string directory;
    };
    const std::vector<Case> cases = {
        {"vanished directory", dir / "gone"},
        {"a file in its place", dir / "plain.txt"},
        {"empty directory line", ""},
    };
    dir.write("plain.txt", "not a directory");
    // The names also exist where the window stands; nothing there may be touched.
    dir.write("elsewhere/x.jpg", "x");
    dir.write(files.acdc_undo_file_path, "descriptions\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        write_undo_file(c.directory, {"a.jpg", "x.jpg"});

        EXPECT_THROW(commands.undo_click(), InputOutputError);

        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(controls.directory(), elsewhere);
        EXPECT_EQ(dir.names("elsewhere"), std::vector<std::string>{"x.jpg"});
        EXPECT_TRUE(undo_file_exists());
        EXPECT_TRUE(acdc_file_exists());
        EXPECT_TRUE(commands.old_names.empty());
        EXPECT_TRUE(commands.new_names.empty());
        EXPECT_EQ(commands.undo_count, 0);
    }

    // Once the directory is back, the same undo file works.
    dir.make_dir("gone");
    dir.write("gone/x.jpg", "was a");
    write_undo_file(dir / "gone", {"a.jpg", "x.jpg"});
    boxes.shown.clear();
    // This time every pair is undone and the description copy exists, so the question is shown; No
    // leaves the descriptions as they are.
    boxes.answers = {Answer::No};
    commands.undo_click();
    EXPECT_EQ(dir.names("gone"), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{kQuestion, undo_done("1 file renamed back")}));
}

// The recorded directory is over 410 characters ("photos" plus four 101-character parts), and each
// name of the first pair is 254 characters. Every line must therefore be read whole, not cut at a
// fixed length.
TEST_F(UndoTest, LongLinesAreReadWhole)
{
    // A recorded directory longer than any name buffer, and names of the longest kind.
    std::string deep = "photos";
    for (int i = 0; i < 4; ++i) {
        deep += "/" + std::string(100, static_cast<char>('a' + i));
        dir.make_dir(deep);
    }
    const std::string old_name(254, 'o');
    const std::string new_name = std::string(250, 'n') + ".jpg";
    dir.write(deep + "/" + new_name, "content");
    write_undo_file(dir / deep, {old_name, new_name, "p.jpg", "q.jpg"});
    // The second pair checks that reading goes on correctly past the long lines.
    dir.write(deep + "/q.jpg", "q");

    commands.undo_click();

    EXPECT_EQ(shown_texts(), std::vector<std::string>{undo_done("2 files renamed back")});
    EXPECT_EQ(controls.directory(), dir / deep);
    EXPECT_EQ(dir.names(deep), (std::vector<std::string>{old_name, "p.jpg"}));
}

} // namespace
} // namespace nimbrel::test
