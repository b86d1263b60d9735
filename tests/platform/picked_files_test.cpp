// Files picked one by one: the folder they share, found through links to folders, and the
// paths beneath it; paths that name no file to rename, each with its reason.
#include "platform/picked_files.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <cstdlib>
#include <unistd.h>

namespace nimbrel {
namespace {

using test::TestDir;

std::string real_path(const std::string& path)
{
    char buffer[PATH_MAX];
    // realpath resolves links and dots; on failure the path is returned unchanged. The expected
    // folders go through it because read_picked_files reports folders with links resolved.
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

TEST(PickedFiles, TheSharedFolderAndThePathsBeneathIt)
{
    TestDir dir;
    // Each file holds its own name, and DCIMX sits beside DCIM to test a shared name beginning.
    for (const char* name : {"card/DCIM/100CANON/IMG_1.JPG", "card/DCIM/100CANON/IMG_2.JPG", "card/DCIM/101CANON/IMG_3.JPG",
                             "card/DCIM/IMG_4.JPG", "card/DCIMX/IMG_5.JPG"}) {
        const std::string path(name);
        // The parent folder is the path up to its last slash, for example "card/DCIM/100CANON" for
        // IMG_1.JPG.
        std::filesystem::create_directories(dir / path.substr(0, path.rfind('/')));
        dir.write(name, name);
    }
    // The link lets one file be given twice by two spellings, which must collapse to one path.
    ASSERT_EQ(symlink((dir / "card/DCIM/101CANON").c_str(), (dir / "shortcut").c_str()), 0);
    const std::string card = real_path(dir / "card");
    // Each case lists the given paths, the folder they are expected to share and the expected
    // paths relative to it.
    const struct {
        std::vector<std::string> given;
        std::string directory;
        std::vector<std::string> paths;
    } cases[] = {
        {{dir / "card/DCIM/100CANON/IMG_2.JPG", dir / "card/DCIM/100CANON/IMG_1.JPG"},
         card + "/DCIM/100CANON",
         {"IMG_1.JPG", "IMG_2.JPG"}},
        // The same file twice, once through a link to its folder.
        {{dir / "card/DCIM/101CANON/IMG_3.JPG", dir / "shortcut/IMG_3.JPG", dir / "card/DCIM/100CANON/IMG_1.JPG"},
         card + "/DCIM",
         {"100CANON/IMG_1.JPG", "101CANON/IMG_3.JPG"}},
        {{dir / "card/DCIM/IMG_4.JPG", dir / "card/DCIM/100CANON/../101CANON/IMG_3.JPG"},
         card + "/DCIM",
         {"101CANON/IMG_3.JPG", "IMG_4.JPG"}},
        // DCIMX shares no more than card/ with DCIM: a name's beginning is no folder.
        {{dir / "card/DCIM/IMG_4.JPG", dir / "card/DCIMX/IMG_5.JPG"}, card, {"DCIM/IMG_4.JPG", "DCIMX/IMG_5.JPG"}},
        {{dir / "card/DCIM/IMG_4.JPG", "/proc/version"}, "/", {card.substr(1) + "/DCIM/IMG_4.JPG", "proc/version"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.front());
        const PickedFilesRead read = read_picked_files(c.given);
        EXPECT_TRUE(read.refused.empty());
        EXPECT_EQ(read.files.directory, c.directory);
        // Paths come back sorted by bytes, not in the order given, so the expected list is sorted
        // the same way before comparing.
        std::vector<std::string> in_byte_order = c.paths;
        std::sort(in_byte_order.begin(), in_byte_order.end());
        EXPECT_EQ(read.files.paths, in_byte_order);
    }
}

TEST(PickedFiles, PathsThatNameNoFileToRenameAreRefusedEachWithItsReason)
{
    TestDir dir;
    std::filesystem::create_directories(dir / "photos/album");
    dir.write("photos/a.jpg", "a");
    dir.write("photos/.hidden.jpg", "h");
    // The file name holds a real line break, so that a refusal by form can be tested.
    dir.write("photos/line\nbreak.jpg", "l");
    // What the form of a path says, and whether its folder can be reached.
    const PickedFilesRead read = read_picked_files({dir / "photos/album/", dir / "photos/..", dir / "nowhere/a.jpg",
                                                    dir / "photos/.hidden.jpg", dir / "photos/line\nbreak.jpg",
                                                    dir / "photos/a.jpg", dir / "photos/album", dir / "photos/gone.jpg",
                                                    "/dev/null"});
    // Only refusals that follow from a path's form or from a missing folder appear here. album
    // without a slash, gone.jpg and /dev/null pass this read and are judged later by
    // refusal_of_picked.
    const std::vector<std::string> refused = {
        dir / "photos/album/: names a folder, not a file",
        dir / "photos/..: names a folder, not a file",
        dir / "nowhere/a.jpg: no such folder",
        dir / "photos/.hidden.jpg: a hidden file (its name begins with a dot), which no rename process takes",
        dir / "photos/line\nbreak.jpg: its path holds a line break, which the undo file cannot carry",
    };
    EXPECT_EQ(read.refused, refused);
    // What the file is, asked of the files that passed.
    const std::string photos = real_path(dir / "photos");
    // The passing paths include "/dev/null", so the folder they share is the root.
    EXPECT_EQ(read.files.directory, "/");
    // An empty reason means the file is accepted for renaming.
    EXPECT_EQ(refusal_of_picked(photos, "a.jpg"), "");
    EXPECT_EQ(refusal_of_picked(photos, "album"), "names a folder, not a file");
    EXPECT_EQ(refusal_of_picked(photos, "gone.jpg"), "no such file");
    EXPECT_EQ(refusal_of_picked("/", "dev/null"), "is not a regular file");
}

TEST(PickedFiles, AListIsCutAtLineEndsOrAtNuls)
{
    EXPECT_EQ(paths_of_list("a b.jpg\n\nc.jpg", false), (std::vector<std::string>{"a b.jpg", "c.jpg"}));
    // The length 14 is needed because a string built from the literal alone would stop at its
    // first NUL. Cut at NULs, a line break stays inside a name, and the trailing NUL adds no empty
    // entry.
    EXPECT_EQ(paths_of_list(std::string("a\nb.jpg\0c.jpg\0", 14), true), (std::vector<std::string>{"a\nb.jpg", "c.jpg"}));
    // Empty input yields no paths.
    EXPECT_TRUE(paths_of_list("", false).empty());
}

} // namespace
} // namespace nimbrel
