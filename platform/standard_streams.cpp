#include "standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace nimbrel {

Status open_closed_standard_streams()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open gives the lowest free descriptor: this one, as the lower ones are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened == -1)
            return Status::from_errno();
        if (opened != descriptor) {
            close(opened);
            return Status::failure(EBADF, "/dev/null was not opened on descriptor " + std::to_string(descriptor));
        }
    }
    return Status::success();
}

} // namespace nimbrel
