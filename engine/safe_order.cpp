#include "safe_order.h"

#include "platform/ascii.h"

#include <algorithm>
#include <unordered_set>

namespace nimbrel {

namespace {

constexpr std::uint32_t kNone = ~std::uint32_t{0};

enum class State : unsigned char {
    Stays,    // no new name, or its own name: holds its name throughout
    Open,     // moving, not yet known whether it can
    Moves,
    Blocked,
};

// Names, each by the index its owner gives it, found by name (a-z matching A-Z where the
// volume ignores case): a flat table of 4-byte indices two thirds full at most, the names
// left where the caller keeps them. A plan of 100 000 files needs three of these.
template <typename NameOf>
class NameIndex {
public:
    NameIndex(std::size_t expected, bool ignores_case, NameOf name_of)
        : ignores_case_(ignores_case), name_of_(name_of)
    {
        slots_.assign(std::max<std::size_t>(16, expected + expected / 2), kNone);
    }

    // The index that holds `name`, or kNone.
    std::uint32_t find(std::string_view name) const { return slots_[slot_of(name)]; }
    // Adds `index` under its name unless the name is there: the index that holds it then.
    std::uint32_t insert(std::uint32_t index)
    {
        std::uint32_t& slot = slots_[slot_of(name_of_(index))];
        if (slot != kNone)
            return slot;
        slot = index;
        return kNone;
    }

private:
    std::size_t slot_of(std::string_view name) const
    {
        std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (const char c : name) {
            hash ^= ignores_case_ ? ascii_upper(c) : static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        hash ^= hash >> 33;  // mixed, so that the top bits hold every byte
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        // The hash's top 32 bits scaled to the table, which need not be a power of two.
        const std::size_t slots = slots_.size();
        std::size_t slot = static_cast<std::size_t>(((hash >> 32) * slots) >> 32);
        for (;; slot = slot + 1 == slots ? 0 : slot + 1) {
            const std::uint32_t held = slots_[slot];
            if (held == kNone || same(name_of_(held), name))
                return slot;
        }
    }
    bool same(std::string_view a, std::string_view b) const
    {
        return ignores_case_ ? ascii_equal_folded(a, b) : a == b;
    }

    bool ignores_case_;
    NameOf name_of_;
    std::vector<std::uint32_t> slots_;
};

template <typename NameOf>
NameIndex<NameOf> name_index(std::size_t expected, bool ignores_case, NameOf name_of)
{
    return NameIndex<NameOf>(expected, ignores_case, name_of);
}

} // namespace

SafeOrder safe_order(const std::vector<PlannedRename>& plan, const std::vector<std::string_view>& others,
                     bool ignores_case)
{
    return safe_order(
        plan.size(), [&plan](std::size_t i) { return plan[i].old_name; }, [&plan](std::size_t i) { return plan[i].new_name; },
        others, ignores_case);
}

SafeOrder safe_order(std::size_t n, const NameOfFile& old_name, const NameOfFile& new_name,
                     const std::vector<std::string_view>& others, bool ignores_case)
{
    const auto same = [ignores_case](std::string_view a, std::string_view b) {
        return ignores_case ? ascii_equal_folded(a, b) : a == b;
    };

    // A run file's current name; the names outside the run; the new names claimed.
    auto holder = name_index(n, ignores_case, [&old_name](std::uint32_t i) { return old_name(i); });
    auto outside = name_index(others.size(), ignores_case, [&others](std::uint32_t i) { return others[i]; });
    auto claimed = name_index(n, ignores_case, [&new_name](std::uint32_t i) { return new_name(i); });
    for (std::size_t i = 0; i < n; ++i)
        (void)holder.insert(static_cast<std::uint32_t>(i));
    for (std::size_t i = 0; i < others.size(); ++i)
        (void)outside.insert(static_cast<std::uint32_t>(i));

    std::vector<State> state(n, State::Stays);
    std::vector<std::uint32_t> next(n, kNone);  // the run file that holds my new name now
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view to = new_name(i);
        if (to.empty() || same(to, old_name(i)))
            continue;  // its own name, or its own name in another letter case
        if (outside.find(to) != kNone || claimed.insert(static_cast<std::uint32_t>(i)) != kNone) {
            state[i] = State::Blocked;
            continue;
        }
        state[i] = State::Open;
        next[i] = holder.find(to);
    }

    // A file moves when its new name is free or held by a file that moves away (a cycle
    // moves as a whole); one that waits on a file that stays is blocked.
    std::vector<std::uint32_t> path;
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] != State::Open)
            continue;
        path.clear();
        std::uint32_t at = static_cast<std::uint32_t>(i);
        State outcome = State::Moves;
        for (;;) {
            path.push_back(at);
            state[at] = State::Moves;  // provisionally: reaching it again closes a cycle
            const std::uint32_t j = next[at];
            if (j == kNone)
                break;
            if (state[j] == State::Open) {
                at = j;
                continue;
            }
            // A file on this path (a cycle) or one already known to move: it moves. A file
            // that stays or is blocked keeps the name.
            if (state[j] == State::Stays || state[j] == State::Blocked)
                outcome = State::Blocked;
            break;
        }
        for (const std::uint32_t p : path)
            state[p] = outcome;
    }

    SafeOrder order;
    order.steps.reserve(n);
    std::unordered_set<std::string> temporaries;  // by key
    std::size_t temporary_number = 0;
    // In the folder of the file that steps aside (a path across folders).
    const auto free_temporary = [&](std::string_view old_name) {
        const std::size_t slash = old_name.rfind('/');
        const std::string folder(slash == std::string_view::npos ? std::string_view() : old_name.substr(0, slash + 1));
        for (;;) {
            std::string name = folder + kTemporaryPrefix + std::to_string(++temporary_number);
            if (holder.find(name) == kNone && outside.find(name) == kNone && claimed.find(name) == kNone &&
                temporaries.insert(ignores_case ? ascii_folded(name) : name).second)
                return name;
        }
    };

    std::vector<bool> done(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const auto entry = static_cast<std::uint32_t>(i);
        if (done[i] || state[i] == State::Blocked)
            continue;
        if (state[i] == State::Stays) {
            done[i] = true;
            if (!new_name(i).empty())
                order.steps.push_back({entry, 0, 0, StepKind::Rename});
            continue;
        }
        // Walk to the end of the chain of files whose new names are held, then rename from
        // that end back.
        path.clear();
        std::uint32_t at = entry;
        bool cycle = false;
        for (;;) {
            path.push_back(at);
            done[at] = true;
            const std::uint32_t j = next[at];
            if (j == kNone || state[j] != State::Moves)
                break;
            if (done[j]) {
                cycle = j == i;
                break;
            }
            at = j;
        }
        const auto files = static_cast<std::uint32_t>(path.size());
        const auto temporary = static_cast<std::uint32_t>(order.temporaries.size());
        if (cycle) {
            order.temporaries.push_back(free_temporary(old_name(i)));
            order.steps.push_back({entry, files, temporary, StepKind::ToTemporary});
            ++order.cycles;
        }
        for (std::size_t k = path.size(); k-- > (cycle ? 1 : 0);)
            order.steps.push_back({path[k], 0, 0, StepKind::Rename});
        if (cycle)
            order.steps.push_back({entry, files, temporary, StepKind::FromTemporary});
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] == State::Blocked) {
            order.steps.push_back({static_cast<std::uint32_t>(i), 0, 0, StepKind::Rename, true});
            ++order.blocked;
        }
    }
    return order;
}

} // namespace nimbrel
