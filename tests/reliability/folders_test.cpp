// Template runs across folders with the real program: files taken from the folders below
// the chosen directory, files sent into folders the template names, and the undo of both,
// also after kills at every step; nothing ever lands outside the chosen directory.
#include "reliability_fixture.h"

#include "media_files.h"

#include "engine/messages.h"
#include "engine/new_name_check.h"
#include "platform/file_ops.h"

#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// Every regular file below `root` (its path relative to it, its bytes) and every folder.
struct Tree {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    // Folders count as well as files, so an empty folder left or lost makes two trees differ even
    // when every file matches.
    bool operator==(const Tree& other) const { return files == other.files && folders == other.folders; }
};

// Walks the tree depth first with `prefix` either empty or ending in "/", so keys come out
// relative to `root`. `lstat` does not follow links, so a symbolic link is neither a folder nor a
// regular file: it is neither recorded nor entered, and a linked folder's contents never enter the
// tree. A folder that cannot be opened, or an entry gone before `lstat`, is skipped silently, so a
// missing root gives an empty tree.
void read_tree(const std::string& root, const std::string& prefix, Tree& tree)
{
    DIR* dir = opendir((root + "/" + prefix).c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = prefix + name;
        struct stat st;
        if (lstat((root + "/" + path).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            tree.folders.insert(path);
            read_tree(root, path + "/", tree);
        } else if (S_ISREG(st.st_mode)) {
            tree.files[path] = read_file(root + "/" + path);
        }
    }
    closedir(dir);
}

Tree tree_of(const std::string& root)
{
    Tree tree;
    read_tree(root, "", tree);
    return tree;
}

// Folders come first, each with a trailing slash, then files with their sizes; both are in sorted
// order because they come from a set and a map.
std::string describe(const Tree& tree)
{
    std::string text;
    for (const std::string& folder : tree.folders)
        text += folder + "/\n";
    for (const auto& [path, bytes] : tree.files)
        text += path + " (" + std::to_string(bytes.size()) + " bytes)\n";
    return text;
}

// The %02d fields pad to two digits, so day 1 at 10:00 gives "…:01 10:00:00". Only day and time
// vary; the year and month are fixed in the format.
std::string exif_date(int day, int hour, int minute) 
{
    char text[32];
    std::snprintf(text, sizeof text, "2026:07:%02d %02d:%02d:00", day, hour, minute);
    return text;
}

// A camera card: DCIM/100CANON and DCIM/101CANON with photos taken in July and August 2026
// (two of them in the same second, in different folders), a MISC folder the pattern does
// not reach into by name, and a file in the card's own folder.
struct Card {
    // The body runs after every member below is initialised, `made_dirs` included, so the DCIM
    // folders exist before any photo is written.
    Card()
    {
        // This photo and the one in 101CANON share a timestamp, which forces the `{c}` suffix on
        // the second of them.
        write_photo(card + "/DCIM/100CANON/IMG_0001.JPG", PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", exif_date(1, 10, 0)}});
        write_photo(card + "/DCIM/100CANON/IMG_0002.JPG", PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", exif_date(2, 11, 30)}});
        write_photo(card + "/DCIM/101CANON/IMG_0001.JPG", PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", exif_date(1, 10, 0)}});
        write_photo(card + "/DCIM/101CANON/IMG_0103.JPG", PhotoKind::Jpeg,
                    {{"Exif.Photo.DateTimeOriginal", "2026:08:15 09:00:00"}});
        dir.write("card/DCIM/readme.txt", "not a photo");
        // Taken last, so `before` holds the four photos, readme.txt and the three DCIM folders
        // that every undo must restore exactly.
        before = tree_of(card);
    }
    ProgramCall call(const std::string& pattern, const std::string& template_text) const
    {
        // Both calls share `tmp`, so the undo finds the run's private folder and its undo file.
        // `arguments` is replaced whole: with "t,<dir>,<pattern>,<template>" here, with "--undo"
        // below.
        ProgramCall made = exchange_call(tmp, card, "");
        made.arguments = {"t," + card + "," + pattern + "," + template_text};
        return made;
    }
    ProgramCall undo() const
    {
        ProgramCall made = exchange_call(tmp, card, "");
        made.arguments = {"--undo"};
        return made;
    }
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string card = dir.make_dir("card");
    const std::string folder = private_folder(tmp);
    Tree before;

    // Members are initialised in declaration order. This lambda therefore runs after `dir` and
    // `card` exist and before the constructor body writes into the subfolders. The bool only gives
    // the call a place to run.
    bool made_dirs = [this] {
        dir.make_dir("card/DCIM");
        dir.make_dir("card/DCIM/100CANON");
        dir.make_dir("card/DCIM/101CANON");
        return true;
    }();
};

// IMG_0002.JPG, taken on day 2 at 11:30:00, becomes `<year>/<month>/<date>_113000.jpg`.
// `{ext|lower}` turns JPG into jpg, and `{c}` adds "-1" to the second name that would collide.
constexpr const char* kByDate = "{taken:%Y}/{taken:%m}/{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}";

TEST(Folders, ACardSortedIntoYearAndMonthFoldersAndUndone)
{
    Card card;
    const ProgramResult run = run_program(card.call("**/*.JPG", kByDate));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err, "");

    const Tree after = tree_of(card.card);
    // readme.txt stays where it is because "*.JPG" does not match it. Only file paths are compared
    // here; the emptied DCIM folders are not.
    const std::set<std::string> sorted = {"2026/07/20260701_100000.jpg", "2026/07/20260701_100000-1.jpg",
                                          "2026/07/20260702_113000.jpg", "2026/08/20260815_090000.jpg",
                                          "DCIM/readme.txt"};
    std::set<std::string> files;
    for (const auto& [path, bytes] : after.files)
        files.insert(path);
    EXPECT_EQ(files, sorted) << describe(after);
    // The first of the two photos of one second is the one of the first folder.
    EXPECT_EQ(after.files.at("2026/07/20260701_100000.jpg"), card.before.files.at("DCIM/100CANON/IMG_0001.JPG"));
    EXPECT_EQ(after.files.at("2026/07/20260701_100000-1.jpg"), card.before.files.at("DCIM/101CANON/IMG_0001.JPG"));

    // The undo file's form across folders: its version, the directory, the folders made
    // ahead of the renames into them.
    const std::string undo_bytes = read_file(card.folder + "rename_undo.tmp");
    // Everything before the first "DCIM/" is the header: a version line, the chosen directory,
    // then one "/mkdir" entry per folder. Only the year and first month folder come before the
    // first pair; the later month's folder is logged when it is first needed.
    EXPECT_EQ(undo_bytes.substr(0, undo_bytes.find("DCIM/")),
              "nimbrel undo 2\r\n" + card.card + "\r\n/mkdir\r\n2026\r\n/mkdir\r\n2026/07\r\n");
    // A pair is the old relative path, then the new one, each ending in CRLF.
    EXPECT_NE(undo_bytes.find("DCIM/100CANON/IMG_0001.JPG\r\n2026/07/20260701_100000.jpg\r\n"), std::string::npos);

    const ProgramResult undone = run_program(card.undo());
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    // Three folders: the year folder and both month folders. The undo removes them because they
    // are empty once the four photos go back.
    EXPECT_NE((undone.out + undone.err).find("4 files renamed back, 3 folders it made removed"), std::string::npos)
        << undone.out << undone.err;
    const Tree back = tree_of(card.card);
    // The whole-tree comparison also checks that the emptied 100CANON and 101CANON folders
    // survived the undo.
    EXPECT_TRUE(back == card.before) << describe(back);
}

// Which files a pattern takes: the card's own folder, one level below, every level.
struct Reach {
    const char* pattern;
    bool subfolders;  // --subfolders
    std::set<std::string> renamed;
};

class PatternReachTest : public ::testing::TestWithParam<Reach> {};

// root/linked points at a folder outside the root. A pattern that descended through links would
// rename o.jpg, and the later `outside_before` check would catch it.
TEST_P(PatternReachTest, TakesTheFilesOfItsDepthNeverThroughALink)
{
    const Reach reach = GetParam();
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string root = dir.make_dir("root");
    dir.make_dir("outside");
    dir.write("outside/o.jpg", "outside");
    dir.make_dir("root/a");
    dir.make_dir("root/a/b");
    dir.write("root/top.jpg", "top");
    dir.write("root/a/one.jpg", "one");
    dir.write("root/a/b/two.jpg", "two");
    dir.write("root/a/b/two.txt", "text");
    ASSERT_EQ(symlink((dir / "outside").c_str(), (root + "/linked").c_str()), 0);
    const Tree outside_before = tree_of(dir / "outside");

    ProgramCall call = exchange_call(tmp, root, "");
    // `{folder}` is the name of the file's own folder: top.jpg in root becomes root-top.jpg, and
    // a/one.jpg becomes a/a-one.jpg.
    call.arguments = {"t," + root + "," + reach.pattern + ",{folder}-{name}.{ext}"};
    if (reach.subfolders)
        call.arguments.insert(call.arguments.begin(), "--subfolders");
    const ProgramResult run = run_program(call);
    EXPECT_EQ(run.exit_code, 1) << run.err;

    // No original name holds a dash, so a dash marks a renamed file. two.txt never matches a
    // "*.jpg" pattern.
    std::set<std::string> renamed;
    for (const auto& [path, bytes] : tree_of(root).files)
        if (path.find('-') != std::string::npos)
            renamed.insert(path);
    EXPECT_EQ(renamed, reach.renamed);
    EXPECT_TRUE(tree_of(dir / "outside") == outside_before) << describe(tree_of(dir / "outside"));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PatternReachTest,
    ::testing::Values(Reach{"*.jpg", false, {"root-top.jpg"}}, Reach{"*/*.jpg", false, {"a/a-one.jpg"}},
                      Reach{"*/*/*.jpg", false, {"a/b/b-two.jpg"}},
                      Reach{"**/*.jpg", false, {"root-top.jpg", "a/a-one.jpg", "a/b/b-two.jpg"}},
                      Reach{"*.jpg", true, {"root-top.jpg", "a/a-one.jpg", "a/b/b-two.jpg"}}));

TEST(Folders, TwoFilesOfTwoFoldersSwapTheirPlacesAndTheUndoSwapsThemBack)
{
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string root = dir.make_dir("root");
    dir.make_dir("root/a");
    dir.make_dir("root/b");
    dir.write("root/a/b.txt", "first");
    dir.write("root/b/a.txt", "second");
    const Tree before = tree_of(root);

    ProgramCall call = exchange_call(tmp, root, "");
    // Each file's name is the other's folder, so a/b.txt goes to b/a.txt while b/a.txt goes to
    // a/b.txt. Each target is held by the other source until it moves.
    call.arguments = {"t," + root + ",*/*.txt,{name}/{folder}.{ext}"};
    const ProgramResult run = run_program(call);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(dir.read("root/b/a.txt"), "first");
    EXPECT_EQ(dir.read("root/a/b.txt"), "second");
    // root/a holds only the swapped-in file: no intermediate name is left behind.
    EXPECT_EQ(dir.names("root/a"), std::vector<std::string>{"b.txt"});

    call.arguments = {"--undo"};
    const ProgramResult undone = run_program(call);
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_TRUE(tree_of(root) == before) << describe(tree_of(root));
}

class RefusedFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedFolder, IsToldWithItsReasonAndNothingMoves)
{
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    dir.make_dir("deep");
    const std::string root = dir.make_dir("deep/root");
    dir.write("deep/root/IMG_1.jpg", "photo");
    // The tree is read from the root's parent, so a file sent there by "../" or "a/../../" would
    // show up as a difference.
    const Tree before = tree_of(dir / "deep");

    ProgramCall call = exchange_call(tmp, root, "");
    call.arguments = {"t," + root + ",*.jpg," + GetParam()};
    const ProgramResult run = run_program(call);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(kFolderPartRefused), std::string::npos) << run.err;
    EXPECT_TRUE(tree_of(dir / "deep") == before) << describe(tree_of(dir / "deep"));
}

// Each template's folder part is "..", ".", empty, absolute or climbing out of the root. Every one
// must be refused before any file moves.
INSTANTIATE_TEST_SUITE_P(Folders, RefusedFolder,
                         ::testing::Values("../{name}.{ext}", "./{name}.{ext}", "a//{name}.{ext}", "/{name}.{ext}",
                                           "a/../../{name}.{ext}", "{name}/.."));

TEST(Folders, AFolderSwappedForALinkToOutsideDuringTheRunSendsNothingThere)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string root = dir.make_dir("root");
    const std::string outside = dir.make_dir("outside");
    fill_folder(root + "/a", "a", 40);
    fill_folder(root + "/b", "b", 40);

    ProgramCall call = exchange_call(tmp, root, "");
    call.arguments = {"t," + root + ",**/*.jpg,sorted/{folder}/{name}.{ext}"};
    // Every renameat2 call is slowed so that the folder can be swapped while the run is still
    // under way.
    RunningProgram run(slowed_at(call, "renameat2", 20000));
    // Once renames have begun, folder b goes outside and a link to it takes its place.
    for (int waited = 0; waited < 3000 && tree_of(root).folders.count("sorted") == 0; waited += 5)
        usleep(5000);
    ASSERT_EQ(rename((root + "/b").c_str(), (outside + "/b").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/b").c_str(), (root + "/b").c_str()), 0);
    const ProgramResult result = run.wait();
    EXPECT_EQ(result.exit_code, 1) << result.err;

    // Folder b's files never moved: none went to "sorted", none was renamed out there.
    const Tree out = tree_of(outside);
    EXPECT_EQ(out.files.size(), 40u);
    EXPECT_EQ(out.folders, std::set<std::string>{"b"});
    // Each file's content past its first two bytes is expected to be its original name, so every
    // file of b is still there, under its own name.
    for (const auto& [path, bytes] : out.files)
        EXPECT_EQ("b/" + bytes.substr(2), path);
    const Tree inside = tree_of(root);
    // Only a's 40 files reached sorted; none of b's went there, and none went through the link.
    for (const auto& [path, bytes] : inside.files)
        EXPECT_EQ(path.rfind("sorted/a/", 0), 0u) << path;
    EXPECT_EQ(inside.files.size(), 40u);
}

struct KillAt {
    const char* syscall;
    int when;
};

// Gives gtest a readable name for each parameter in failure output.
void PrintTo(const KillAt& kill, std::ostream* out) { *out << kill.syscall << " " << kill.when; }

class KilledFolderRun : public ::testing::TestWithParam<KillAt> {};

TEST_P(KilledFolderRun, TheUndoBringsEveryFileBackAndRemovesTheFoldersMade)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    const KillAt kill = GetParam();
    Card card;
    const ProgramResult killed = run_program(killed_at(card.call("**/*.JPG", kByDate), kill.syscall, kill.when));
    // A run that ended on its own would not test the undo of a cut-off run.
    EXPECT_EQ(killed.signal, SIGKILL) << "the run ended before it was killed: " << killed.err;

    const ProgramResult undone = run_program(card.undo());
    // "Nothing to undo" is accepted, but the tree must still match `before`.
    EXPECT_TRUE(undone.exit_code == 0 || undone.err.find("Nothing to undo") != std::string::npos) << undone.err;
    const Tree back = tree_of(card.card);
    EXPECT_TRUE(back == card.before) << describe(back);
}

// The card's run makes two folders (mkdirat 1, 2 and a third for August) and renames four files.
INSTANTIATE_TEST_SUITE_P(Folders, KilledFolderRun,
                         ::testing::Values(KillAt{"mkdirat", 1}, KillAt{"mkdirat", 2}, KillAt{"mkdirat", 3},
                                           KillAt{"renameat2", 1}, KillAt{"renameat2", 2},
                                           KillAt{"renameat2", 3}, KillAt{"renameat2", 4}));

TEST(Folders, AnUndoKilledPartWayAndGivenAgainPutsEveryFileBack)
{
    if (const std::string why = cannot_trace(); !why.empty())
        GTEST_SKIP() << why;
    // The undo itself is killed at its first, second or third renameat2 or unlinkat. A second undo
    // must then finish the job, so an undo has to be repeatable after partial progress.
    for (const char* syscall : {"renameat2", "unlinkat"}) {
        for (int when = 1; when <= 3; ++when) {
            Card card;
            ASSERT_EQ(run_program(card.call("**/*.JPG", kByDate)).exit_code, 1);
            const ProgramResult killed = run_program(killed_at(card.undo(), syscall, when));
            EXPECT_EQ(killed.signal, SIGKILL) << syscall << " " << when << ": " << killed.err;
            const ProgramResult again = run_program(card.undo());
            EXPECT_EQ(again.exit_code, 0) << again.err;
            const Tree back = tree_of(card.card);
            EXPECT_TRUE(back == card.before) << syscall << " " << when << "\n" << describe(back);
        }
    }
}

TEST(Folders, AFolderMadeThatHoldsAnotherFileStaysAndTheUndoSaysSo)
{
    Card card;
    ASSERT_EQ(run_program(card.call("**/*.JPG", kByDate)).exit_code, 1);
    // A file of the user's own in a folder the run made.
    card.dir.write("card/2026/08/mine.txt", "the user's");
    const ProgramResult undone = run_program(card.undo());
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    // The user's file keeps the month folder and, through it, the year folder. The message counts
    // both and names the first.
    EXPECT_NE((undone.out + undone.err).find("2 folders it made are not empty and stay (2026/08 and 1 more)"), std::string::npos)
        << undone.out << undone.err;
    EXPECT_EQ(card.dir.read("card/2026/08/mine.txt"), "the user's");
    EXPECT_FALSE(card.dir.exists("card/2026/07"));
    Tree back = tree_of(card.card);
    // Dropping the user's file and the two kept folders leaves exactly what the undo must have
    // restored.
    back.files.erase("2026/08/mine.txt");
    back.folders.erase("2026");
    back.folders.erase("2026/08");
    EXPECT_TRUE(back == card.before) << describe(back);
}

TEST(Folders, TheDescriptionConversionRefusesAProcessAcrossFoldersWithOneBox)
{
    Card card;
    card.dir.write("card/descript.ion", "IMG_0001.JPG A photo\r\n");
    ASSERT_EQ(run_program(card.call("**/*.JPG", kByDate)).exit_code, 1);
    // `undo()` is reused only for the shared private folder; its arguments are replaced.
    ProgramCall convert = card.undo();
    convert.arguments = {"--convert-descriptions"};
    const ProgramResult result = run_program(convert);
    EXPECT_NE(result.exit_code, 0);
    const std::vector<std::string> told = told_lines(result.err);
    ASSERT_GE(told.size(), 2u) << result.err;
    // Only the first two told lines are fixed; any further lines are not checked.
    EXPECT_EQ(std::vector<std::string>(told.begin(), told.begin() + 2),
              (std::vector<std::string>{"Cannot open the description file !",
                                        "the last rename process renamed across folders, and a description file "
                                        "describes one folder"}))
        << result.err;
    // The refused conversion leaves the description file byte for byte as it was.
    EXPECT_EQ(card.dir.read("card/descript.ion"), "IMG_0001.JPG A photo\r\n");
}

TEST(Folders, AMoveIntoAFolderOnAnotherVolumeFailsWithItsReason)
{
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string root = dir.make_dir("root");
    dir.write("root/IMG_1.jpg", "one");
    dir.write("root/IMG_2.jpg", "two");
    TestMount mount;
    // A 1 MiB tmpfs mounted inside the root. A rename from the root into it crosses volumes and
    // fails, and the test is skipped where mounting is not possible.
    if (!mount.tmpfs(root + "/elsewhere", 1 << 20))
        GTEST_SKIP() << mount.error();
    ProgramCall call = exchange_call(tmp, root, "");
    call.arguments = {"t," + root + ",*.jpg,elsewhere/{name}.{ext}"};
    const ProgramResult run = run_program(call);
    EXPECT_EQ(run.exit_code, 1);
    // One box for the folder, not one a file.
    EXPECT_EQ(told_lines(run.err),
              (std::vector<std::string>{cannot_rename("IMG_1.jpg"), std::string(kOtherVolume)}))
        << run.err;
    EXPECT_EQ(dir.read("root/IMG_1.jpg"), "one");
    EXPECT_EQ(dir.read("root/IMG_2.jpg"), "two");
}

} // namespace
} // namespace nimbrel::test
