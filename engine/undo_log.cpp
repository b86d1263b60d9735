#include "undo_log.h"

#include "platform/text_stream.h"

#include <cerrno>
#include <cstdio>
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
    if (std::sscanf(line.c_str(), "%llu %llu%c", &device, &inode, &extra) != 2)
        return {};
    return {device, inode};
}

UndoLog::~UndoLog() { close(); }

Status UndoLog::create(const std::string& path, const std::string& directory, const std::string& identities_path)
{
    close();
    if (Status created = undo_.create(path); !created)
        return created;
    if (Status written = undo_.append({directory}); !written)
        return written;
    identities_path_ = identities_path;
    if (!identities_path_.empty() && !identities_.create(identities_path_))
        drop_identities();
    return Status::success();
}

void UndoLog::drop_identities()
{
    identities_.close(false);
    if (!identities_path_.empty())
        unlink(identities_path_.c_str());
    identities_path_.clear();
}

Status UndoLog::record(std::string_view old_name, std::string_view new_name, const EntryIdentity& identity)
{
    if (!undo_.is_open())
        return Status::failure(EBADF);
    if (undo_.written_through()) {
        // Such volumes (FAT through FUSE) spoil a file written anywhere but at its end: the
        // pair waits for its rename and is appended once the rename succeeded.
        pending_pair_ = true;
        pending_old_.assign(old_name);
        pending_new_.assign(new_name);
        pending_identity_ = identity_line(identity);
        return Status::success();
    }
    // The identity goes first, so that every pair has one.
    if (identities_.is_open() && !identities_.append({identity_line(identity)}))
        drop_identities();
    const Status recorded = undo_.append({old_name, new_name});
    if (!recorded && identities_.is_open() && !identities_.take_back())
        drop_identities();
    return recorded;
}

Status UndoLog::confirm()
{
    if (!pending_pair_)
        return Status::success();
    pending_pair_ = false;
    if (identities_.is_open() && !identities_.append({pending_identity_}))
        drop_identities();
    const Status written = undo_.append({pending_old_, pending_new_});
    if (!written && identities_.is_open() && !identities_.take_back())
        drop_identities();
    return written;
}

Status UndoLog::take_back()
{
    if (pending_pair_) {
        pending_pair_ = false;
        return Status::success();
    }
    const Status taken_back = undo_.take_back();
    // The pair goes first: an identity without a pair is one line more, which readers pass over.
    if (taken_back && identities_.is_open() && !identities_.take_back())
        drop_identities();
    return taken_back;
}

Status UndoLog::close()
{
    pending_pair_ = false;
    // The identities file is not synced: after a power cut it may miss lines, and then the
    // undo goes by the names, as for an undo file without one.
    identities_.close(false);
    identities_path_.clear();
    return undo_.close(true);
}

Status write_directory_record(const std::string& record_path, const std::string& directory, int handle)
{
    struct stat st;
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
    if (lines.size() < 2 || lines[1] != directory)
        return DirectoryCheck::NoRecord;
    struct stat st;
    if (fstatat(handle, ".", &st, 0) != 0)
        return DirectoryCheck::OtherDirectory;
    return directory_identity_line(st) == lines[0] ? DirectoryCheck::Same : DirectoryCheck::OtherDirectory;
}

} // namespace nimbrel
