/*
 * Checks the directory walks against plain reference listings. search_directory hands each
 * matching name of a regular file, or of a link to one, to a callback. list_directory splits one
 * walk into matching files and subdirectories. list_entries reports every entry with a flag for
 * files, to which pattern_takes is applied afterwards. search_directory_entries gives each name
 * with its ListedEntry in listed order, and ListingAhead answers lookups by name on an open
 * directory from chunks read ahead in that order, checked against changes made mid-walk and
 * against lookups out of order or too late.
 */
#include "platform/dir_search.h"

#include "test_dir.h"

#include "platform/wildcard.h"

#include <algorithm>
#include <random>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace nimbrel;
using nimbrel::test::TestDir;

namespace {

// The names are sorted so that results compare whatever order the directory gives them in.
std::vector<std::string> search(const std::string& pattern, const std::string& directory)
{
    std::vector<std::string> names;
    search_directory(pattern, [&](std::string_view name) { names.emplace_back(name); }, directory);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DirectorySearch, TakesRegularFilesAndLinksToThemOnly)
{
    TestDir dir;
    dir.write("b.txt");
    dir.write("A.jpg", "x");
    dir.write("README");
    dir.write(".hidden.txt");
    dir.make_dir("old");
    dir.make_dir("sub.d");
    // Every entry here but b.txt, A.jpg, README and link.txt is a kind or name the search leaves
    // out: a fifo, directories, a hidden file, links to a directory or to nothing, a socket, and
    // names holding a line feed, carriage return or 0x1a byte.
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(symlink("b.txt", (dir / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("old", (dir / "dirlink").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "dangling.txt").c_str()), 0);
    dir.write("line\nfeed.txt");
    dir.write("carriage\rreturn.txt");
    dir.write(std::string("eof\x1a.txt"));
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir / "sock.txt";
    // The path must fit sun_path with room for its terminating zero, which the zeroed address
    // supplies.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // "*.*" also takes README, which has no dot, and "*.JPG" takes A.jpg, so case is folded; the
    // empty pattern takes nothing.
    EXPECT_EQ(search("*.*", dir.path()), (std::vector<std::string>{"A.jpg", "README", "b.txt", "link.txt"}));
    EXPECT_EQ(search("*.txt", dir.path()), (std::vector<std::string>{"b.txt", "link.txt"}));
    EXPECT_EQ(search("*.JPG", dir.path()), (std::vector<std::string>{"A.jpg"}));
    EXPECT_TRUE(search("", dir.path()).empty());
    EXPECT_TRUE(search("nothing*", dir.path()).empty());
    close(sock);
}

TEST(DirectorySearch, SearchesTheCurrentDirectoryByDefaultAndSurvivesAMissingOne)
{
    TestDir dir;
    dir.write("one.txt");
    dir.enter();
    std::vector<std::string> names;
    // Without a directory argument the current one, entered above, is searched; a missing
    // directory gives no names.
    search_directory("*.*", [&](std::string_view name) { names.emplace_back(name); });
    EXPECT_EQ(names, std::vector<std::string>{"one.txt"});
    EXPECT_TRUE(search("*.*", dir / "missing").empty());
}

// The walk for both lists against the plain way: every entry looked at with stat.
TEST(DirectorySearch, OneWalkForBothListsAgreesWithStatOnRandomEntries)
{
    TestDir dir;
    std::mt19937 random(61216);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> letter(0, 25);
    std::vector<std::string> made;
    for (int i = 0; i < 300; ++i) {
        // Every ninth name is hidden and every 31st gets a carriage return after its second
        // character: i = 0 gives a dot, a letter, then a carriage return and "0.JPG".
        std::string name = (i % 9 == 0 ? "." : "") + std::string(1, static_cast<char>('a' + letter(random))) +
                           std::to_string(i) + (i % 2 ? ".txt" : ".JPG");
        if (i % 31 == 0)
            name.insert(2, "\r");
        const std::string path = dir / name;
        // Kinds 0 to 2 make a file, about three in eight; the rest make a directory, a fifo, a
        // link to the previous name (any kind, or the missing x at first), a dangling link, or a
        // link to the directory itself.
        switch (kind(random)) {
        case 0: case 1: case 2: dir.write(name); break;
        case 3: dir.make_dir(name); break;
        case 4: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case 5: ASSERT_EQ(symlink(made.empty() ? "x" : made.back().c_str(), path.c_str()), 0); break;
        case 6: ASSERT_EQ(symlink("missing", path.c_str()), 0); break;
        default: ASSERT_EQ(symlink(".", path.c_str()), 0); break;  // a link to a directory
        }
        made.push_back(name);
    }

    for (const std::string pattern : {"*.*", "*.txt", "?1*", ""}) {
        std::vector<std::string> files, subdirectories, plain_files, plain_subdirectories;
        list_directory(dir.path(), pattern, [&](std::string_view name) { files.emplace_back(name); },
                       [&](std::string_view name) { subdirectories.emplace_back(name); });
        for (const std::string& name : made) {
            struct stat st;
            // stat follows links, so a link counts as what it points to and a dangling one is
            // skipped; hidden names go in neither list.
            if (name[0] == '.' || stat((dir / name).c_str(), &st) != 0)
                continue;
            // Directories are listed whatever the pattern; files only if regular, free of carriage
            // returns and matched.
            if (S_ISDIR(st.st_mode))
                plain_subdirectories.push_back(name);
            else if (S_ISREG(st.st_mode) && name.find('\r') == std::string::npos && wildcard_match(pattern, name))
                plain_files.push_back(name);
        }
        // The entries read once and the pattern applied afterwards: the same files in the
        // same order, and every entry listed.
        std::vector<std::string> entries, taken_from_entries, searched;
        // Every entry comes here, hidden ones and non-files too; the pattern is applied
        // afterwards, and the names taken must equal search_directory's in order, so neither list
        // is sorted before that comparison.
        list_entries(dir.path(), [&](std::string_view name, bool file) {
            entries.emplace_back(name);
            if (file && pattern_takes(pattern, name))
                taken_from_entries.emplace_back(name);
        });
        search_directory(pattern, [&](std::string_view name) { searched.emplace_back(name); }, dir.path());
        EXPECT_EQ(taken_from_entries, searched) << pattern;
        std::vector<std::string> made_sorted = made;
        std::sort(made_sorted.begin(), made_sorted.end());
        std::sort(entries.begin(), entries.end());
        // Equal to every made name: the walk misses none and adds none, not even . or ..
        EXPECT_EQ(entries, made_sorted);

        std::sort(files.begin(), files.end());
        std::sort(subdirectories.begin(), subdirectories.end());
        std::sort(plain_files.begin(), plain_files.end());
        std::sort(plain_subdirectories.begin(), plain_subdirectories.end());
        EXPECT_EQ(files, plain_files) << pattern;
        EXPECT_EQ(subdirectories, plain_subdirectories) << pattern;
        EXPECT_EQ(search(pattern, dir.path()), plain_files) << pattern;
    }
}

namespace {

// The files of `dir` in the order the directory lists them, with their entries.
std::vector<std::pair<std::string, ListedEntry>> listed(const TestDir& dir)
{
    // Left unsorted, in listed order, since ListingAhead is read in that order.
    std::vector<std::pair<std::string, ListedEntry>> entries;
    search_directory_entries(
        "*", [&](std::string_view name, const ListedEntry& entry) { entries.emplace_back(name, entry); }, dir.path());
    return entries;
}

// Owns a descriptor for the directory, closed when it goes out of scope.
struct OpenDirectory {
    explicit OpenDirectory(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_DIRECTORY)) {}
    ~OpenDirectory() { close(fd); }
    int fd;
};

} // namespace

// In the listed order the second reading holds each name as the directory lists it now:
// entries swapped since the first listing show as what they are, a name another program
// removed is none and those after it are found again.
TEST(ListingAhead, FollowsTheListedOrderAndSeesWhatChangedAhead)
{
    // Far more entries than one chunk holds: those changed are read after the change.
    TestDir dir;
    for (int i = 0; i < 1000; ++i)
        dir.write("IMG_" + std::to_string(1000 + i) + ".JPG", "photo");
    const auto entries = listed(dir);
    ASSERT_EQ(entries.size(), 1000u);
    // Entries 850, 860 and 870 lie well past the start of the listing, so their chunk is read
    // after the change.
    const std::string as_directory = entries[850].first;
    const std::string removed = entries[860].first;
    const std::string replaced = entries[870].first;

    OpenDirectory directory(dir.path());
    ListingAhead ahead(directory.fd, std::chrono::seconds(60), true);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].first);
        // The changes come after the first find has read its chunk: one file becomes a directory,
        // one is removed, and one is replaced by rename, which gives the name a new inode.
        if (i == 1) {
            ASSERT_EQ(unlink((dir / as_directory).c_str()), 0);
            ASSERT_EQ(mkdir((dir / as_directory).c_str(), 0755), 0);
            ASSERT_EQ(unlink((dir / removed).c_str()), 0);
            dir.write(replaced + ".new", "another");
            ASSERT_EQ(rename((dir / (replaced + ".new")).c_str(), (dir / replaced).c_str()), 0);
        }
        const std::optional<ListedEntry> seen = ahead.find(entries[i].first);
        // The removed name is none; the names after it are still found.
        if (entries[i].first == removed) {
            EXPECT_FALSE(seen);
            continue;
        }
        ASSERT_TRUE(seen);
        if (entries[i].first == as_directory) {
            EXPECT_EQ(seen->type, EntryType::Directory);
        } else if (entries[i].first == replaced) {
            EXPECT_NE(seen->inode, entries[i].second.inode);
        } else {
            EXPECT_EQ(seen->inode, entries[i].second.inode);
            EXPECT_EQ(seen->type, EntryType::Regular);
        }
    }
}

