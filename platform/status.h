#pragma once
// The outcome of a call on the system: success, or the error number it failed with and,
// where the number alone would mislead, a text of its own.
#include <string>

namespace nimbrel {

struct [[nodiscard]] Status {
    int error = 0;       // errno; 0 for success
    std::string detail;  // said instead of the error number's text when not empty

    static Status success() { return {}; }
    // The errno of the call that has just failed.
    static Status from_errno();
    static Status failure(int error, std::string detail = {}) { return {error, std::move(detail)}; }

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    // In words a user understands, lower case, no full stop: "read-only file system".
    std::string reason() const;
};

// The words for an error number (see Status::reason).
std::string reason_text(int error);

} // namespace nimbrel
