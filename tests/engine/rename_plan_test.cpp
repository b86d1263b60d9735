// The rename plan: a few cases that show what it foresees, and a property test in which a
// real Go in the same directory does exactly what the plan foresaw, name by name.
#include "engine_fixture.h"

#include "engine/per_name_planner.h"
#include "engine/plan_runner.h"
#include "engine/template/name_template.h"
#include "engine/rename_plan.h"
#include "engine/safe_order.h"
#include "engine/volume_rules.h"
#include "platform/file_ops.h"
#include "platform/ascii.h"
#include "platform/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

// Adds plan helpers to the engine fixture: a plan of the fixture's controls in its own directory,
// and lookups of entries by old name.
class RenamePlanTest : public EngineFixture {
protected:
    // Plans without running anything: the directory is only read, so each test can inspect
    // outcomes before any rename.
    RenamePlan plan_of(Operation operation) { return plan_rename(operation, controls, controls.directory()); }

    // Returns the first entry with that old name. It throws when there is none, so a missing entry
    // fails the test instead of being read as some other entry.
    static const PlanEntry& entry_of(const RenamePlan& plan, const std::string& old_name)
    {
        for (const PlanEntry& entry : plan.entries)
            if (entry.old_name == old_name)
                return entry;
        throw std::runtime_error("the plan has no entry for " + old_name);
    }

    // Old names in plan order, which is the order the run takes them.
    static std::vector<std::string> old_names(const RenamePlan& plan)
    {
        std::vector<std::string> names;
        for (const PlanEntry& entry : plan.entries)
            names.emplace_back(entry.old_name);
        return names;
    }
};

// Exchanging "a" for "b": a.txt would become b.txt, which still exists when the run reaches it, so
// it fails. b.txt holds no "a", keeps its name and still counts as renamed.
TEST_F(RenamePlanTest, NameTakenWhenTheRunReachesItFails)
{
    fresh_folder({"a.txt", "b.txt"});
    value_of(controls.texts, control::exchange_text) = "a";
    value_of(controls.texts, control::exchange_with) = "b";

    const RenamePlan plan = plan_of(Operation::Exchange);

    // Exactly one success, the unchanged b.txt, and one failure. The stop text is empty because
    // nothing halted the run.
    ASSERT_EQ(plan.entries.size(), 2u);
    const PlanEntry& a = entry_of(plan, "a.txt");
    EXPECT_EQ(a.new_name, "b.txt");
    EXPECT_EQ(a.outcome, PlanOutcome::NameTaken);
    EXPECT_EQ(a.reason, "b.txt already exists");
    const PlanEntry& b = entry_of(plan, "b.txt");
    EXPECT_EQ(b.outcome, PlanOutcome::Renamed);
    EXPECT_TRUE(b.unchanged());
    EXPECT_EQ(plan.renamed, 1u);
    EXPECT_EQ(plan.failed, 1u);
    EXPECT_EQ(plan.stop, "");
}

// Adding "x" at position 0 gives "xa", "xb" and "xc". The hidden file ".xa" and the subdirectory
// "xb" are not planned themselves, but "xb" still blocks b.
TEST_F(RenamePlanTest, HiddenFilesAndSubdirectoriesTakeNamesWithoutBeingListed)
{
    // fresh_folder returns the folder's path inside the test directory; the hidden file and
    // subdirectory are added next to the listed files.
    const std::string sub = fresh_folder({"a", "b", "c"});
    dir.write(sub + "/.xa", "hidden");
    dir.make_dir(sub + "/xb");
    value_of(controls.texts, control::add_text) = "x";
    value_of(controls.texts, control::add_position) = "0";

    const RenamePlan plan = plan_of(Operation::Add);

    ASSERT_EQ(plan.entries.size(), 3u);  // neither ".xa" nor "xb" is listed
    EXPECT_EQ(entry_of(plan, "a").outcome, PlanOutcome::Renamed);  // "xa" differs from ".xa"
    EXPECT_EQ(entry_of(plan, "b").outcome, PlanOutcome::NameTaken);
    EXPECT_EQ(entry_of(plan, "c").outcome, PlanOutcome::Renamed);
}

TEST_F(RenamePlanTest, ChainTakesTheNameThatAnEarlierRenameFrees)
{
    // Numbering in sorted order, the old number replaced: f2 becomes f1 and frees f2 for f3.
    fresh_folder({"f3", "f2"});
    // One digit at position 1, replacing the old number, turns the trailing digit into the new
    // one. Of f2 and f3, the first in order becomes f1 and the second becomes f2.
    value_of(controls.texts, control::number_digits) = "1";
    value_of(controls.texts, control::number_position) = "1";
    value_of(controls.checks, control::number_replace_old) = true;

    const RenamePlan plan = plan_of(Operation::Number);

    // The plan sorts the names, so f2 comes before f3 though f3 was created first.
    EXPECT_EQ(old_names(plan), (std::vector<std::string>{"f2", "f3"}));
    EXPECT_EQ(plan.entries[0].new_name, "f1");
    EXPECT_EQ(plan.entries[1].new_name, "f2");
    // Both succeed only because f2 is renamed before f3 needs its name; the reverse order would
    // fail f3.
    EXPECT_EQ(plan.entries[0].outcome, PlanOutcome::Renamed);
    EXPECT_EQ(plan.entries[1].outcome, PlanOutcome::Renamed);
    EXPECT_EQ(plan.failed, 0u);
}

