// Something else than a regular file in place of a working file in the private folder: a
// FIFO, a directory, a symbolic link to a file outside. The run and the undo never hang on
// it, never write through it, say in a box which file it is, and rename nothing they cannot
// record.
#include "reliability_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

constexpr int kFiles = 50;
const std::vector<std::string> kFirstLines = {"Cannot ", "There ", "I'm done", "Do you", "Nothing"};
const std::string kOutside = "the bytes of a file outside\r\n";

enum class Kind { Fifo, Directory, Link };
const Kind kKinds[] = {Kind::Fifo, Kind::Directory, Kind::Link};

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return "FIFO";
    case Kind::Directory: return "directory";
    case Kind::Link: return "symbolic link";
    }
    return "";
}

class OddWorkingFile : public ::testing::Test {
protected:
    OddWorkingFile()
        : tmp(dir.make_dir("tmp")), folder(private_folder(tmp, true)), photos(dir / "photos"),
          outside(dir / "outside.txt")
    {
        fill_folder(photos, "photos", kFiles);
        write_file(outside, kOutside);
    }

    void put_in_place(const std::string& name, Kind kind) const
    {
        const std::string path = folder + name;
        switch (kind) {
        case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
        case Kind::Directory: ASSERT_EQ(mkdir(path.c_str(), 0700), 0); break;
        case Kind::Link: ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0); break;
        }
    }

    TestDir dir;
    std::string tmp;
    std::string folder;
    std::string photos;
    std::string outside;
};

// What a run does with the entry: refuses with one box naming the file, or removes it as
// the leftover of an earlier run (the undo files: every run deletes them first) and runs.
enum class RunAnswer { Refuses, RunsWithoutIt, RunsBesideIt };

struct RunCase {
    const char* name;
    Kind kind;
    RunAnswer answer;
    std::string box;  // the box of a refusal; the path is put in front of it
    std::string first_line;
};

