// The safe order of a whole plan: chains, swaps and long cycles carried out on the real
// file system and in a model of the directory, against the final names the plan asks for,
// then undone pair by pair, last first.
#include "engine/safe_order.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <random>
#include <set>

namespace nimbrel {
namespace {

struct Plan {
    std::vector<std::string> names;        // the run's files
    std::vector<std::string> new_names;    // "" for none
    std::vector<std::string> others;       // files outside the run

    std::vector<PlannedRename> renames() const
    {
        std::vector<PlannedRename> result;
        for (std::size_t i = 0; i < names.size(); ++i)
            result.push_back({names[i], new_names[i]});
        return result;
    }
    std::vector<std::string_view> other_views() const { return {others.begin(), others.end()}; }
};

std::string key_of(const std::string& name, bool ignores_case) { return ignores_case ? ascii_folded(name) : name; }

// Which files keep their names, by the rule stated plainly: a new name held by a file
// outside the run, given to an earlier file, or held by a file of the run that keeps its
// name, stays taken.
std::set<std::size_t> expected_blocked(const Plan& plan, bool ignores_case)
{
    const std::size_t n = plan.names.size();
    std::vector<bool> moving(n, false), blocked(n, false);
    std::set<std::string> outside, claimed;
    for (const std::string& other : plan.others)
        outside.insert(key_of(other, ignores_case));
    std::map<std::string, std::size_t> holder;
    for (std::size_t i = 0; i < n; ++i)
        holder[key_of(plan.names[i], ignores_case)] = i;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& to = plan.new_names[i];
        if (to.empty() || key_of(to, ignores_case) == key_of(plan.names[i], ignores_case))
            continue;
        moving[i] = true;
        if (outside.count(key_of(to, ignores_case)) || !claimed.insert(key_of(to, ignores_case)).second)
            blocked[i] = true;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!moving[i] || blocked[i])
                continue;
            const auto found = holder.find(key_of(plan.new_names[i], ignores_case));
            if (found != holder.end() && (!moving[found->second] || blocked[found->second])) {
                blocked[i] = true;
                changed = true;
            }
        }
    }
    std::set<std::size_t> result;
    for (std::size_t i = 0; i < n; ++i)
        if (blocked[i])
            result.insert(i);
    return result;
}

// The directory as a map from key to the file (its first name) that has it now.
using Model = std::map<std::string, std::string>;

Model model_before(const Plan& plan, bool ignores_case)
{
    Model model;
    for (const std::string& name : plan.names)
        model[key_of(name, ignores_case)] = name;
    for (const std::string& name : plan.others)
        model[key_of(name, ignores_case)] = name;
    return model;
}

// The names the plan asks for: each file at its new name, blocked ones and those without
// one at their own.
Model model_after(const Plan& plan, bool ignores_case, const std::set<std::size_t>& blocked)
{
    Model model;
    for (const std::string& name : plan.others)
        model[key_of(name, ignores_case)] = name;
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        const bool moves = !plan.new_names[i].empty() && !blocked.count(i);
        model[key_of(moves ? plan.new_names[i] : plan.names[i], ignores_case)] = plan.names[i];
    }
    return model;
}

// Carries the steps out in the model as the no-replace rename would; returns the pairs that
// succeeded, in order (what the undo file records).
std::vector<std::pair<std::string, std::string>> run_in_model(Model& model, const SafeOrder& order,
                                                              const std::vector<PlannedRename>& renames, bool ignores_case)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const RenameStep& step : order.steps) {
        const std::string old_name(order.old_name(step, renames)), new_name(order.new_name(step, renames));
        const std::string from = key_of(old_name, ignores_case);
        const std::string to = key_of(new_name, ignores_case);
        const auto held = model.find(from);
        EXPECT_NE(held, model.end()) << old_name << " is not there";
        if (held == model.end())
            continue;
        if (from != to && model.count(to)) {
            EXPECT_TRUE(step.blocked) << old_name << " -> " << new_name << " is taken";
            continue;
        }
        EXPECT_FALSE(step.blocked) << old_name << " -> " << new_name << " would succeed";
        const std::string file = held->second;
        model.erase(held);
        model[to] = file;
        pairs.emplace_back(old_name, new_name);
    }
    return pairs;
}

void undo_in_model(Model& model, const std::vector<std::pair<std::string, std::string>>& pairs, bool ignores_case)
{
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        const std::string from = key_of(pair->second, ignores_case);
        const std::string to = key_of(pair->first, ignores_case);
        ASSERT_TRUE(model.count(from));
        ASSERT_TRUE(from == to || !model.count(to));
        const std::string file = model[from];
        model.erase(from);
        model[to] = file;
    }
}

