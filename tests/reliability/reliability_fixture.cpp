/*
 * Helpers for the reliability tests. fill_folder and fill_named write files whose content is
 * "<label>/<first name>", and folder_state reads that content back to tell which files were
 * renamed, kept or came from elsewhere. killed_at and slowed_at wrap a program call in strace so
 * that a given syscall kills or delays the real binary. read_undo_file and boxes_told parse what a
 * run left behind, and undo_here and convert_here run the window's commands in this process.
 * TestMount, fill_volume and LockHolder set up full volumes and a held lock.
 */
#include "reliability_fixture.h"

#include "platform/run_lock.h"
#include "undo/undo_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <stdexcept>
#include <unistd.h>

namespace nimbrel::test {

std::string digits_grouped(std::size_t number)
{
    std::string digits = std::to_string(number);
    // Inserts a space every three digits, counting from the right. For 1234567, at=7 gives "1234
    // 567", then at=4 gives "1 234 567", and at=1 ends the loop. Because the loop stops at 3 or
    // less, no space is ever put in front.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ' ');
    return digits;
}

namespace {

// Every stderr line of a run must start with this prefix, and told_lines strips it.
const std::string kTold = "nimbrel: ";

std::string working_directory()
{
    char buffer[4096];
    // If getcwd fails, "/" is returned, so the directory restored later is the root.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// The commands of the window on the working files of `folder`, in this process.
std::vector<std::string> give_command(const std::string& folder, const std::string& shown_directory,
                                      void (UndoCommands::*command)())
{
    // The directory is saved because the command may run inside shown_directory. Restoring it
    // afterwards keeps the relative paths of the test process valid.
    const std::string before = working_directory();
    // Each call builds its own controls and boxes, so the returned texts hold only this command's
    // boxes.
    UndoOnFolder undo(folder);
    // An empty shown_directory leaves the current directory as it is. If entering the directory
    // fails, a failure is recorded, but the command still runs.
    if (!shown_directory.empty() && chdir(shown_directory.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << shown_directory;
    (undo.commands.*command)();
    if (chdir(before.c_str()) != 0)
        (void)!chdir("/");
    return undo.boxes.texts();
}

} // namespace

// "1 file", "0 files" and "12 345 files", with the number grouped as digits_grouped does it.
std::string count_phrase(std::size_t count) { return digits_grouped(count) + (count == 1 ? " file" : " files"); }

void fill_folder(const std::string& folder, const std::string& label, int count, int first)
{
    // The mkdir result is ignored, so an existing folder is reused.
    mkdir(folder.c_str(), 0755);
    char name[32];
    // Names run from first to first+count-1. For example, first=1 and count=3 give IMG_00001.jpg
    // to IMG_00003.jpg.
    for (int i = first; i < first + count; ++i) {
        std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
        const std::string content = label + "/" + name;
        // O_TRUNC rewrites an existing file, so a second fill with another label takes over those
        // names.
        const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            throw std::runtime_error("cannot write " + folder + "/" + name + ": " + std::strerror(errno));
        close(fd);
    }
}

void fill_named(const std::string& folder, const std::string& label, const std::vector<std::string>& names)
{
    mkdir(folder.c_str(), 0755);
    for (const std::string& name : names)
        write_file(folder + "/" + name, label + "/" + name);
}

ProgramCall killed_at(const ProgramCall& call, const std::string& syscall, int when)
{
    // The copy keeps the directory, environment and timeout of the call. Only the program becomes
    // strace, and NIMBREL_BINARY follows strace's options, so call.program itself is not used.
    ProgramCall traced = call;
    traced.program = "/usr/bin/strace";
    // Trace output goes to /dev/null, which leaves the program's stderr as it is. For syscall
    // "renameat2" and when 3, the injection is "renameat2:signal=KILL:when=3", so the third
    // renameat2 call kills the program.
    traced.arguments = {"-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                        "-e", "inject=" + syscall + ":signal=KILL:when=" + std::to_string(when),
                        NIMBREL_BINARY};
    traced.arguments.insert(traced.arguments.end(), call.arguments.begin(), call.arguments.end());
    return traced;
}

ProgramCall slowed_at(const ProgramCall& call, const std::string& syscall, long microseconds, bool first_only)
{
    ProgramCall traced = call;
    traced.program = "/usr/bin/strace";
    traced.arguments = {"-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                        "-e",
                        "inject=" + syscall + ":delay_enter=" + std::to_string(microseconds) +
                            (first_only ? ":when=1" : ""),
                        NIMBREL_BINARY};
    traced.arguments.insert(traced.arguments.end(), call.arguments.begin(), call.arguments.end());
    return traced;
}

std::string cannot_trace()
{
    // An executable strace is not enough, because tracing can still be refused. The probe traces
    // /bin/true, and only a finished run with exit code 0 gives the empty answer.
    if (access("/usr/bin/strace", X_OK) != 0)
        return "no strace (scripts/install-deps.sh --test installs it)";
    ProgramCall probe;
    probe.program = "/usr/bin/strace";
    probe.arguments = {"-qq", "-o", "/dev/null", "/bin/true"};
    const ProgramResult result = run_program(probe);
    return result.finished && result.exit_code == 0 ? std::string() : "strace cannot trace here: " + result.err;
}

FolderState folder_state(const std::string& folder, const std::string& label)
{
    FolderState state;
    DIR* dir = opendir(folder.c_str());
    // A missing folder gives an empty state: no renames, no unchanged files, no foreign names.
    if (!dir)
        return state;
    const std::string own = label + "/";
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // "filler" is the file fill_volume writes, so it is skipped.
        if (name == "." || name == ".." || name == "filler")
            continue;
        std::string content;
        char buffer[256];
        const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Only the first 256 bytes are read. An unreadable or empty file keeps an empty
            // content and is counted as foreign.
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0)
                content.assign(buffer, static_cast<std::size_t>(n));
            close(fd);
        }
        if (content.compare(0, own.size(), own) != 0) {
            state.foreign.push_back(name);
            continue;
        }
        // For label "photos", a file Hol_1.jpg holding "photos/IMG_00001.jpg" becomes the pair
        // (IMG_00001.jpg, Hol_1.jpg).
        const std::string first_name = content.substr(own.size());
        if (first_name == name)
            ++state.unchanged;
        else
            state.renamed.emplace_back(first_name, name);
    }
    closedir(dir);
    // readdir returns names in no set order, so sorting makes renamed comparable between runs.
    std::sort(state.renamed.begin(), state.renamed.end());
    return state;
}

UndoFile read_undo_file(const std::string& path)
{
    UndoFile undo;
    struct stat st;
    // lstat is used, so a symlink or directory at the path counts as no undo file.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return undo;
    undo.exists = true;
    const std::string bytes = read_file(path);
    // With no zero byte, find gives npos and end becomes the size, which makes zero_tail 0.
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    undo.zero_tail = bytes.size() - end;
    if (bytes.find_first_not_of('\0', end) != std::string::npos)
        ADD_FAILURE() << path << ": bytes after the zero tail";
    const std::vector<std::string> lines = lines_of_crlf(bytes.substr(0, end));
    if (lines.empty()) {
        ADD_FAILURE() << path << ": no directory line";
        return undo;
    }
    // The directory line plus whole pairs always gives an odd count. With an even count, the loop
    // below drops the unpaired last line.
    if (lines.size() % 2 != 1)
        ADD_FAILURE() << path << ": a pair cut in half (" << lines.size() << " lines)";
    undo.directory = lines[0];
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        undo.pairs.emplace_back(lines[i], lines[i + 1]);
    return undo;
}

std::string private_folder(const std::string& tmpdir, bool make)
{
    // Yields "<tmpdir>/nimbrel-<euid>/". The mkdir errors are ignored, so folders that already
    // exist are kept.
    const std::string folder = tmpdir + "/nimbrel-" + std::to_string(geteuid());
    if (make) {
        mkdir(tmpdir.c_str(), 0755);
        mkdir(folder.c_str(), 0700);
    }
    return folder + "/";
}

ProgramCall exchange_call(const std::string& tmpdir, const std::string& folder, const std::string& with,
                          const std::string& search)
{
    ProgramCall call;
    // All the options travel in one comma-joined argument, for example "e,/x/photos,*.*,IMG,Hol".
    call.arguments = {"e," + folder + ",*.*," + search + "," + with};
    call.directory = test_root();
    call.environment = without_display(tmpdir);
    call.timeout_ms = 30000;
    return call;
}

std::vector<std::string> told_lines(const std::string& err)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A trailing newline adds no empty last line, because the loop ends when start reaches the
    // size. An empty line in the middle lacks the prefix and fails. For example, "nimbrel:
    // a\nnimbrel: b\n" gives {"a", "b"}.
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        const std::string line = err.substr(start, end - start);
        if (line.compare(0, kTold.size(), kTold) == 0)
            lines.push_back(line.substr(kTold.size()));
        else
            ADD_FAILURE() << "a line on stderr without \"nimbrel: \": " << line;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> boxes_told(const std::string& err, const std::vector<std::string>& first_lines)
{
    std::vector<std::string> boxes;
    for (const std::string& line : told_lines(err)) {
        // The first line always opens a box, even when it matches no opening, so back() is never
        // taken on an empty vector.
        bool first = boxes.empty();
        for (const std::string& opening : first_lines)
            first = first || line.compare(0, opening.size(), opening) == 0;
        if (first)
            boxes.push_back(line);
        else
            boxes.back() += "\n" + line;
    }
    return boxes;
}

std::vector<std::string> undo_here(const std::string& folder)
{
    return give_command(folder, "", &UndoCommands::undo_click);
}

std::vector<std::string> convert_here(const std::string& folder, const std::string& shown_directory)
{
    return give_command(folder, shown_directory, &UndoCommands::convert_click);
}

std::string undo_done_box(std::size_t renamed_back, std::size_t already_back, std::size_t unchanged)
{
    // For (3, 1, 2) this gives kDoneText, then "\n3 files renamed back, 1 had its old name
    // already, 2 unchanged". Clauses whose count is zero are left out.
    std::string line = std::string(kDoneText) + "\n" + count_phrase(renamed_back) + " renamed back";
    if (already_back > 0)
        line += ", " + digits_grouped(already_back) + " had " + (already_back == 1 ? "its" : "their") +
                " old name already";
    if (unchanged > 0)
        line += ", " + digits_grouped(unchanged) + " unchanged";
    return line;
}

std::string stops_here(const std::string& cause, std::size_t renamed)
{
    // For renamed=2 the tail is "2 files were renamed; \"Undo last rename process\" gives them
    // back."
    const std::string so_far = renamed == 0 ? std::string("no file was renamed.")
                                            : count_phrase(renamed) + (renamed == 1 ? " was" : " were") +
                                                  " renamed; \"Undo last rename process\" gives " +
                                                  (renamed == 1 ? "it" : "them") + " back.";
    return cause + ": the rename process stops here, " + so_far;
}

TestMount::~TestMount()
{
    // path_ is set only after a successful mount. A busy volume that refuses a plain unmount is
    // detached lazily instead.
    if (!path_.empty() && umount2(path_.c_str(), 0) != 0)
        umount2(path_.c_str(), MNT_DETACH);
}

bool TestMount::tmpfs(const std::string& path, std::size_t bytes)
{
    mkdir(path.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    // When the mount fails, path_ stays empty, so the destructor tries no unmount.
    if (mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        error_ = "cannot mount a tmpfs on " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    return true;
}

bool TestMount::ext4(const std::string& image, const std::string& path, std::size_t bytes)
{
    mkdir(path.c_str(), 0755);
    // Emptying first drops any old image content. Only when truncate fails, as for a missing file,
    // is the image created.
    if (truncate(image.c_str(), 0) != 0) {
        const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }
    if (truncate(image.c_str(), static_cast<off_t>(bytes)) != 0) {
        error_ = "cannot make the image " + image + ": " + std::strerror(errno);
        return false;
    }
    // No reserved blocks (root would use them), 1 KiB blocks, no journal: a small volume
    // that really fills up.
    const auto run = [this](const std::vector<std::string>& command) {
        ProgramCall call;
        call.program = "/usr/bin/env";
        call.arguments = command;
        call.environment["PATH"] = std::string("/usr/sbin:/usr/bin:/sbin:/bin");
        call.timeout_ms = 30000;
        const ProgramResult result = run_program(call);
        if (result.finished && result.exit_code == 0)
            return true;
        error_ = command.front() + " failed (" + std::to_string(result.exit_code) + "): " + result.err;
        return false;
    };
    if (!run({"mkfs.ext4", "-q", "-F", "-m", "0", "-b", "1024", "-O", "^has_journal", image}))
        return false;
    if (!run({"mount", "-o", "loop", image, path}))
        return false;
    path_ = path;
    return true;
}

std::size_t free_bytes(const std::string& folder)
{
    struct statvfs st;
    if (statvfs(folder.c_str(), &st) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged writers, multiplied by the fragment size.
    // The result is 0 when statvfs fails.
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

std::size_t fill_volume(const std::string& folder, std::size_t left)
{
    // O_APPEND lets repeated calls grow the same filler file.
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return free_bytes(folder);
    const std::string block(4096, 'f');
    for (;;) {
        const std::size_t now = free_bytes(folder);
        if (now <= left)
            break;
        // The last step shrinks to the remaining gap. With 10 000 free and left 3 000, the first
        // step writes 4096 bytes. Later steps write the smaller gap that free_bytes then reports.
        const std::size_t step = std::min(block.size(), now - left);
        // A failed or zero write, as on a full volume, ends the loop early.
        if (write(fd, block.data(), step) <= 0)
            break;
        // Syncing after a short write lets the next free_bytes see the space actually used, before
        // the loop decides whether to write again.
        if (step < block.size())
            fsync(fd);
    }
    fsync(fd);
    close(fd);
    return free_bytes(folder);
}

LockHolder::LockHolder(const std::string& folder)
    : child_([folder](const std::function<void()>& ready) {
          RunLock lock;
          // A child that cannot take the lock returns 3 without calling ready. A child that takes
          // it calls ready and then pauses until it is killed.
          if (!lock.take(WorkingFiles::in_folder(folder).lock_file_path))
              return 3;
          ready();
          for (;;)
              pause();
      })
{
    // The constructor waits for the child here, so holding() is settled before the test goes on.
    holding_ = child_.wait_ready();
}

} // namespace nimbrel::test
