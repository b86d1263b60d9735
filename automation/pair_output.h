#pragma once
// The renames a run lists on stdout: the dry run's plan, the pairs an undo would take
// back, the renames of a verbose run. As lines ("OLD -> NEW") for a reader, or as records
// (OLD NUL NEW NUL) that hold any name, for a script.
#include "platform/status.h"

#include <cstdio>
#include <string_view>

namespace nimbrel {

enum class PairFormat { Lines, NulRecords };

class PairOutput {
public:
    // `flush_each`: every pair reaches its reader at once (a run that lists as it goes).
    PairOutput(std::FILE* out, PairFormat format, bool flush_each = false)
        : out_(out), format_(format), flush_each_(flush_each)
    {
    }

    PairFormat format() const { return format_; }

    // "OLD -> NEW", or the record. False once a write has failed (a full device, a reader
    // gone): from then on nothing is written.
    bool pair(std::string_view from, std::string_view to);
    // A line of its own ("OLD (fails: REASON)"); only in the Lines format.
    bool line(std::string_view text);
    // Everything written out; false when any of it could not be.
    bool finish();
    // Why the output failed.
    const Status& status() const { return status_; }
    // "cannot write to standard output: no space left on device".
    std::string failure_text() const;

private:
    bool put(std::string_view bytes);
    bool end_item();

    std::FILE* out_;
    PairFormat format_;
    bool flush_each_;
    Status status_;
};

} // namespace nimbrel
