#pragma once
// Whole files as bytes: read exactly as they are, a read error told from the end of the file;
// replaced atomically, so that a crash or a full disk during the save never leaves a cut file.
#include "status.h"
#include "text_stream.h"

#include <string>
#include <string_view>

namespace nimbrel {

// Every byte of a regular file, nothing dropped or changed. On failure `bytes` is empty and
// the reason says why: the file cannot be opened, is no regular file, or a read failed.
Status read_file_bytes(const std::string& path, std::string& bytes, Links links = Links::Refuse);

// Where a save failed: before the new file held a byte (it could not be made where it must
// be), or while it was written, synced and put in the old one's place.
enum class SaveStep { Create, Write };

struct SaveResult {
    Status status;
    SaveStep failed_at = SaveStep::Create;
    bool ok() const { return status.ok(); }
};

// Replaces `path` by a file holding `bytes`: they are written to a new file in the same
// directory (see new_file_path), synced, and renamed over the old file, which passes on its
// permission bits and, where the system allows, its owner. A failure at any point leaves the
// old file as it was and removes the new one.
// Links::Follow: a symbolic link at `path` stays, and the file it points to is replaced in
// its own directory. Links::Refuse: a link, or anything but a regular file, at `path` fails.
SaveResult save_file_atomically(const std::string& path, std::string_view bytes, Links links = Links::Refuse);

// The new file a save of `path` writes first: ".NAME.nimbrel-new" beside it. One that a crash
// left behind is replaced by the next save.
std::string new_file_path(const std::string& path);

// The path as a full one, relative paths taken from the current directory: for messages.
std::string full_path(const std::string& path);

} // namespace nimbrel
