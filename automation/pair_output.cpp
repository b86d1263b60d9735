/*
 * Writes rename pairs and lines to a stdio stream and keeps the first failure in status_; once
 * status_ holds one, every later call writes nothing and returns false. put clears errno before
 * fwrite and falls back to EIO when the failed call left errno at 0. end_item flushes only when
 * flush_each is set, and finish flushes and checks the stream's error flag at the end.
 */
#include "pair_output.h"

#include <cerrno>
#include <string>

namespace nimbrel {

bool PairOutput::put(std::string_view bytes)
{
    if (!status_)
        return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
        status_ = Status::failure(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool PairOutput::end_item()
{
    if (!status_ || !flush_each_)
        return status_.ok();
    errno = 0;
    if (std::fflush(out_) != 0)
        status_ = Status::failure(errno != 0 ? errno : EIO);
    return status_.ok();
}

bool PairOutput::pair(std::string_view from, std::string_view to)
{
    if (format_ == PairFormat::NulRecords) {
        // The && chain stops at the first failing put, so a failed record is cut short and never
        // continued.
        put(from) && put(std::string_view("\0", 1)) && put(to) && put(std::string_view("\0", 1));
    } else {
        put(from) && put(" -> ") && put(to) && put("\n");
    }
    return end_item();
}

bool PairOutput::line(std::string_view text)
{
    put(text) && put("\n");
    return end_item();
}

bool PairOutput::finish()
{
    if (!status_)
        return false;
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_))
        status_ = Status::failure(errno != 0 ? errno : EIO);
    return status_.ok();
}

std::string PairOutput::failure_text() const { return "cannot write to standard output: " + status_.reason(); }

} // namespace nimbrel
