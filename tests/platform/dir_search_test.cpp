#include "platform/dir_search.h"

#include "test_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace nimbrel;
using nimbrel::test::TestDir;

namespace {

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
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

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
    search_directory("*.*", [&](std::string_view name) { names.emplace_back(name); });
    EXPECT_EQ(names, std::vector<std::string>{"one.txt"});
    EXPECT_TRUE(search("*.*", dir / "missing").empty());
}