// Numbering a, b and c with one digit puts the number in front. The subdirectory "2b" blocks b's
// new name, and the number 2 is not used up, so c takes it.
TEST_F(RenamePlanTest, NumberOfAFailedRenamePassesToTheNextFile)
{
    const std::string sub = fresh_folder({"a", "b", "c"});
    dir.make_dir(sub + "/2b");
    value_of(controls.texts, control::number_digits) = "1";

    const RenamePlan plan = plan_of(Operation::Number);

    ASSERT_EQ(old_names(plan), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(plan.entries[0].new_name, "1a");
    EXPECT_EQ(plan.entries[1].new_name, "2b");
    EXPECT_EQ(plan.entries[1].outcome, PlanOutcome::NameTaken);
    EXPECT_EQ(plan.entries[2].new_name, "2c");
    EXPECT_EQ(plan.entries[2].outcome, PlanOutcome::Renamed);
}

// Deleting 5 characters from position 2 stays inside the part before the extension: ab.txt becomes
// a.txt and abc becomes a. x.txt has no second character there, so its rule fails with a reason
// and no new name.
TEST_F(RenamePlanTest, RuleThatFailsAndNameNoFileCanHaveAreMarkedWithTheirReason)
{
    fresh_folder({"ab.txt", "abc", "x.txt"});
    value_of(controls.texts, control::delete_position) = "2";
    value_of(controls.texts, control::delete_count) = "5";

    const RenamePlan plan = plan_of(Operation::Delete);

    const PlanEntry& outside = entry_of(plan, "x.txt");
    EXPECT_EQ(outside.outcome, PlanOutcome::RuleFailed);
    EXPECT_EQ(outside.new_name, "");
    EXPECT_EQ(outside.reason, "the starting point is not within the name");
    EXPECT_EQ(entry_of(plan, "ab.txt").new_name, "a.txt");
    EXPECT_EQ(entry_of(plan, "abc").new_name, "a");
    EXPECT_EQ(plan.failed, 1u);

    // From position 1, abc loses every character. The empty result is refused as a name no file
    // can have, while ab.txt becomes ".txt", which is allowed.
    value_of(controls.texts, control::delete_position) = "1";
    const RenamePlan emptied = plan_of(Operation::Delete);
    const PlanEntry& empty = entry_of(emptied, "abc");
    EXPECT_EQ(empty.outcome, PlanOutcome::RefusedName);
    EXPECT_EQ(empty.new_name, "");
    EXPECT_EQ(empty.reason, "a file cannot have that name");
    EXPECT_EQ(entry_of(emptied, "ab.txt").new_name, ".txt");
    EXPECT_EQ(entry_of(emptied, "ab.txt").outcome, PlanOutcome::Renamed);
}

// Ten one-letter names with one digit: the plan stops at the first name. That name fails by the
// rule, and the nine after it are not reached, each with the stop's text as its reason.
TEST_F(RenamePlanTest, NotEnoughDigitsStopsAtTheFirstName)
{
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'j'; ++c)
        names.emplace_back(1, c);
    fresh_folder(names);
    value_of(controls.texts, control::number_digits) = "1";

    const RenamePlan plan = plan_of(Operation::Number);

    EXPECT_EQ(plan.stop, kNotEnoughDigits);
    ASSERT_EQ(plan.entries.size(), 10u);
    EXPECT_EQ(plan.entries[0].outcome, PlanOutcome::RuleFailed);
    EXPECT_EQ(plan.entries[0].reason, "not enough digits to number all files");
    for (std::size_t i = 1; i < plan.entries.size(); ++i) {
        EXPECT_EQ(plan.entries[i].outcome, PlanOutcome::NotReached);
        EXPECT_EQ(plan.entries[i].reason, std::string("not reached: ") + kNotEnoughDigits);
    }
    EXPECT_EQ(plan.renamed, 0u);
}

