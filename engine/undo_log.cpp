/*
 * Writes the undo file and its identities file during a run, and the directory record checked
 * before an undo. record() adds a pair and holds back its identity line. The caller then calls
 * confirm() after a successful rename, or take_back() after a failed one, and set_last_identity()
 * may replace the held line in between. Identity lines are written in batches that always leave
 * the last one in memory, and close() writes the rest. Any failure of the identities file deletes
 * that file rather than stopping the run.
 */
#include "undo_log.h"

#include "platform/text_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nimbrel {

namespace {

std::string directory_identity_line(const struct stat& st)
{
    return identity_line({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
}

} // namespace

std::string identity_line(const EntryIdentity& identity)
{
    return std::to_string(static_cast<unsigned long long>(identity.device)) + " " +
           std::to_string(static_cast<unsigned long long>(identity.inode));
}

EntryIdentity identity_from_line(const std::string& line)
{
    unsigned long long device = 0, inode = 0;
    char extra = '\0';
    // The %c must match nothing. A line with anything after the two numbers gives three
    // conversions and is unknown, as is one with fewer than two numbers.
    if (std::sscanf(line.c_str(), "%llu %llu%c", &device, &inode, &extra) != 2)
        return {};
    return {device, inode};
}

UndoLog::~UndoLog() { (void)close(); }

namespace {

// Identities gathered before they are written: one write for about a hundred renames.
constexpr std::size_t kIdentitiesBatch = 4096;

} // namespace

Status UndoLog::create(const std::string& path, const std::string& directory, const std::string& identities_path,
                       bool across_folders)
{
    (void)close();
    if (Status created = undo_.create(path); !created)
        return created;
    across_folders_ = across_folders;
    if (Status written = across_folders ? undo_.append({kFoldersUndoHeader, directory}) : undo_.append({directory});
        !written)
        return written;
    identities_path_ = identities_path;
    identities_.clear();
    last_identity_ = 0;
    if (!identities_path_.empty()) {
        Status opened;
        identities_fd_ = open_empty_regular_file(identities_path_, O_WRONLY | O_APPEND, Links::Refuse, opened);
        // An identities file that cannot be opened is given up, not the run: create still
        // succeeds.
        if (identities_fd_ < 0)
            drop_identities();
    }
    return Status::success();
}

void UndoLog::write_identities(bool all)
{
    // Without `all`, the held line stays. With 4100 bytes gathered and the last line at 4080, 4080
    // bytes are written and 20 remain, the last line then starting at 0.
    const std::size_t size = all ? identities_.size() : last_identity_;
    if (identities_fd_ < 0 || size == 0)
        return;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(identities_fd_, identities_.data() + done, size - done);
        // A partial write continues where it stopped, and an interruption retries. Any other
        // failure, or a write of zero bytes, drops the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            drop_identities();
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    identities_.erase(0, size);
    last_identity_ -= std::min(last_identity_, size);
}

void UndoLog::drop_identities()
{
    if (identities_fd_ >= 0)
        ::close(identities_fd_);
    identities_fd_ = -1;
    if (!identities_path_.empty())
        unlink(identities_path_.c_str());
    identities_path_.clear();
    identities_.clear();
    last_identity_ = 0;
}

Status UndoLog::record(std::string_view old_name, std::string_view new_name, const EntryIdentity& identity)
{
    if (!undo_.is_open())
        return Status::failure(EBADF);
    if (identities_fd_ >= 0) {
        // The batch is written before the new line is added, so the previous pair's line stays
        // held and this one joins it.
        if (identities_.size() >= kIdentitiesBatch)
            write_identities(false);
        last_identity_ = identities_.size();
        identities_.append(identity_line(identity)).append("\r\n");
    }
    if (undo_.written_through()) {
        // Such volumes (FAT through FUSE) spoil a file written anywhere but at its end: the
        // pair waits for its rename and is appended once the rename succeeded.
        pending_pair_ = true;
        pending_old_.assign(old_name);
        pending_new_.assign(new_name);
        return Status::success();
    }
    const Status recorded = undo_.append({old_name, new_name});
    if (!recorded)
        identities_.resize(last_identity_);
    return recorded;
}

Status UndoLog::record_folder(std::string_view folder)
{
    if (!across_folders_)
        return Status::failure(EINVAL);
    return record(kFolderMadeMark, folder);
}

void UndoLog::set_last_identity(const EntryIdentity& identity)
{
    // Nothing is held once a failure dropped the last line, or when the identities are off.
    if (identities_fd_ < 0 || last_identity_ >= identities_.size())
        return;
    identities_.resize(last_identity_);
    identities_.append(identity_line(identity)).append("\r\n");
}

Status UndoLog::confirm()
{
    if (!pending_pair_)
        return Status::success();
    pending_pair_ = false;
    const Status written = undo_.append({pending_old_, pending_new_});
    if (!written)
        identities_.resize(last_identity_);
    return written;
}

Status UndoLog::take_back()
{
    identities_.resize(last_identity_);
    // A pair still waiting was never written, so taking it back only forgets it.
    if (pending_pair_) {
        pending_pair_ = false;
        return Status::success();
    }
    return undo_.take_back();
}

Status UndoLog::close()
{
    // A pair never confirmed is dropped, not written, and every identity is written before the
    // undo file closes.
    pending_pair_ = false;
    write_identities(true);
    if (identities_fd_ >= 0)
        ::close(identities_fd_);
    identities_fd_ = -1;
    identities_path_.clear();
    return undo_.close(true);
}

Status write_directory_record(const std::string& record_path, const std::string& directory, int handle)
{
    struct stat st;
    // The identity comes from the open handle, not the path, so it names the directory actually
    // renamed in.
    if (fstatat(handle, ".", &st, 0) != 0)
        return Status::from_errno();
    TextWriter writer;
    if (Status opened = writer.open(record_path); !opened)
        return opened;
    writer.write_line(directory_identity_line(st));
    writer.write_line(directory);
    return writer.close();
}

DirectoryCheck check_directory_record(const std::string& record_path, const std::string& directory, int handle,
                                      Status& why)
{
    std::vector<std::string> lines;
    why = read_text_lines(record_path, lines);
    // Only a missing record is an older undo file; one that cannot be read would otherwise
    // turn the check off unseen.
    if (why.error == ENOENT)
        return DirectoryCheck::NoRecord;
    if (!why)
        return DirectoryCheck::Unreadable;
    // A record for another path, or one too short, counts as no record. A directory that cannot be
    // looked at counts as another one.
    if (lines.size() < 2 || lines[1] != directory)
        return DirectoryCheck::NoRecord;
    struct stat st;
    if (fstatat(handle, ".", &st, 0) != 0)
        return DirectoryCheck::OtherDirectory;
    return directory_identity_line(st) == lines[0] ? DirectoryCheck::Same : DirectoryCheck::OtherDirectory;
}

} // namespace nimbrel
