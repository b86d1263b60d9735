// The undo file as the rename step writes it: every pair in the kernel's hands before its
// rename, taken back when the rename fails, in reserved steps that a full disk meets before
// the rename, and exactly the recorded pairs whenever the writer stops, killed or not.
#include "child_process.h"
#include "test_dir.h"

#include "engine/undo_log.h"
#include "engine/undo_pairs.h"
#include "platform/text_stream.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// A pair of long names, so that a few thousand cross several reserve steps.
std::pair<std::string, std::string> pair_number(int i, std::size_t width = 90)
{
    const std::string number = std::to_string(i);
    return {std::string(width, 'o') + number + ".jpg", std::string(width, 'n') + number + ".jpg"};
}

// The lines the undo reads from the file.
std::vector<std::string> read_back(const std::string& path)
{
    std::vector<std::string> lines;
    const Status read = read_text_lines(path, lines);
    EXPECT_TRUE(read.ok()) << read.reason();
    return lines;
}

class UndoLogTest : public ::testing::Test {
protected:
    UndoLogTest() : path(dir / "rename_undo.tmp") {}

    void record(UndoLog& log, int i)
    {
        const auto [old_name, new_name] = pair_number(i);
        ASSERT_TRUE(log.record(old_name, new_name).ok()) << i;
        lines.push_back(old_name);
        lines.push_back(new_name);
    }

    TestDir dir;
    std::string path;
    std::vector<std::string> lines{"/the/directory"};
};

TEST_F(UndoLogTest, APairTakenBackIsGoneAndOnlyTheLastOneIsTakenBack)
{
    UndoLog log;
    ASSERT_TRUE(log.create(path, lines[0]).ok());
    record(log, 1);
    ASSERT_TRUE(log.record("failed", "rename").ok());
    ASSERT_TRUE(log.take_back().ok());
    EXPECT_EQ(read_back(path), lines) << "while open";
    ASSERT_TRUE(log.take_back().ok());  // nothing more: the pair before stays
    EXPECT_EQ(read_back(path), lines);
    record(log, 2);
    ASSERT_TRUE(log.record("longer name of a failed rename", "x").ok());
    ASSERT_TRUE(log.take_back().ok());
    record(log, 3);
    ASSERT_TRUE(log.close().ok());
    EXPECT_EQ(read_file(path), crlf_lines(lines));
}

// The file grows in reserved steps: while it is open the space for the pairs to come is
// already the file's (a full disk is met before a rename, never by a write-back after it),
// and what the undo reads is exactly the pairs so far; closed, it is cut to them.
TEST_F(UndoLogTest, GrowsInReservedStepsAndReadsBackExactlyAtEveryStep)
{
    UndoLog log;
    ASSERT_TRUE(log.create(path, lines[0]).ok());
    std::set<off_t> sizes;
    bool ahead = false;
    std::size_t data = crlf_lines(lines).size();
    for (int i = 0; i < 6000; ++i) {
        record(log, i);
        data += lines[lines.size() - 2].size() + lines.back().size() + 4;
        if (i % 250 != 0)
            continue;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        ASSERT_GE(static_cast<std::size_t>(st.st_size), data);
        ahead = ahead || static_cast<std::size_t>(st.st_size) > data;
        EXPECT_GE(st.st_blocks * 512, st.st_size) << "space not reserved at " << i;
        sizes.insert(st.st_size);
        ASSERT_EQ(read_back(path), lines) << "after " << i + 1 << " pairs";
    }
    EXPECT_TRUE(ahead) << "the pairs are written one by one, never into reserved space";
    EXPECT_GE(sizes.size(), 4u) << "fewer than four reserve steps for " << data << " bytes";
    ASSERT_TRUE(log.close().ok());
    EXPECT_EQ(read_file(path), crlf_lines(lines));
}

// A writer killed at any moment: the file read back holds exactly the pairs it recorded
// and did not take back, however far it had reserved.
TEST_F(UndoLogTest, AFileLeftByAKilledWriterHoldsExactlyTheRecordedPairs)
{
    for (const int pairs : {0, 1, 700, 2500}) {
        SCOPED_TRACE(std::to_string(pairs) + " pairs");
        std::vector<std::string> expected{lines[0]};
        for (int i = 0; i < pairs; ++i) {
            const auto [old_name, new_name] = pair_number(i);
            expected.push_back(old_name);
            expected.push_back(new_name);
        }
        ChildProcess writer([&](const std::function<void()>& ready) {
            UndoLog log;
            if (!log.create(path, lines[0]).ok())
                return 3;
            for (int i = 0; i < pairs; ++i) {
                const auto [old_name, new_name] = pair_number(i);
                if (!log.record(old_name, new_name).ok())
                    return 4;
            }
            if (!log.record("never", "renamed").ok())
                return 5;
            if (!log.take_back().ok())
                return 6;
            ready();
            for (;;)
                pause();
        });
        ASSERT_TRUE(writer.wait_ready()) << "the writer failed";
        writer.kill(SIGKILL);
        writer.wait();
        EXPECT_EQ(read_back(path), expected);
        const std::string bytes = read_file(path);
        const std::string data = crlf_lines(expected);
        ASSERT_GE(bytes.size(), data.size());
        EXPECT_EQ(bytes.substr(0, data.size()), data);
        EXPECT_EQ(bytes.find_first_not_of('\0', data.size()), std::string::npos) << "more than zeros after the pairs";
    }
}

