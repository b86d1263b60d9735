// The refusal of a rename process whose lock is held or cannot be used: the holder named
// when it is known, never "Process 0".
#include "engine/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace nimbrel::test {
namespace {

TEST(LockRefused, NamesTheHolderWhenKnownAndTheLockFileWhenItCannotBeUsed)
{
    const std::string path = "/home/ann/.tmp/nimbrel-1000/rename.lock";
    const Status held = Status::failure(EWOULDBLOCK);
    struct Case {
        const char* what;
        Status taken;
        long holder;
        std::string text;
    };
    const Case cases[] = {
        {"held by a known process", held, 4711,
         "Another rename process is running !\nProcess 4711 is renaming files; try again when it has ended. "
         "Nothing was changed."},
        {"held by a process that has not written its id", held, 0,
         "Another rename process is running !\nAnother process is renaming files; try again when it has ended. "
         "Nothing was changed."},
        {"a directory in the lock file's place", Status::failure(EISDIR), 0,
         "Cannot start the rename process !\n" + path + ": " + Status::failure(EISDIR).reason() +
             ". Nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lock_refused(c.taken, c.holder, path), c.text);
    }
}

} // namespace
} // namespace nimbrel::test
