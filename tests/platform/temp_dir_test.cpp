/*
 * Checks private_temp_dir against the base folder a TmpdirScope sets. It must return a folder
 * named after the effective user id, with one trailing slash, and create it as a directory with
 * owner-only rights. A second call keeps a folder that is already fit. It must throw PlatformError
 * naming the folder when a link, a plain file, a group- or world-writable folder or a
 * foreign-owned folder stands there, and also when the base folder is missing.
 */
#include "platform/errors.h"
#include "platform/temp_dir.h"

#include "test_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nimbrel;
using nimbrel::test::TestDir;
using nimbrel::test::TmpdirScope;

namespace {

// The folder the tests expect, without a trailing slash; for effective user id 1000 its last part
// is nimbrel-1000.
std::string expected_folder(const TestDir& dir) { return dir / ("nimbrel-" + std::to_string(geteuid())); }

} // namespace

TEST(PrivateTempDir, IsCreatedInTmpdirWithOwnerOnlyRights)
{
    TestDir dir;
    // The base is given with a trailing slash here and without one in the next test, yet the
    // result holds no doubled slash, so both forms are joined the same way.
    TmpdirScope scope(dir.path() + "/");
    EXPECT_EQ(private_temp_dir(), expected_folder(dir) + "/");
    struct stat st;
    ASSERT_EQ(lstat(expected_folder(dir).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masking with 0777 drops the file type bits, so only the rights themselves are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(private_temp_dir(), expected_folder(dir) + "/");  // an existing safe folder is kept
}

TEST(PrivateTempDir, RefusesUnsafeFoldersNamingThem)
{
    TestDir dir;
    TmpdirScope scope(dir.path());
    const std::string folder = expected_folder(dir);
    const std::string elsewhere = dir.make_dir("elsewhere");
    // The link target gets owner-only rights, so the link case fails only because it is a link.
    chmod(elsewhere.c_str(), 0700);

    struct Setup {
        const char* what;
        std::function<void()> make;
    };
    const Setup setups[] = {
        {"symbolic link", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0); }},
        {"plain file", [&] { dir.write(folder, "x"); }},
        {"writable by others",
         [&] {
             dir.make_dir(folder);
             chmod(folder.c_str(), 0777);
         }},
        {"writable by the group",
         [&] {
             dir.make_dir(folder);
             chmod(folder.c_str(), 0770);
         }},
        {"another owner",
         [&] {
             dir.make_dir(folder);
             chmod(folder.c_str(), 0700);
             // Giving the folder to another uid needs privilege; the ASSERT stops the case where
             // that is not granted.
             ASSERT_EQ(chown(folder.c_str(), geteuid() + 4242, getegid()), 0);
         }},
    };
    for (const auto& setup : setups) {
        setup.make();
        try {
            private_temp_dir();
            ADD_FAILURE() << "accepted a " << setup.what;
        } catch (const PlatformError& error) {
            EXPECT_NE(std::string(error.what()).find(folder), std::string::npos) << error.what();
        }
        // Nothing may appear inside the link's target, so the refusal comes before anything is
        // made through the link.
        EXPECT_TRUE(dir.names("elsewhere").empty()) << setup.what;
        // unlink clears a link or file and rmdir a directory; whichever does not fit simply fails,
        // leaving the path free for the next setup.
        unlink(folder.c_str());
        rmdir(folder.c_str());
    }
}

TEST(PrivateTempDir, AMissingBaseFolderIsAnError)
{
    TestDir dir;
    TmpdirScope scope(dir / "missing");
    EXPECT_THROW(private_temp_dir(), PlatformError);
}
