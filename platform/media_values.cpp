#include "media_values.h"

#include "status.h"

#include <sys/stat.h>

namespace nimbrel {

std::string unreadable_media_file(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return Status::from_errno().reason();
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return {};
}

} // namespace nimbrel
