#include "safe_order.h"

#include "platform/ascii.h"

#include <unordered_map>
#include <unordered_set>

namespace nimbrel {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

enum class State : unsigned char {
    Stays,    // no new name, or its own name: holds its name throughout
    Open,     // moving, not yet known whether it can
    Moves,
    Blocked,
};

} // namespace

SafeOrder safe_order(const std::vector<PlannedRename>& plan, const std::vector<std::string_view>& others,
                     bool ignores_case)
{
    const auto key = [ignores_case](std::string_view name) {
        return ignores_case ? ascii_folded(name) : std::string(name);
    };
    const std::size_t n = plan.size();

    std::unordered_map<std::string, std::size_t> holder;  // a run file's current name, by key
    holder.reserve(n);
    std::unordered_set<std::string> outside;
    outside.reserve(others.size());
    for (std::size_t i = 0; i < n; ++i)
        holder.emplace(key(plan[i].old_name), i);
    for (const std::string_view name : others)
        outside.insert(key(name));

    std::vector<State> state(n, State::Stays);
    std::vector<std::size_t> next(n, kNone);  // the run file that holds my new name now
    std::unordered_set<std::string> claimed;
    claimed.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const PlannedRename& rename = plan[i];
        if (rename.new_name.empty() || rename.new_name == rename.old_name)
            continue;
        const std::string target = key(rename.new_name);
        if (target == key(rename.old_name))
            continue;  // its own name in another letter case
        if (outside.count(target) || !claimed.insert(target).second) {
            state[i] = State::Blocked;
            continue;
        }
        state[i] = State::Open;
        const auto found = holder.find(target);
        if (found != holder.end())
            next[i] = found->second;
    }

    // A file moves when its new name is free or held by a file that moves away (a cycle
    // moves as a whole); one that waits on a file that stays is blocked.
    std::vector<std::size_t> path;
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] != State::Open)
            continue;
        path.clear();
        std::size_t at = i;
        State outcome = State::Moves;
        for (;;) {
            path.push_back(at);
            state[at] = State::Moves;  // provisionally: reaching it again closes a cycle
            const std::size_t j = next[at];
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
        for (const std::size_t p : path)
            state[p] = outcome;
    }

    SafeOrder order;
    order.steps.reserve(n);
    std::unordered_set<std::string> temporaries;
    std::size_t temporary_number = 0;
    // In the folder of the file that steps aside (a path across folders).
    const auto free_temporary = [&](std::string_view old_name) {
        const std::size_t slash = old_name.rfind('/');
        const std::string folder(slash == std::string_view::npos ? std::string_view() : old_name.substr(0, slash + 1));
        for (;;) {
            std::string name = folder + kTemporaryPrefix + std::to_string(++temporary_number);
            const std::string k = key(name);
            if (!holder.count(k) && !outside.count(k) && !claimed.count(k) && temporaries.insert(k).second)
                return name;
        }
    };

    std::vector<bool> done(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (done[i] || state[i] == State::Blocked)
            continue;
        if (state[i] == State::Stays) {
            done[i] = true;
            if (!plan[i].new_name.empty())
                order.steps.push_back({i, StepKind::Rename, std::string(plan[i].old_name), std::string(plan[i].new_name)});
            continue;
        }
        // Walk to the end of the chain of files whose new names are held, then rename from
        // that end back.
        path.clear();
        std::size_t at = i;
        bool cycle = false;
        for (;;) {
            path.push_back(at);
            done[at] = true;
            const std::size_t j = next[at];
            if (j == kNone || state[j] != State::Moves)
                break;
            if (done[j]) {
                cycle = j == i;
                break;
            }
            at = j;
        }
        std::string temporary;
        if (cycle) {
            temporary = free_temporary(plan[i].old_name);
            order.steps.push_back({i, StepKind::ToTemporary, std::string(plan[i].old_name), temporary, path.size()});
            ++order.cycles;
        }
        for (std::size_t k = path.size(); k-- > (cycle ? 1 : 0);) {
            const PlannedRename& rename = plan[path[k]];
            order.steps.push_back({path[k], StepKind::Rename, std::string(rename.old_name), std::string(rename.new_name)});
        }
        if (cycle)
            order.steps.push_back(
                {i, StepKind::FromTemporary, std::move(temporary), std::string(plan[i].new_name), path.size()});
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] == State::Blocked) {
            order.steps.push_back({i, StepKind::Rename, std::string(plan[i].old_name), std::string(plan[i].new_name), 0, true});
            ++order.blocked;
        }
    }
    return order;
}

} // namespace nimbrel