// An empty text to exchange stops the plan before any name. Every entry is not reached, and here
// the failed count includes those not-reached entries, so it is 2.
TEST_F(RenamePlanTest, EmptyExchangeTextStopsBeforeTheFirstNameAndListsThemNotReached)
{
    fresh_folder({"a.txt", "b.txt"});
    value_of(controls.texts, control::exchange_text) = "";
    value_of(controls.texts, control::exchange_with) = "x";

    const RenamePlan plan = plan_of(Operation::Exchange);

    EXPECT_EQ(plan.stop, kNothingToExchange);
    ASSERT_EQ(plan.entries.size(), 2u);
    for (const PlanEntry& entry : plan.entries) {
        EXPECT_EQ(entry.outcome, PlanOutcome::NotReached);
        EXPECT_EQ(entry.reason, std::string("not reached: ") + kNothingToExchange);
    }
    EXPECT_EQ(plan.renamed, 0u);
    EXPECT_EQ(plan.failed, 2u);
}

// A start number that is no whole number stops numbering before the first name. The stop text is
// the conversion error's own message.
TEST_F(RenamePlanTest, ConversionErrorInAFieldStopsTheRunWhereItIsRead)
{
    fresh_folder({"a", "b", "c"});
    value_of(controls.texts, control::number_start) = "x1";
    const RenamePlan numbered = plan_of(Operation::Number);
    EXPECT_EQ(numbered.stop, "'x1' is not a valid integer value");
    EXPECT_EQ(numbered.entries.size(), 3u);
    for (const PlanEntry& entry : numbered.entries)
        EXPECT_EQ(entry.outcome, PlanOutcome::NotReached);

    // Delete reads the count only for a name whose start lies within it: the names before
    // the first such name fail by the rule, that name and all after it are not reached.
    fresh_folder({"a", "b", "long", "c"});
    // Delete reads the empty count only at the first name long enough for position 2. That read
    // stops the plan.
    value_of(controls.texts, control::delete_position) = "2";
    value_of(controls.texts, control::delete_count) = "";
    const RenamePlan deleted = plan_of(Operation::Delete);
    EXPECT_EQ(deleted.stop, "'' is not a valid integer value");
    ASSERT_EQ(deleted.entries.size(), 4u);
    std::size_t at = 0;
    // Walks the entries up to "long" without assuming where it stands among the four names.
    while (deleted.entries[at].old_name != "long") {
        EXPECT_EQ(deleted.entries[at].outcome, PlanOutcome::RuleFailed) << deleted.entries[at].old_name;
        ++at;
    }
    for (; at < deleted.entries.size(); ++at) {
        EXPECT_EQ(deleted.entries[at].outcome, PlanOutcome::NotReached) << deleted.entries[at].old_name;
        EXPECT_EQ(deleted.entries[at].reason, "not reached: '' is not a valid integer value");
    }
}

// keep stores its own copy of each text and returns a view of that copy. Every view must stay
// valid and unchanged while 20000 more are kept, including every thousandth text of over 70000
// characters.
TEST(PlanText, KeptTextsStayWhereTheyAreWhateverIsAddedAfter)
{
    PlanText text;
    std::vector<std::string> originals;
    std::vector<std::string_view> kept;
    for (int i = 0; i < 20000; ++i) {
        originals.push_back(i % 1000 == 0 ? std::string(70000 + i, 'L') : "IMG_" + std::to_string(i) + ".JPG");
        kept.push_back(text.keep(originals.back()));
    }
    // Keeping the empty text gives an empty view.
    EXPECT_TRUE(text.keep("").empty());
    for (std::size_t i = 0; i < originals.size(); ++i) {
        ASSERT_EQ(kept[i], originals[i]) << i;
        // The view points at the kept copy, never at the caller's string.
        EXPECT_NE(static_cast<const void*>(kept[i].data()), static_cast<const void*>(originals[i].data()));
    }
}

// The summary counts files, not entries. It groups thousands with a space, so 1204 shows as "1
// 204", and it leaves out the unchanged and not-reached parts when they are zero.
TEST(PlanSummary, CountsEachKindOfEntryOnce)
{
    RenamePlan plan;
    // Appends count identical entries with the given outcome, names and step kind.
    const auto add = [&](int count, PlanOutcome outcome, std::string_view old_name, std::string_view new_name,
                         StepKind kind = StepKind::Rename) {
        for (int i = 0; i < count; ++i) {
            PlanEntry entry;
            entry.old_name = old_name;
            entry.new_name = new_name;
            entry.outcome = outcome;
            entry.kind = kind;
            plan.entries.push_back(entry);
        }
    };
    // Worked totals: NameTaken, RuleFailed and NameTooLong make 3 failures, not reached entries
    // are listed on their own, and the two Renamed entries with the same old and new name count as
    // unchanged rather than as renames.
    add(1204, PlanOutcome::Renamed, "a", "b");
    EXPECT_EQ(plan_summary(plan), "1 204 to rename, 0 will fail");
    add(1, PlanOutcome::NameTaken, "c", "b");
    add(1, PlanOutcome::RuleFailed, "d", "");
    add(1, PlanOutcome::NameTooLong, "e", "");
    add(2, PlanOutcome::Renamed, "f", "f");
    add(5, PlanOutcome::NotReached, "g", "");
    EXPECT_EQ(plan_summary(plan), "1 204 to rename, 3 will fail, 2 unchanged, 5 not reached");
    // A file through a temporary name is one file to rename in two steps.
    add(1, PlanOutcome::Renamed, "h", ".nimbrel-swap-1", StepKind::ToTemporary);
    // A ToTemporary step and its FromTemporary step are one file, so the count of renames rises by
    // one, from 1 204 to 1 205.
    add(1, PlanOutcome::Renamed, ".nimbrel-swap-1", "i", StepKind::FromTemporary);
    EXPECT_EQ(plan_summary(plan), "1 205 to rename, 3 will fail, 2 unchanged, 5 not reached");
    EXPECT_EQ(plan_summary(RenamePlan{}), "0 to rename, 0 will fail");
}