// Out of the listed order, or read longer ago than allowed, the reading says none: the
// caller then looks at the entry itself.
TEST(ListingAhead, SaysNoneOutOfOrderOrWhenItsReadingIsOld)
{
    TestDir dir;
    for (int i = 0; i < 1000; ++i)
        dir.write("IMG_" + std::to_string(1000 + i) + ".JPG");
    auto entries = listed(dir);
    OpenDirectory directory(dir.path());
    {
        ListingAhead ahead(directory.fd, std::chrono::seconds(60), true);
        // Asked from the end of the listing backwards, fewer than 300 of the 1000 names may be
        // found.
        std::reverse(entries.begin(), entries.end());
        std::size_t found = 0;
        for (const auto& [name, entry] : entries)
            found += ahead.find(name).has_value();
        EXPECT_LT(found, 300u) << "a reading in another order serves names it cannot hold fresh";
    }
    std::reverse(entries.begin(), entries.end());
    // A reading may be 20 ms old at most: the first find reads a chunk, and after 40 ms the next
    // name, though in order, is none.
    ListingAhead ahead(directory.fd, std::chrono::milliseconds(20), true);
    EXPECT_TRUE(ahead.find(entries[0].first));
    usleep(40000);
    EXPECT_FALSE(ahead.find(entries[1].first)) << "a chunk read 40 ms ago";
}