// A writer killed in the middle of a pair, as it copies it in or takes it back: the undo
// never reads a cut pair, only whole ones, each of them recorded.
TEST_F(UndoLogTest, AWriterKilledWhileItCopiesAPairLeavesOnlyWholePairs)
{
    // Longer names, so that most of the writer's time goes into copying and clearing them.
    constexpr std::size_t kWidth = 240;
    std::mt19937 random(20261217);
    for (int kill = 0; kill < 60; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        ChildProcess writer([&](const std::function<void()>& ready) {
            UndoLog log;
            if (!log.create(path, lines[0]).ok())
                return 3;
            ready();
            for (int i = 0;; ++i) {
                const auto [old_name, new_name] = pair_number(i % 4000, kWidth);
                if (!log.record(old_name, new_name).ok())
                    return 4;
                if (i % 2 == 1 && !log.take_back().ok())  // a rename that failed
                    return 5;
            }
        });
        ASSERT_TRUE(writer.wait_ready()) << "the writer failed";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        writer.kill(SIGKILL);
        writer.wait();
        const std::vector<std::string> read = read_back(path);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read[0], lines[0]);
        ASSERT_EQ(read.size() % 2, 1u) << "a pair cut after its old name";
        for (std::size_t at = 1; at < read.size(); at += 2) {
            ASSERT_GT(read[at].size(), kWidth) << "an old name cut short";
            const int number = std::atoi(read[at].c_str() + kWidth);
            ASSERT_EQ(std::make_pair(read[at], read[at + 1]), pair_number(number, kWidth)) << "pair " << at / 2;
        }
    }
}

// The identities file beside the undo file: its i-th line is the identity of the i-th pair's
// file. A writer killed at any moment (recording, or taking back a failed rename) leaves the
// lines of the first pairs, never one of a pair that is not in the undo file, each beside its
// own pair; a writer that ends leaves one for every pair.
TEST_F(UndoLogTest, EachPairHasItsIdentityBesideItWheneverTheWriterStops)
{
    const std::string identities = dir / "rename_undo.ids";
    std::mt19937 random(20260105);
    for (int kill = 0; kill < 40; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        ChildProcess writer([&](const std::function<void()>& ready) {
            UndoLog log;
            if (!log.create(path, lines[0], identities).ok())
                return 3;
            ready();
            for (int i = 0;; ++i) {
                const auto [old_name, new_name] = pair_number(i % 4000);
                if (!log.record(old_name, new_name, EntryIdentity{7, static_cast<std::uint64_t>(i % 4000) + 1}).ok())
                    return 4;
                if (i % 3 == 2)
                    (void)log.take_back();  // a rename that failed
            }
        });
        ASSERT_TRUE(writer.wait_ready()) << "the writer failed";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        writer.kill(SIGKILL);
        writer.wait();
        // As the undo reads them: a line the writer was killed in the middle of is no line.
        UndoPairs read;
        ASSERT_TRUE(read_undo_pairs(WorkingFiles::in_folder(dir.path() + "/"), read).ok());
        ASSERT_LE(read.identities.size(), read.size());
        for (std::size_t i = 0; i < read.identities.size(); ++i) {
            const int number = std::atoi(read.old_names[i].c_str() + 90);
            ASSERT_EQ(read.identities[i], (EntryIdentity{7, static_cast<std::uint64_t>(number) + 1})) << "pair " << i;
        }
    }
    // Closed: one line for each pair, the taken back one gone with its pair.
    UndoLog log;
    ASSERT_TRUE(log.create(path, lines[0], identities).ok());
    ASSERT_TRUE(log.record("a", "b", EntryIdentity{7, 1}).ok());
    ASSERT_TRUE(log.record("c", "d", EntryIdentity{7, 2}).ok());
    ASSERT_TRUE(log.take_back().ok());
    ASSERT_TRUE(log.record("e", "f").ok());
    ASSERT_TRUE(log.close().ok());
    EXPECT_EQ(read_file(identities), crlf_lines({"7 1", "0 0"}));
    EXPECT_EQ(read_file(path), crlf_lines({lines[0], "a", "b", "e", "f"}));
}

// A reserve that fails (here a file-size limit, as a full disk) fails the record and leaves
// the file byte for byte as it was; the pairs before it stay whole.
TEST_F(UndoLogTest, ARecordThatCannotGrowTheFileLeavesItAsItWas)
{
    UndoLog log;
    ASSERT_TRUE(log.create(path, lines[0]).ok());
    Status failed;
    std::string before;
    {
        FileSizeLimit limit(150000);
        for (int i = 0; i < 2000 && failed.ok(); ++i) {
            before = read_file(path);
            const auto [old_name, new_name] = pair_number(i);
            failed = log.record(old_name, new_name);
            if (failed.ok()) {
                lines.push_back(old_name);
                lines.push_back(new_name);
            }
        }
    }
    ASSERT_FALSE(failed.ok()) << "the limit was never reached";
    EXPECT_EQ(failed.error, EFBIG);
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(read_back(path), lines);
    ASSERT_TRUE(log.close().ok());
    EXPECT_EQ(read_file(path), crlf_lines(lines));
}

TEST_F(UndoLogTest, IsNeverCreatedThroughALinkNorInAFifo)
{
    write_file(dir / "outside", "outside");
    ASSERT_EQ(symlink((dir / "outside").c_str(), path.c_str()), 0);
    UndoLog log;
    EXPECT_EQ(log.create(path, "/d").reason(), "it is a symbolic link, not a regular file");
    EXPECT_FALSE(log.is_open());
    EXPECT_FALSE(log.record("a", "b").ok()) << "a pair recorded without an undo file";
    EXPECT_EQ(read_file(dir / "outside"), "outside");
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(log.create(path, "/d").reason(), "it is a FIFO, not a regular file");
}

} // namespace
} // namespace nimbrel::test