// ---------------------------------------------------------------------------------------
// The plan against the run, on random directories and random fields

// A small deterministic generator: the same seed makes the same case with every library.
class Random {
public:
    // mt19937 is fully specified by the C++ standard. Reducing its raw output by modulo, instead
    // of a library distribution, gives the same numbers on every library.
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // n must be above zero; of on an empty vector would divide by zero.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    bool one_in(std::size_t n) { return below(n) == 0; }
    template <class T>
    const T& of(const std::vector<T>& items) { return items[below(items.size())]; }
    // Both ends are included: between(1, 3) draws below(3), which is 0 to 2, then adds 1, giving 1
    // to 3.
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::size_t>(high - low + 1))); }

private:
    std::mt19937 engine_;
};

// A generated case: the directory's listed files, hidden files and subdirectories, the page, and
// the field values written over the defaults.
struct Case {
    std::vector<std::string> files;
    std::vector<std::string> hidden;
    std::vector<std::string> subdirectories;
    Operation operation = Operation::Exchange;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, int>> items;
    std::vector<std::pair<std::string, bool>> checks;
};

// Puts a name in quotes for failure messages. Control bytes, DEL, the quote and the backslash
// become \x and two hex digits, so a newline shows as \x0a. Bytes from 0x80 up pass through
// unchanged.
std::string shown(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
            static const char* const hex = "0123456789abcdef";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string describe(const Case& c)
{
    // Indexed by the Operation's integer value, so this order must follow the enum's order for all
    // five pages.
    static const char* const operation_names[] = {"Delete", "Add", "Number", "Exchange", "Template"};
    std::ostringstream out;
    out << operation_names[static_cast<int>(c.operation)] << "\n  files:";
    for (const auto& name : c.files)
        out << " " << shown(name);
    out << "\n  hidden:";
    for (const auto& name : c.hidden)
        out << " " << shown(name);
    out << "\n  subdirectories:";
    for (const auto& name : c.subdirectories)
        out << " " << shown(name);
    out << "\n  fields:";
    for (const auto& [name, text] : c.texts)
        out << " " << name << "=" << shown(text);
    for (const auto& [name, item] : c.items)
        out << " " << name << "=" << item;
    for (const auto& [name, checked] : c.checks)
        out << " " << name << "=" << (checked ? "checked" : "clear");
    return out.str();
}

// One to three pieces and an extension make most names. One in twelve starts with 100 to 240
// letters L, for names near the volume's limit.
std::string random_name(Random& random)
{
    static const std::vector<std::string> pieces = {"a",  "A",  "b",   "B",  "ab", "x",  "IMG_", "1",     "2",
                                                    "3",  "12", "007", "é",  "ä",  "日本", " ",   "-",     "_"};
    static const std::vector<std::string> extensions = {"", "", "", ".txt", ".TXT", ".jpg", ".1", ".tar.gz", "."};
    std::string name;
    if (random.one_in(12))
        name.append(static_cast<std::size_t>(random.between(100, 240)), 'L');  // near the longest name
    const int count = random.between(1, 3);
    for (int i = 0; i < count; ++i)
        name += random.of(pieces);
    // Rarely adds a newline or a 0xff byte, names the listing or UTF-8 cannot carry.
    if (random.one_in(40))
        name += random.one_in(2) ? "\n" : "\xff";  // never listed; a byte that is no UTF-8
    name += random.of(extensions);
    // Over 255 bytes, the name keeps its last 255, so the extension survives the cut.
    return name.size() > 255 ? name.substr(name.size() - 255) : name;
}

// One in 25 draws is text that is no whole number, so the conversion-error stops are exercised;
// the rest come from the page's usual values.
std::string number_field_text(Random& random, const std::vector<std::string>& usual)
{
    if (random.one_in(25))
        return random.of(std::vector<std::string>{"", "x", "-", "1a"});  // no whole number
    return random.of(usual);
}

// Writes the maps directly, bypassing set_text, so number texts arrive unclamped and unchecked, as
// the window could hold them.
void apply_fields(const Case& c, FieldValues& values)
{
    for (const auto& [name, text] : c.texts)
        values.texts[name] = text;
    for (const auto& [name, item] : c.items)
        values.items[name] = item;
    for (const auto& [name, checked] : c.checks)
        values.checks[name] = checked;
}

// A case of any page, or of `only` that page.
Case random_case(Random& random, std::optional<Operation> only = std::nullopt)
{
    Case c;
    std::set<std::string> taken;
    // One case in five has 9 to 30 draws, the rest 0 to 12. Names starting with '.' and repeated
    // names are dropped, so fewer files may result.
    const int file_count = random.one_in(5) ? random.between(9, 30) : random.between(0, 12);
    for (int i = 0; i < file_count; ++i) {
        const std::string name = random_name(random);
        if (name != "." && name != ".." && name[0] != '.' && taken.insert(name).second)
            c.files.push_back(name);
    }
    const std::vector<std::string> patterns = {"*.*", "*.*", "*.*", "*", "*.txt", "a*", "?", "*1*", "??*"};
    // Rarely the pattern is 260 stars instead of a usual one; check treats the pattern-too-long
    // stop as a box.
    c.texts.emplace_back(control::search_pattern, random.one_in(60) ? std::string(260, '*') : random.of(patterns));
    const std::vector<std::string> small = {"0", "1", "2", "3", "4", "5", "6"};
    // The page is drawn even when `only` replaces it, so every case uses one draw at this point.
    c.operation = static_cast<Operation>(random.below(5));
    if (only)
        c.operation = *only;
    switch (c.operation) {
    case Operation::Delete:
        c.texts.emplace_back(control::delete_position,
                             number_field_text(random, {"1", "1", "2", "3", "4", "6", "254"}));
        c.texts.emplace_back(control::delete_count, number_field_text(random, {"1", "2", "3", "4", "254", "254"}));
        c.items.emplace_back(control::delete_counting, random.between(0, 1));
        c.items.emplace_back(control::delete_direction, random.between(0, 1));
        break;
    case Operation::Add: {
        // Includes texts no name may hold, such as "/" and "\r", and an empty text that adds
        // nothing.
        const std::vector<std::string> texts = {"x", "_", "1", "Ä", "日", "/", "", ".", ".", "IMG", "\r"};
        std::string text = random.of(texts);
        // One in six adds 40 to 130 two-byte "é" characters, pushing new names past the volume's
        // length limit.
        if (random.one_in(6))
            for (int i = random.between(40, 130); i > 0; --i)
                text += "é";  // makes names longer than the volume allows
        c.texts.emplace_back(control::add_text, text);
        // One in three uses position 0; the others draw from the small positions.
        c.texts.emplace_back(control::add_position,
                             number_field_text(random, random.one_in(3) ? std::vector<std::string>{"0"} : small));
        c.items.emplace_back(control::add_counting, random.between(0, 1));
        break;
    }
    case Operation::Number:
        c.texts.emplace_back(control::number_digits, number_field_text(random, {"1", "1", "2", "3"}));
        c.texts.emplace_back(control::number_position, number_field_text(random, small));
        c.texts.emplace_back(control::number_start,
                             number_field_text(random, {"1", "1", "2", "9", "10", "99", "32767"}));
        c.items.emplace_back(control::number_counting, random.between(0, 1));
        c.checks.emplace_back(control::number_replace_old, random.one_in(2));
        break;
    case Operation::Exchange:
        c.texts.emplace_back(control::exchange_text,
                             random.of(std::vector<std::string>{"", "a", "A", "1", ".", "IMG", "é", "x"}));
        c.texts.emplace_back(control::exchange_with,
                             random.of(std::vector<std::string>{"", "b", "1", "2", ".", "/", "..", "\r", "A", "aa"}));
        break;
    case Operation::Template:
        // Whole names: chains and cycles among the files' own names, bursts apart by the
        // counter, files without the value (these files hold no photo), bad templates.
        c.texts.emplace_back("template_text",
                             random.of(std::vector<std::string>{
                                 "{name}", "{name|upper}.{ext}", "{n:2}{c}", "x{c}", "{name|s/a/b/g}", "{ext}.{name}",
                                 "{taken}", "{taken|name}{c}", "{name}/", "{", "", "{artist|name}",
                                 "{name|s/^(.)(.)/$2$1/}.{ext}", "{n}", "{name|lower}{c}.{ext|upper}", "{ext}",
                                 "{name|s/1/2/g|s/a/A/}",
                                 // The first letters a and b swapped; a, b and c in a ring.
                                 "{name|s/^a/#/|s/^b/a/|s/^#/b/}{ext|s/^(.)/.$1/}",
                                 "{name|s/^a/#/|s/^c/a/|s/^b/c/|s/^#/b/}{ext|s/^(.)/.$1/}{c}"}));
        break;
    }
    // More names where new names fall: where the rule puts a file's new name (its own rule,
    // with these fields) or near it. As a listed file they make chains, in which a rename
    // takes a name that an earlier one freed (or fails where the order is the other way);
    // as a hidden file or a subdirectory they take a name without being listed.
    FieldValues values;
    // These values feed only the prediction of new names below; check applies the fields again to
    // the fixture.
    apply_fields(c, values);
    // Predicts a file's new name into made and returns whether the rule succeeded. Other pages
    // build their own rule, with the file count, and apply it to the name; it may throw
    // ConversionError.
    const auto new_name_of = [&](const std::string& name, std::string& made) {
        if (c.operation != Operation::Template) {
            const RuleFactory make_rule = operation_definition(c.operation).make_rule;
            return make_rule(values, static_cast<long long>(c.files.size()))->make(name, made) == RuleFailure::None;
        }
        // The Template page's rule makes names only in its whole plan; the template alone
        // gives the name of a file it reads nothing from.
        TemplateError error;
        // A parse error is not checked here: the render's ok flag tells whether a name came out.
        const NameTemplate made_by = NameTemplate::parse(values.texts[std::string(control::template_text)], error);
        TemplateValues file;
        file.name = name;
        const TemplateName rendered = made_by.render(file);
        made = rendered.text;
        return rendered.ok;
    };
    // Draws a name on or near a listed file's new name. One in four, and whenever the rule fails,
    // it puts a short prefix before the old name. A conversion error gives the hidden name "."
    // plus the old name.
    const auto near_a_file = [&] {
        const std::string& name = random.of(c.files);
        std::string near;
        try {
            if (random.one_in(4) || !new_name_of(name, near))
                near = random.of(std::vector<std::string>{"x", "1", "01", "."}) + name;
        } catch (const ConversionError&) {
            near = "." + name;
        }
        return near;
    };
    // Zero to six extra names. Four in five lie near a file's new name when there are files;
    // otherwise they are random names.
    for (int i = random.between(0, 6); i > 0; --i) {
        std::string name = !c.files.empty() && !random.one_in(5) ? near_a_file() : random_name(random);
        if (random.one_in(10))
            name = "." + random.of(std::vector<std::string>{"txt", "TXT", "jpg", "1", "gz"});
        // Skips names no file can have, names over 255 bytes, names with a slash or line break,
        // and names already taken.
        if (name.empty() || name == "." || name == ".." || name.size() > 255 || name.find('/') != std::string::npos ||
            holds_line_break(name) || !taken.insert(name).second)
            continue;
        // Dot names become hidden files; one in three of the rest become subdirectories, and the
        // others become listed files.
        if (name[0] == '.')
            c.hidden.push_back(name);
        else if (random.one_in(3))
            c.subdirectories.push_back(name);
        else
            c.files.push_back(name);
    }
    return c;
}

// Regular files of the folder, hidden ones included, each with its content.
std::map<std::string, std::string> file_contents(const TestDir& dir, const std::string& sub)
{
    // lstat does not follow links, so only regular files count. Each is mapped to its content,
    // which is what tracks a file across renames.
    std::map<std::string, std::string> result;
    for (const auto& name : dir.names(sub)) {
        struct stat st;
        if (lstat((dir / (sub + "/" + name)).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            result[name] = dir.read(sub + "/" + name);
    }
    return result;
}

// Builds each case's directory, predicts every outcome from the plan alone, then runs a real Go
// and compares files, subdirectories, boxes, error and undo file.
class PlanAgainstRun : public EngineFixture {
public:
    // Makes the case's directory, plans, runs a real Go, and compares.
    void check(const Case& c)
    {
        // Listed files come from fresh_folder; each hidden file holds its own name as content.
        const std::string sub = fresh_folder(c.files);
        for (const auto& name : c.hidden)
            dir.write(sub + "/" + name, name);
        for (const auto& name : c.subdirectories)
            dir.make_dir(sub + "/" + name);
        // Resets the fixture's field values to the defaults, so no field from an earlier case
        // carries over.
        static_cast<FieldValues&>(controls) = FieldValues();
        apply_fields(c, controls);

        // The plan is made before the run and only reads the directory.
        const RenamePlan plan = plan_rename(c.operation, controls, dir / sub);

        // Expected files start as they are now. Each Renamed entry, in plan order, moves its
        // content from the old name to the new, which also follows steps through temporary names.
        std::map<std::string, std::string> expected_files = file_contents(dir, sub);
        std::vector<std::string> expected_boxes;
        // The undo file lists the directory first, then the old and new names of each Renamed
        // entry.
        std::vector<std::string> expected_undo{dir / sub};
        bool undo_file_made = false;
        bool name_changed = false;
        std::size_t failed = 0;
        // These stops are told in a box before any per-name box.
        if (plan.stop == kNothingToExchange || plan.stop == kPatternTooLong || plan.stop == kNoTemplate)
            expected_boxes.push_back(plan.stop);
        // The Template page tells the files without a value once per reason, at the end.
        const bool bad_template = plan.stop.rfind(kBadTemplate, 0) == 0;
        if (bad_template)
            expected_boxes.push_back(plan.stop);
        // Collects the Template page's failures, to be told once per reason.
        ToldOnce told_once;
        // Names the volume refuses are told once per reason after those.
        VolumeRefusals refused_by_volume;
        const FileSystem volume = file_system_of(dir / sub);
        for (const PlanEntry& entry : plan.entries) {
            switch (entry.outcome) {
            // Unchanged entries count as Renamed too: they enter the undo lines and make the undo
            // file expected.
            case PlanOutcome::Renamed: {
                undo_file_made = true;
                name_changed = name_changed || !entry.unchanged();
                const std::string old_name(entry.old_name), new_name(entry.new_name);
                expected_undo.insert(expected_undo.end(), {old_name, new_name});
                std::string content = expected_files.at(old_name);
                expected_files.erase(old_name);
                expected_files[new_name] = content;
                break;
            }
            // A failed rename step still makes the undo file. When only the volume rejects a name
            // that is otherwise acceptable and holds no line break, the reason must be the
            // volume's, and it is told later with the other volume refusals; any other failure
            // gets its own box.
            case PlanOutcome::NameTaken:
            case PlanOutcome::RefusedName:
            case PlanOutcome::NameTooLong:
                undo_file_made = true;
                ++failed;
                if (const NameFit fit = fit_on_volume(volume, entry.new_name);
                    !fit && acceptable_name(entry.new_name) && !holds_line_break(entry.new_name)) {
                    EXPECT_EQ(entry.reason, fit.reason);
                    refused_by_volume.add(std::string(entry.old_name), fit);
                    break;
                }
                expected_boxes.push_back(cannot_rename(std::string(entry.old_name)) + "\n" + std::string(entry.reason));
                break;
            // A rule failure is told in no box under a bad template. On the Template page it is
            // told once per reason; elsewhere, as not enough digits or as the start outside the
            // name.
            case PlanOutcome::RuleFailed:
                ++failed;
                if (bad_template)
                    break;
                if (c.operation == Operation::Template)
                    told_once.add(std::string(entry.old_name), std::string(entry.reason));
                else
                    expected_boxes.push_back(plan.stop == kNotEnoughDigits ? std::string(kNotEnoughDigits)
                                                                            : kStartOutsideStem + std::string(entry.old_name));
                break;
            case PlanOutcome::NotReached:
                break;
            }
        }
        // The order is fixed: per-entry boxes, then the once-per-reason lines, then the volume's
        // boxes.
        for (const std::string& line : told_once.lines())
            expected_boxes.push_back(line);
        for (const std::string& box : refused_by_volume.boxes())
            expected_boxes.push_back(box);
        check_files(plan, file_contents(dir, sub), expected_files);
        // Stops told in a box still end with the done box. Any other stop text is the
        // ConversionError the run ends with, and then no done box is shown.
        const bool box_stop = plan.stop == kNothingToExchange || plan.stop == kPatternTooLong ||
                              plan.stop == kNotEnoughDigits || plan.stop == kNoTemplate || bad_template;
        const std::string expected_error = box_stop ? std::string() : plan.stop;
        if (expected_error.empty()) {
            RunSummary summary;
            summary.counts.renamed = plan.renamed;
            // Unchanged entries are counted by the same test the plan uses.
            summary.counts.unchanged = static_cast<std::size_t>(
                std::count_if(plan.entries.begin(), plan.entries.end(), [](const PlanEntry& e) { return e.unchanged(); }));
            summary.counts.failed = failed;
            summary.left_out = plan.left_out;  // the run tells the same names left out
            expected_boxes.push_back(done_box(summary_line(summary)));
        }
        // Snapshots the subdirectories and any undo file left by the earlier case, to compare
        // after the run.
        const std::vector<std::string> subdirectories_before = subdirectories(sub);
        // A process without a rename step, or that changes no name, keeps the undo file of
        // the one before.
        const bool undo_file_before = exists(files.undo_file_path);
        const std::string undo_bytes_before = undo_file_before ? undo_bytes() : std::string();

        // Only the boxes of this run are compared.
        boxes.shown.clear();
        std::string error;
        try {
            // A conversion error ends the run by throwing; its message must equal the plan's stop
            // text.
            engine.go(c.operation);
        } catch (const ConversionError& thrown) {
            error = thrown.what();
        }

        EXPECT_EQ(file_contents(dir, sub), expected_files) << "the files' names and origins";
        EXPECT_EQ(subdirectories(sub), subdirectories_before);
        EXPECT_EQ(boxes.texts(), expected_boxes) << "the boxes";
        EXPECT_EQ(error, expected_error) << "the error the run ends with";
        // The undo file is rewritten only after a rename step that changed a name, or when there
        // was none before. Otherwise an earlier file must stay byte for byte, and with none
        // before, none may appear.
        if (undo_file_made && (name_changed || !undo_file_before))
            EXPECT_EQ(undo_bytes(), crlf_lines(expected_undo)) << "the undo file";
        else if (undo_file_before)
            EXPECT_EQ(undo_bytes(), undo_bytes_before) << "the undo file changed without a changed name";
        else
            EXPECT_FALSE(exists(files.undo_file_path)) << "an undo file without a rename step";
    }

    // The plan's files as the preview shows them, one row each: every entry in one file,
    // each file under its name before the run, and where the renames put its content.
    static void check_files(const RenamePlan& plan, const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after)
    {
        // Indexes of entries claimed by a file; each entry must belong to exactly one file.
        std::set<std::size_t> covered;
        std::set<std::string> first_names;
        // Files made of two entries, which must match the plan's count of temporary steps.
        std::size_t through_temporary = 0;
        for (const PlanFile& file : plan_files(plan)) {
            const PlanEntry& first = plan.entries[file.first];
            const PlanEntry& last = plan.entries[file.last];
            EXPECT_TRUE(covered.insert(file.first).second) << first.old_name;
            if (file.last != file.first) {
                ++through_temporary;
                EXPECT_TRUE(covered.insert(file.last).second) << last.old_name;
                EXPECT_EQ(first.kind, StepKind::ToTemporary);
                EXPECT_EQ(last.kind, StepKind::FromTemporary);
                // The temporary name the first step gives is the old name of the second.
                EXPECT_EQ(first.new_name, last.old_name);
            }
            const std::string name(first.old_name);
            // A file's first name is never a temporary name, and no two files start from the same
            // name.
            EXPECT_NE(name.rfind(kTemporaryPrefix, 0), 0u) << name << " is a temporary name";
            EXPECT_TRUE(first_names.insert(name).second) << name << " is two files";
            // A renamed file now sits under its last new name, otherwise under its old one. The
            // content found there must be the content it had before the run.
            const std::string now = last.renamed() ? std::string(last.new_name) : name;
            const auto found = after.find(now);
            ASSERT_NE(found, after.end()) << name << " -> " << now;
            EXPECT_EQ(found->second, before.at(name)) << name << " -> " << now;
        }
        EXPECT_EQ(covered.size(), plan.entries.size());
        EXPECT_EQ(through_temporary, plan.temporary_steps);
    }

    // Subdirectories of the folder, found with lstat and listed in the order dir.names gives.
    std::vector<std::string> subdirectories(const std::string& sub) const
    {
        std::vector<std::string> result;
        for (const auto& name : dir.names(sub)) {
            struct stat st;
            if (lstat((dir / (sub + "/" + name)).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                result.push_back(name);
        }
        return result;
    }
};

// Cases use the seeds from 1000 upward, so the 250 cases take 1000 to 1249.
constexpr std::uint32_t kFirstSeed = 1000;
constexpr int kCases = 250;
// The Template page alone, where chains and cycles of the files' own names are common.
constexpr int kTemplateCases = 150;

// Runs `cases` random cases from kFirstSeed; NIMBREL_PLAN_SEED=<seed> runs that one case
// again.
void run_cases(PlanAgainstRun& test, int cases, std::optional<Operation> only)
{
    // NIMBREL_PLAN_SEED replaces the first seed and runs one case. strtoul reads text that starts
    // with no digits as 0.
    std::uint32_t first = kFirstSeed;
    if (const char* seed = std::getenv("NIMBREL_PLAN_SEED")) {
        first = static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10));
        cases = 1;
    }
    for (int i = 0; i < cases; ++i) {
        const std::uint32_t seed = first + static_cast<std::uint32_t>(i);
        Random random(seed);
        const Case c = random_case(random, only);
        // The trace gives the seed and the whole case, so a failure can be replayed alone.
        SCOPED_TRACE("case of seed " + std::to_string(seed) + " (NIMBREL_PLAN_SEED=" + std::to_string(seed) +
                     " runs it alone): " + describe(c));
        test.check(c);
        // Stops at the first failing case, so its report comes in full and is not followed by
        // echoes from later cases.
        if (::testing::Test::HasFailure())
            break;  // one case in full, not hundreds of echoes
    }
}

// All five pages, drawn at random.
TEST_F(PlanAgainstRun, RealGoDoesWhatThePlanForesaw) { run_cases(*this, kCases, std::nullopt); }

// A separate run of the Template page alone, from the same first seed.
TEST_F(PlanAgainstRun, RealGoOnTheTemplatePageDoesWhatThePlanForesaw)
{
    run_cases(*this, kTemplateCases, Operation::Template);
}

} // namespace
} // namespace nimbrel::test