// The whole check in the model: the blocked files, the final names, the undo.
SafeOrder check_in_model(const Plan& plan, bool ignores_case)
{
    const std::vector<PlannedRename> renames = plan.renames();
    const SafeOrder order = safe_order(renames, plan.other_views(), ignores_case);
    const std::set<std::size_t> blocked = expected_blocked(plan, ignores_case);
    std::set<std::size_t> said_blocked;
    for (const RenameStep& step : order.steps)
        if (step.blocked)
            said_blocked.insert(step.entry);
    EXPECT_EQ(said_blocked, blocked);
    EXPECT_EQ(order.blocked, blocked.size());
    // A cycle's steps to and from its temporary name enclose the renames of its other
    // files, and both count the cycle's files.
    for (std::size_t k = 0; k < order.steps.size(); ++k) {
        const RenameStep& step = order.steps[k];
        if (step.kind == StepKind::Rename) {
            EXPECT_EQ(step.cycle, 0u) << order.old_name(step, renames);
        }
        if (step.kind != StepKind::ToTemporary)
            continue;
        std::size_t back = k + 1;
        while (back < order.steps.size() && order.steps[back].kind == StepKind::Rename)
            ++back;
        if (back == order.steps.size()) {
            ADD_FAILURE() << order.old_name(step, renames) << " never leaves its temporary name";
            break;
        }
        EXPECT_EQ(order.steps[back].kind, StepKind::FromTemporary);
        EXPECT_EQ(order.steps[back].entry, step.entry);
        EXPECT_EQ(step.cycle, back - k) << order.old_name(step, renames);
        EXPECT_EQ(order.steps[back].cycle, back - k) << order.old_name(step, renames);
    }
    Model model = model_before(plan, ignores_case);
    const auto pairs = run_in_model(model, order, renames, ignores_case);
    EXPECT_EQ(model, model_after(plan, ignores_case, blocked));
    undo_in_model(model, pairs, ignores_case);
    EXPECT_EQ(model, model_before(plan, ignores_case));
    return order;
}

// The same on the real file system: each file holds its first name as its bytes.
void check_on_disk(const Plan& plan)
{
    const std::vector<PlannedRename> renames = plan.renames();
    const SafeOrder order = safe_order(renames, plan.other_views(), false);
    const std::set<std::size_t> blocked = expected_blocked(plan, false);
    test::TestDir dir;
    for (const std::string& name : plan.names)
        dir.write(name, name);
    for (const std::string& name : plan.others)
        dir.write(name, name);
    const std::vector<std::string> before = dir.names();
    dir.enter();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const RenameStep& step : order.steps) {
        const std::string old_name(order.old_name(step, renames)), new_name(order.new_name(step, renames));
        const Status moved = move_file(old_name, new_name);
        if (step.blocked) {
            EXPECT_EQ(moved.error, EEXIST) << old_name << " -> " << new_name;
        } else {
            EXPECT_TRUE(moved.ok()) << old_name << " -> " << new_name << ": " << moved.reason();
        }
        if (moved.ok())
            pairs.emplace_back(old_name, new_name);
    }
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        const bool moves = !plan.new_names[i].empty() && !blocked.count(i);
        EXPECT_EQ(dir.read(moves ? plan.new_names[i] : plan.names[i]), plan.names[i]);
    }
    EXPECT_EQ(dir.names().size(), before.size());
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
        ASSERT_TRUE(move_file(pair->second, pair->first).ok()) << pair->second;
    EXPECT_EQ(dir.names(), before);
    for (const std::string& name : before)
        EXPECT_EQ(dir.read(name), name);
}

std::string photo(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, "photo_%02d.jpg", n);
    return text;
}

TEST(SafeOrder, RenumberingUpFromTwo)
{
    Plan plan;
    for (int i = 1; i <= 5; ++i) {
        plan.names.push_back(photo(i));
        plan.new_names.push_back(photo(i + 1));
    }
    const SafeOrder order = check_in_model(plan, false);
    check_on_disk(plan);
    // The chain goes from its free end back: 05 to 06 first.
    ASSERT_EQ(order.steps.size(), 5u);
    EXPECT_EQ(order.old_name(order.steps.front(), plan.renames()), photo(5));
    EXPECT_EQ(order.cycles, 0u);
}

TEST(SafeOrder, RenumberingDownAndAChainEnteredInTheMiddle)
{
    Plan plan;
    for (int i = 2; i <= 6; ++i) {
        plan.names.push_back(photo(i));
        plan.new_names.push_back(photo(i - 1));
    }
    check_in_model(plan, false);
    check_on_disk(plan);
    // The page's order need not follow the chain.
    plan.names = {"b", "d", "a", "c"};
    plan.new_names = {"c", "e", "b", "d"};
    check_in_model(plan, false);
    check_on_disk(plan);
}