TEST_F(OddWorkingFile, TheRunNeverHangsNorWritesThroughAndRenamesOnlyWhatItRecords)
{
    const std::vector<RunCase> cases = {
        {"rename.tmp", Kind::Fifo, RunAnswer::Refuses, ": it is not a regular file", "Cannot create tempfile !"},
        {"rename.tmp", Kind::Directory, RunAnswer::Refuses, ": it is a directory", "Cannot create tempfile !"},
        {"rename.tmp", Kind::Link, RunAnswer::Refuses, ": it is a symbolic link, not a regular file",
         "Cannot create tempfile !"},
        {"rename_undo.tmp", Kind::Fifo, RunAnswer::RunsWithoutIt, "", ""},
        {"rename_undo.tmp", Kind::Directory, RunAnswer::Refuses, ": it is a directory. No file was renamed.",
         "Cannot open undofile !"},
        {"rename_undo.tmp", Kind::Link, RunAnswer::RunsWithoutIt, "", ""},
        {"rename_undo.dir", Kind::Fifo, RunAnswer::RunsWithoutIt, "", ""},
        {"rename_undo.dir", Kind::Directory, RunAnswer::Refuses, ": it is a directory. No file was renamed.",
         "Cannot open undofile !"},
        {"rename_undo.dir", Kind::Link, RunAnswer::RunsWithoutIt, "", ""},
        {"rename_acdc_undo.tmp", Kind::Fifo, RunAnswer::RunsWithoutIt, "", ""},
        {"rename_acdc_undo.tmp", Kind::Directory, RunAnswer::RunsBesideIt, "", ""},
        {"rename_acdc_undo.tmp", Kind::Link, RunAnswer::RunsWithoutIt, "", ""},
        {"rename.lock", Kind::Fifo, RunAnswer::Refuses, ": it is a FIFO, not a regular file. Nothing was changed.",
         "Cannot start the rename process !"},
        {"rename.lock", Kind::Directory, RunAnswer::Refuses, ": it is a directory. Nothing was changed.",
         "Cannot start the rename process !"},
        {"rename.lock", Kind::Link, RunAnswer::Refuses,
         ": it is a symbolic link, not a regular file. Nothing was changed.", "Cannot start the rename process !"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as a " + kind_name(c.kind));
        // A fresh folder and a fresh private folder holding only the odd entry.
        for (const std::string& name : dir.names("tmp/nimbrel-" + std::to_string(geteuid()))) {
            const std::string path = folder + name;
            if (rmdir(path.c_str()) != 0)
                unlink(path.c_str());
        }
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        fill_folder(photos, "photos", kFiles);
        put_in_place(c.name, c.kind);

        ProgramCall call = exchange_call(tmp, photos, "Hol");
        call.timeout_ms = 10000;
        const ProgramResult result = run_program(call);
        ASSERT_TRUE(result.finished) << "the run hangs";
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(read_file(outside), kOutside) << "written through the link";

        const FolderState state = folder_state(photos, "photos");
        const UndoFile undo = read_undo_file(folder + "rename_undo.tmp");
        Pairs pairs = undo.pairs;
        std::sort(pairs.begin(), pairs.end());
        if (c.answer == RunAnswer::Refuses) {
            EXPECT_EQ(boxes_told(result.err, kFirstLines),
                      std::vector<std::string>{c.first_line + "\n" + folder + c.name + c.box});
            EXPECT_TRUE(state.renamed.empty());
            EXPECT_FALSE(undo.exists && undo.pairs.size() > 0);
        } else {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(state.renamed.size(), static_cast<std::size_t>(kFiles));
            EXPECT_EQ(pairs, state.renamed);
            struct stat st;
            const bool there = lstat((folder + c.name).c_str(), &st) == 0;
            if (c.answer == RunAnswer::RunsBesideIt)
                EXPECT_TRUE(there && S_ISDIR(st.st_mode));
            else if (c.name != std::string("rename_undo.tmp") && c.name != std::string("rename_undo.dir"))
                EXPECT_FALSE(there) << "the leftover stays";
            else
                EXPECT_TRUE(there && S_ISREG(st.st_mode)) << "no working file of the run";
        }
    }
}

// The undo with an odd entry in place of a working file, after a run that renamed every
// file: a clear box naming the file, nothing written through, no hang; it renames back
// only what its undo file records, and only in the directory recorded.
struct UndoCase {
    const char* name;
    std::string box;  // the error box, the path put in after its first line; empty: none
    std::string first_line;
    bool renames_back;
    std::string done;  // the done box; empty: none (the lock refuses before the undo starts)
};

TEST_F(OddWorkingFile, TheUndoNeverHangsNorWritesThroughAndSaysWhichFile)
{
    const std::vector<UndoCase> cases = {
        {"rename_undo.tmp", "", "Cannot open undofile !", false, kDoneText},
        {"rename_undo.dir", ". Nothing was changed.", "Cannot undo the last rename process !", false,
         kDoneText},
        {"rename.lock", ". Nothing was changed.", "Cannot start the rename process !", false, ""},
        {"rename_acdc_undo.tmp", "", "Cannot open the source-file !", true, undo_done_box(kFiles)},
    };
    // The lock file is opened for writing: a directory there cannot even be opened.
    const auto reason = [](Kind kind, bool for_writing) -> std::string {
        switch (kind) {
        case Kind::Fifo: return ": it is a FIFO, not a regular file";
        case Kind::Directory: return for_writing ? ": it is a directory" : ": it is a directory, not a regular file";
        case Kind::Link: return ": it is a symbolic link, not a regular file";
        }
        return "";
    };
    for (const UndoCase& c : cases) {
        for (Kind kind : kKinds) {
            SCOPED_TRACE(std::string(c.name) + " as a " + kind_name(kind));
            for (const std::string& name : dir.names("photos"))
                unlink((photos + "/" + name).c_str());
            fill_folder(photos, "photos", kFiles);
            ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
            const std::string path = folder + c.name;
            unlink(path.c_str());
            put_in_place(c.name, kind);

            ChildProcess undo([&](const std::function<void()>& ready) {
                const std::vector<std::string> boxes = undo_here(folder);
                std::string all;
                for (const std::string& box : boxes)
                    all += box + "\x1e";
                write_file(dir / "boxes", all);
                ready();
                return 0;
            });
            ASSERT_TRUE(undo.wait_ready(10000)) << "the undo hangs";
            std::vector<std::string> boxes;
            const std::string all = read_file(dir / "boxes");
            for (std::size_t start = 0, end; (end = all.find('\x1e', start)) != std::string::npos; start = end + 1)
                boxes.push_back(all.substr(start, end - start));

            std::vector<std::string> expected;
            if (c.name == std::string("rename_acdc_undo.tmp"))
                expected = {"Do you wish to undo the ACDC-filedescriptions, too ?"};
            expected.push_back(c.first_line + "\n" + path + reason(kind, c.name == std::string("rename.lock")) + c.box);
            if (!c.done.empty())
                expected.push_back(c.done);
            EXPECT_EQ(boxes, expected);
            EXPECT_EQ(read_file(outside), kOutside) << "written through the link";
            const FolderState state = folder_state(photos, "photos");
            EXPECT_EQ(state.renamed.size(), c.renames_back ? 0u : static_cast<std::size_t>(kFiles));
            if (!c.renames_back && c.name != std::string("rename_undo.tmp")) {
                EXPECT_EQ(read_undo_file(folder + "rename_undo.tmp").pairs.size(), static_cast<std::size_t>(kFiles))
                    << "the undo file is gone";
            }
            rmdir(path.c_str());
            unlink(path.c_str());
        }
    }
}

// The conversion saves its copy of the description file as a working file: never through
// a link or into a FIFO, and the description file stays as it was when it cannot.
TEST_F(OddWorkingFile, TheConversionNeverWritesItsCopyThroughNorHangs)
{
    ASSERT_EQ(run_program(exchange_call(tmp, photos, "Hol")).exit_code, 1);
    const std::string description = "IMG_00001.jpg the first\r\n";
    for (Kind kind : kKinds) {
        SCOPED_TRACE(kind_name(kind));
        write_file(photos + "/descript.ion", description);
        const std::string path = folder + "rename_acdc_undo.tmp";
        put_in_place("rename_acdc_undo.tmp", kind);
        ChildProcess convert([&](const std::function<void()>& ready) {
            const std::vector<std::string> boxes = convert_here(folder, photos);
            write_file(dir / "boxes", boxes.empty() ? std::string() : boxes.front());
            ready();
            return 0;
        });
        ASSERT_TRUE(convert.wait_ready(10000)) << "the conversion hangs";
        const std::string box = read_file(dir / "boxes");
        EXPECT_EQ(box.substr(0, box.find('\n')), "Cannot open the destination-file !");
        EXPECT_NE(box.find(path + ": "), std::string::npos) << box;
        EXPECT_EQ(read_file(photos + "/descript.ion"), description);
        EXPECT_EQ(read_file(outside), kOutside) << "written through the link";
        rmdir(path.c_str());
        unlink(path.c_str());
    }
}

} // namespace
} // namespace nimbrel::test
