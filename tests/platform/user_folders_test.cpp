/*
 * Tests user_folder. Config and State resolve to a nimbrel folder under XDG_CONFIG_HOME or
 * XDG_STATE_HOME when those hold an absolute path, else under HOME's .config or .local/state, and
 * with neither an empty path and a failed status come back. When asked to make the folder, it is
 * made with its missing parents and owner-only rights, and refused when a symbolic link stands in
 * its place.
 */
#include "platform/user_folders.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {
namespace {
using test::TestDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // The old value is saved before any change; a null value unsets the variable.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restoring in the destructor lets scopes nest: later objects are undone first, each putting
    // back what it saw when made.
    ~ScopedVariable()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the caller's pointer is kept, so the name must outlive the object, as string literals
    // do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(UserFolders, FollowXdgVariablesElseHome)
{
    TestDir dir;
    const std::string home = dir.path() + "/home";
    ScopedVariable set_home("HOME", home.c_str());
    {
        ScopedVariable config("XDG_CONFIG_HOME", (dir.path() + "/cfg/").c_str());
        // A relative path is skipped, and HOME's default is used instead.
        ScopedVariable state("XDG_STATE_HOME", "relative/is/ignored");
        // The trailing slash in the variable is not doubled; the result ends in one slash after
        // nimbrel.
        EXPECT_EQ(user_folder(UserFolder::Config, false).path, dir.path() + "/cfg/nimbrel/");
        EXPECT_EQ(user_folder(UserFolder::State, false).path, home + "/.local/state/nimbrel/");
    }
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(user_folder(UserFolder::Config, false).path, home + "/.config/nimbrel/");
    // With HOME and XDG_STATE_HOME both unset no path can be built, so the path is empty and the
    // status failed.
    ScopedVariable no_home("HOME", nullptr);
    ScopedVariable state("XDG_STATE_HOME", nullptr);
    const UserFolderPath none = user_folder(UserFolder::State, true);
    EXPECT_TRUE(none.path.empty());
    EXPECT_FALSE(none.status.ok());
}

TEST(UserFolders, MadePrivateWithTheirParentsAndNeverThroughALink)
{
    TestDir dir;
    ScopedVariable state("XDG_STATE_HOME", (dir.path() + "/a/b").c_str());
    const UserFolderPath made = user_folder(UserFolder::State, true);
    ASSERT_TRUE(made.status.ok()) << made.status.reason();
    struct stat st;
    ASSERT_EQ(lstat(made.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ScopedVariable config("XDG_CONFIG_HOME", (dir.path() + "/c").c_str());
    ASSERT_EQ(mkdir((dir.path() + "/c").c_str(), 0700), 0);
    // The link points back to a directory the user owns; making must still fail, since it would go
    // through the link.
    ASSERT_EQ(symlink(dir.path().c_str(), (dir.path() + "/c/nimbrel").c_str()), 0);
    EXPECT_FALSE(user_folder(UserFolder::Config, true).status.ok());
}

} // namespace
} // namespace nimbrel