TEST(SafeOrder, SwappingTwoNamesGoesThroughAFreeName)
{
    Plan plan;
    plan.names = {"a.txt", "b.txt"};
    plan.new_names = {"b.txt", "a.txt"};
    plan.others = {std::string(kTemporaryPrefix) + "1", std::string(kTemporaryPrefix) + "3"};
    const SafeOrder order = check_in_model(plan, false);
    check_on_disk(plan);
    ASSERT_EQ(order.steps.size(), 3u);
    EXPECT_EQ(order.steps[0].kind, StepKind::ToTemporary);
    EXPECT_EQ(order.new_name(order.steps[0], plan.renames()), std::string(kTemporaryPrefix) + "2");
    EXPECT_EQ(order.steps[2].kind, StepKind::FromTemporary);
    EXPECT_EQ(order.cycles, 1u);
}

TEST(SafeOrder, AThousandNameCycle)
{
    Plan plan;
    for (int i = 0; i < 1000; ++i) {
        plan.names.push_back("n" + std::to_string(i));
        plan.new_names.push_back("n" + std::to_string((i + 1) % 1000));
    }
    const SafeOrder order = check_in_model(plan, false);
    check_on_disk(plan);
    EXPECT_EQ(order.steps.size(), 1001u);
    EXPECT_EQ(order.cycles, 1u);
}

TEST(SafeOrder, NamesThatStayTakenBlockTheirChains)
{
    const struct {
        const char* what;
        std::vector<std::string> names, new_names, others;
        std::size_t blocked;
    } cases[] = {
        {"held outside the run", {"a", "b"}, {"b", "c"}, {"c"}, 2},
        {"held by a file without a new name", {"a", "b", "x"}, {"b", "", "y"}, {}, 1},
        {"held by a file keeping its name", {"a", "b"}, {"b", "b"}, {}, 1},
        {"given twice", {"a", "b", "c"}, {"x", "x", "a"}, {}, 1},
        {"a cycle and a later file wanting into it", {"a", "b", "t"}, {"b", "a", "a"}, {}, 1},
        // The earlier file gets the name: the cycle's file that wants it too stays, so the
        // cycle is a chain that waits on a file that stays.
        {"an earlier file wanting into a cycle", {"t", "a", "b"}, {"a", "b", "a"}, {}, 3},
        {"two cycles and a chain", {"a", "b", "c", "d", "e", "f"}, {"b", "a", "d", "e", "c", "g"}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plan plan{c.names, c.new_names, c.others};
        const SafeOrder order = check_in_model(plan, false);
        EXPECT_EQ(order.blocked, c.blocked);
        check_on_disk(plan);
    }
}

TEST(SafeOrder, OnAVolumeThatIgnoresCase)
{
    Plan plan;
    // Its own name in another case is free to a file; "B" and "b" are one name.
    plan.names = {"IMG.JPG", "A", "B", "c"};
    plan.new_names = {"img.jpg", "b", "a", "C"};
    const SafeOrder order = check_in_model(plan, true);
    EXPECT_EQ(order.cycles, 1u);
    EXPECT_EQ(order.blocked, 0u);
    plan.others = {"X"};
    plan.names = {"q"};
    plan.new_names = {"x"};
    EXPECT_EQ(check_in_model(plan, true).blocked, 1u);
}

TEST(SafeOrder, RandomPlansAgainstTheModel)
{
    std::mt19937 random(1234);
    const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "A", "B"};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool ignores_case = round % 2 == 1;
        std::vector<std::string> pool;
        for (const char* letter : letters)
            pool.push_back(letter);
        std::shuffle(pool.begin(), pool.end(), random);
        std::set<std::string> used_keys;
        Plan plan;
        for (const std::string& name : pool) {
            if (!used_keys.insert(key_of(name, ignores_case)).second)
                continue;  // one name per key in a directory that ignores case
            const unsigned where = random() % 4;
            if (where == 0)
                plan.others.push_back(name);
            else if (where < 3 || plan.names.empty())
                plan.names.push_back(name);
        }
        for (std::size_t i = 0; i < plan.names.size(); ++i) {
            const unsigned kind = random() % 6;
            plan.new_names.push_back(kind == 0 ? std::string() : kind == 1 ? plan.names[i] : pool[random() % pool.size()]);
        }
        check_in_model(plan, ignores_case);
        if (!ignores_case && round % 10 == 0)
            check_on_disk(plan);
    }
}

} // namespace
} // namespace nimbrel
