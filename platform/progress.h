#pragma once
#include <cstddef>

namespace nimbrel {

// What a long piece of work is doing: its own steps, or reading what it needs before them.
enum class Stage { Working, Reading };

// Told before each step of a long piece of work how far it has come; answers false to
// stop it after the step in hand.
class Progress {
public:
    virtual ~Progress() = default;
    virtual bool keep_going(std::size_t done, std::size_t total) = 0;
    // The counts that follow are those of this stage; the work starts in `Working`.
    virtual void stage(Stage) {}
    // The work is over; what follows (the box that says what it did) stands alone.
    virtual void finished() {}
};

// Long work that tells whoever watches it how far it has come: the rename process, the
// undo and the description conversion alike.
class WatchedWork {
public:
    // Watches the work that follows, until watched again; null: nobody watches.
    void watch(Progress* progress) { progress_ = progress; }

protected:
    ~WatchedWork() = default;
    Progress* progress_ = nullptr;
};

} // namespace nimbrel
