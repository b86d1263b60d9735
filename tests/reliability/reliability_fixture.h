#pragma once
// The real program on real folders: many files, each holding "<folder label>/<its first
// name>", so that every rename can be traced to its file; the private folder of a run; its
// undo file read as the undo reads it; the undo given in this process on the same folder;
// volumes mounted for a test.
#include "child_process.h"
#include "fake_controls.h"
#include "program.h"
#include "test_dir.h"

#include "engine/working_files.h"
#include "platform/message_box.h"
#include "undo/undo_commands.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// "12 345": a number as the boxes show it.
std::string digits_grouped(std::size_t number);
// "12 345 files": a count as the boxes show it.
std::string count_phrase(std::size_t count);

// Makes `count` files "IMG_00001.jpg"... in `folder` (created when missing), each holding
// "<label>/<its name>".
void fill_folder(const std::string& folder, const std::string& label, int count, int first = 1);

// What became of the files of a filled folder.
struct FolderState {
    Pairs renamed;                  // (first name, name now) of every file whose name changed
    std::size_t unchanged = 0;      // files that still have their first names
    std::vector<std::string> foreign;  // names whose content is not "<label>/..." of this folder
};
FolderState folder_state(const std::string& folder, const std::string& label);

// The undo file as the undo reads it: the data end at the first zero byte (the reserve
// that a killed run left); every line must end in CR LF and the tail hold nothing else.
struct UndoFile {
    bool exists = false;  // as a regular file
    std::string directory;
    Pairs pairs;
    std::size_t zero_tail = 0;  // zero bytes after the data
};
UndoFile read_undo_file(const std::string& path);

// The private folder a run with this TMPDIR uses, with a trailing '/'; made (mode 0700)
// when `make` is set, so that a test can put something in its place beforehand.
std::string private_folder(const std::string& tmpdir, bool make = false);

// A test folder with "photos" filled by `fill_folder` (label "photos") and "tmp", the
// TMPDIR of the runs; `folder` is their private folder there (made at once where asked).
// A test takes the parts by name: `auto& [dir, tmp, photos, folder] = filled;`.
struct FilledFolder {
    explicit FilledFolder(int files, bool make_private_folder = false)
        : folder(private_folder(tmp, make_private_folder))
    {
        fill_folder(photos, "photos", files);
    }
    TestDir dir;
    const std::string tmp = dir.make_dir("tmp");
    const std::string photos = dir / "photos";
    const std::string folder;
};

// An automated run without a display: "e,FOLDER,*.*,IMG,WITH" and its TMPDIR.
ProgramCall exchange_call(const std::string& tmpdir, const std::string& folder, const std::string& with,
                          const std::string& search = "IMG");

// The program under strace, which kills it for real (SIGKILL) as it enters the `when`-th
// call of `syscall` (one name, or several joined by commas), before that call does anything.
ProgramCall killed_at(const ProgramCall& call, const std::string& syscall, int when);
// The program under strace, each call of `syscall` held `microseconds` before it is made
// (with `first_only`, the first call alone): a run slowed down so that a test can change
// files while it runs.
ProgramCall slowed_at(const ProgramCall& call, const std::string& syscall, long microseconds, bool first_only = false);
// Why this machine cannot run the program under strace; empty where it can.
std::string cannot_trace();

// Makes the files `names` in `folder` (created when missing), each holding "<label>/<its name>".
void fill_named(const std::string& folder, const std::string& label, const std::vector<std::string>& names);

// stderr of a run as the boxes' lines, each without "nimbrel: " (a line without it fails).
std::vector<std::string> told_lines(const std::string& err);
// The boxes of a run on stderr: each box's lines joined by '\n'. A box's first line is
// one of `first_lines`; every other line belongs to the box before it.
std::vector<std::string> boxes_told(const std::string& err, const std::vector<std::string>& first_lines);

// The window's undo commands on the working files of `folder` (the private folder of a
// run), with fields and boxes of their own.
struct UndoOnFolder {
    explicit UndoOnFolder(const std::string& folder) : files(WorkingFiles::in_folder(folder)) {}
    FakeControls controls;
    ScriptedMessageBoxes boxes;
    const WorkingFiles files;
    UndoCommands commands{controls, boxes, files};
};

// "Undo last rename process" as the window gives it, in this process, on the working files
// of `folder` (the private folder of a run): the boxes it showed. The current directory
// is kept.
std::vector<std::string> undo_here(const std::string& folder);
// "Convert ACDC description" the same way, where the window shows `shown_directory`.
std::vector<std::string> convert_here(const std::string& folder, const std::string& shown_directory);

// The done box of an undo: "I'm done !" and its count line.
std::string undo_done_box(std::size_t renamed_back, std::size_t already_back = 0, std::size_t unchanged = 0);

// A run that stops with one box: "<cause>: the rename process stops here, N files were
// renamed; ..." as its second line ends.
std::string stops_here(const std::string& cause, std::size_t renamed);

// A volume mounted for one test, unmounted (lazily, so a failing test never leaves it
// behind) when it ends. `error` says why it could not be mounted; the test then skips.
class TestMount {
public:
    TestMount() = default;
    ~TestMount();
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    // A tmpfs of `bytes` at `path` (made when missing).
    bool tmpfs(const std::string& path, std::size_t bytes);
    // An ext4 volume of `bytes` in the image file `image`, mounted through a loop device.
    bool ext4(const std::string& image, const std::string& path, std::size_t bytes);
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
};

// Fills the volume holding `folder` with a file "filler" there until at most `left` bytes
// are free; the free bytes then.
std::size_t fill_volume(const std::string& folder, std::size_t left);
std::size_t free_bytes(const std::string& folder);

// A child process that holds the lock of the working files in `folder` until it is killed.
class LockHolder {
public:
    explicit LockHolder(const std::string& folder);
    bool holding() const { return holding_; }
    pid_t pid() const { return child_.pid(); }
    void end() { child_.kill(); child_.wait(); }

private:
    ChildProcess child_;
    bool holding_ = false;
};

} // namespace nimbrel::test
