/*
 * Turns an error number into the short phrase a user sees: Status::reason prefers a Status's own
 * detail text, and otherwise reason_text gives fixed wording for common file-system errors and
 * falls back to the C library's message.
 */
#include "status.h"

#include <cerrno>
#include <cctype>
#include <cstring>

namespace nimbrel {

// Reads errno as it stands, so it must run straight after the failing call, before anything else
// can overwrite errno.
Status Status::from_errno() { return {errno, {}}; }

std::string Status::reason() const { return detail.empty() ? reason_text(error) : detail; }

std::string reason_text(int error)
{
    switch (error) {
    case 0: return "no error";
    case ENOENT: return "the file is gone";
    case EEXIST: return "the name is taken";
    case ENAMETOOLONG: return "the name is too long for this file system";
    case EROFS: return "read-only file system";
    case ENOSPC: return "no space left on the device";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file would grow beyond the size allowed";
    case EACCES: return "permission denied";
    case EPERM: return "the operation is not permitted";
    case EIO: return "input/output error";
    case EINVAL: return "the file system refuses the name";
    case ENOTDIR: return "a part of the path is not a directory";
    case EISDIR: return "it is a directory";
    case ELOOP: return "it is a symbolic link";
    case EBUSY: return "the file is busy";
    case EXDEV: return "it is on another volume";
    case ENOTCONN: return "the volume is no longer connected";
    case ESTALE: return "the file handle is stale (the network volume changed)";
    default: break;
    }
    // The first letter is lowered to match the phrases above: "Bad address" becomes "bad address".
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace nimbrel
