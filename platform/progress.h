#pragma once
#include <cstddef>

namespace nimbrel {

// Told before each step of a long piece of work how far it has come; answers false to
// stop it after the step in hand.
class Progress {
public:
    virtual ~Progress() = default;
    virtual bool keep_going(std::size_t done, std::size_t total) = 0;
    // The work is over; what follows (the box that says what it did) stands alone.
    virtual void finished() {}
};

} // namespace nimbrel
