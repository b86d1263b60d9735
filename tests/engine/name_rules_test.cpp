// How each operation makes its new names: every worked example against the pure rules,
// and what a whole rename process over real files makes of a rule's failure.
#include "engine_fixture.h"

#include "engine/messages.h"
#include "engine/name_rules.h"

namespace nimbrel::test {
namespace {

const std::string kDone = kDoneText;

// new name -> old name, the expected outcome of one row.
std::map<std::string, std::string> renamed(const std::vector<std::string>& old_names,
                                           const std::vector<std::string>& new_names)
{
    std::map<std::string, std::string> result;
    // Pairs the lists by position; a name that maps to itself was not renamed, so renamed(names,
    // names) means nothing changed. at() throws if new_names is shorter.
    for (std::size_t i = 0; i < old_names.size(); ++i)
        result[new_names.at(i)] = old_names[i];
    return result;
}

// The length includes the dot: ".jpg" is 4. In "..x" the last dot is at the second character, so
// ".x" gives 2. A name whose only dot is its first character has none.
TEST(ExtensionLength, SplitsAtTheLastDotThatIsNotTheFirstCharacter)
{
    const struct {
        const char* name;
        int extension;
    } rows[] = {
        {"photo.jpg", 4}, {"archive.tar.gz", 3}, {"README", 0}, {".profile", 0}, {".bashrc.bak", 4},
        // a leading dot starts no extension (such names are hidden, so no rename process meets them)
        {"notes.", 1},    {"..x", 2},            {"a", 0},      {"", 0},         {".", 0},
        // counted in characters, not bytes
        {"Ärger.txt", 4}, {"photo.jpég", 5},     {"Ä.x", 2},    {"Ä", 0},
    };
    // "photo.jpég" gives 5, because ".jpég" is five characters although it takes six bytes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(extension_length(row.name), row.extension);
    }
}

using NameRules = EngineFixture;

// Matching covers the whole name, extension included ("e.t" spans the dot), replaces each match
// left to right without overlap ("aaa" with "aa" becomes "ba"), and inserts the replacement as
// written. Only A to Z fold, so "Ü" does not match "ü".
TEST_F(NameRules, ExchangeReplacesEveryMatchFromTheLeftFoldingOnlyAToZ)
{
    const struct {
        const char* name;
        const char* search;
        const char* with;
        const char* result;
    } rows[] = {
        {"Holiday.JPG", "jpg", "jpeg", "Holiday.jpeg"},
        {"Foo_bar_FOO.txt", "foo", "x", "x_bar_x.txt"},
        {"aaa.txt", "aa", "b", "ba.txt"},
        {"aab.txt", "ab", "X", "aX.txt"},
        {"file.txt", "e.t", "E-T", "filE-Txt"},
        {"a.b.txt", ".", "", "abtxt"},
        {"a.txt", "a", "aa", "aa.txt"},
        {"notes.txt", "zz", "y", "notes.txt"},
        {"photo.jpg", "JPG", "png", "photo.png"},
        {"abc", "cd", "x", "abc"},
        {"Über.txt", "ü", "u", "Über.txt"},
        {"über.txt", "ü", "u", "uber.txt"},
        {"Ärger.txt", "r", "R", "ÄRgeR.txt"},
    };
    // The result string is reused across rows and starts out longer than any result, so every row
    // checks that the new name replaces its contents rather than being added to them.
    std::string result = "room kept from an earlier, longer name";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        exchange_name(row.name, row.search, row.with, result);
        EXPECT_EQ(result, row.result);
    }
}

TEST_F(NameRules, ExchangeThatEmptiesANameFailsThatRenameAndGoesOn)
{
    value_of(controls.texts, control::exchange_text) = "abc";
    value_of(controls.texts, control::exchange_with) = "";
    // "abc" with "abc" removed would be empty, so that rename fails while "xabc" still becomes
    // "x".
    const auto result = go_over(Operation::Exchange, {"abc", "xabc"});
    EXPECT_EQ(result, renamed({"abc", "xabc"}, {"abc", "x"}));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("abc") + "\na file cannot have that name",
                                                       done_box("1 file renamed, 1 failed")}));
}

TEST_F(NameRules, DeleteRemovesOneRunFromTheStem)
{
    const struct {
        const char* name;
        const char* start;
        int count_side;  // 0 from the left, 1 from the right
        const char* count;
        int direction;  // 0 to the left side, 1 to the right side
        const char* result;  // nullptr: the start lies outside the stem
    } rows[] = {
        {"abcdef.jpg", "1", 0, "1", 1, "bcdef.jpg"},
        {"abcdef.jpg", "2", 0, "3", 1, "aef.jpg"},
        {"abcdef.jpg", "5", 0, "4", 1, "abcd.jpg"},
        {"abcdef.jpg", "3", 0, "2", 0, "adef.jpg"},
        {"abcdef.jpg", "1", 1, "1", 1, "abcde.jpg"},
        {"abcdef.jpg", "1", 1, "2", 0, "abcd.jpg"},
        {"abcdef.jpg", "2", 1, "10", 0, "f.jpg"},
        {"abcdef.jpg", "6", 1, "1", 1, "bcdef.jpg"},
        {"abcdef.jpg", "7", 0, "1", 1, nullptr},
        {"abcdef.jpg", "7", 1, "1", 1, nullptr},
        {"archive.tar.gz", "8", 0, "1", 1, "archivetar.gz"},
        {"abcdef.jpg", "4", 0, "254", 0, "ef.jpg"},
        {"Ärger.txt", "1", 0, "1", 1, "rger.txt"},
        {"Ärger.txt", "5", 1, "2", 1, "ger.txt"},
        {"naïve.txt", "3", 0, "1", 0, "nave.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " start " + row.start);
        // Start is counted from 1 on the chosen side, and the count runs in the chosen direction,
        // clipped at the stem's ends. For example, "abcdef" with start 2 from the left and count 3
        // to the right removes "bcd", giving "aef"; start 1 from the right is "f", and count 2 to
        // the left removes "ef". Start 7 lies outside a 6-character stem from either side.
        const DeleteValues values{std::stoi(row.start), row.count_side, std::stoi(row.count), row.direction};
        std::string result;
        const RuleFailure failure = delete_name(row.name, values, result);
        // The pre-check must agree with the rule: it is true exactly for the rows that have a
        // result.
        EXPECT_EQ(delete_start_within_stem(row.name, values.start, values.counting), row.result != nullptr);
        if (row.result) {
            EXPECT_EQ(failure, RuleFailure::None);
            EXPECT_EQ(result, row.result);
        } else {
            EXPECT_EQ(failure, RuleFailure::StartOutsideStem);
        }
    }
}

TEST_F(NameRules, DeleteOfAWholeNameWithoutExtensionFailsLikeARefusedName)
{
    // A count of 254, with the other delete fields left as they are, removes all of "README". The
    // empty name is refused with the same message as an emptied exchange.
    value_of(controls.texts, control::delete_count) = "254";
    EXPECT_EQ(go_over(Operation::Delete, {"README"}), renamed({"README"}, {"README"}));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("README") + "\na file cannot have that name",
                                                       done_box("0 files renamed, 1 failed")}));
}

TEST_F(NameRules, DeleteReportsOnlyTheNamesWhoseStemIsTooShort)
{
    value_of(controls.texts, control::delete_position) = "5";
    const auto result = go_over(Operation::Delete, {"ab.txt", "abcdef.txt"});
    EXPECT_EQ(result, renamed({"ab.txt", "abcdef.txt"}, {"ab.txt", "abcdf.txt"}));
    // A start outside the stem gives its own box, kStartOutsideStem followed by the name, without
    // the "Cannot rename" first line. "abcdef.txt" loses its fifth character, "e".
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{kStartOutsideStem + std::string("ab.txt"),
                                                       done_box("1 file renamed, 1 failed")}));
    EXPECT_EQ(titles().front(), kErrorTitle);
}

TEST_F(NameRules, AddInsertsTheTextIntoTheStem)
{
    const struct {
        const char* name;
        const char* position;
        int side;
        const char* text;
        const char* result;
    } rows[] = {
        {"abcdef.jpg", "0", 0, "X", "Xabcdef.jpg"},
        {"abcdef.jpg", "2", 0, "X", "abXcdef.jpg"},
        {"abcdef.jpg", "6", 0, "X", "abcdefX.jpg"},
        {"abcdef.jpg", "10", 0, "X", "abcdefX.jpg"},
        {"abcdef.jpg", "1", 1, "X", "abcdefX.jpg"},
        {"abcdef.jpg", "0", 1, "X", "abcdefX.jpg"},
        {"abcdef.jpg", "2", 1, "X", "abcdeXf.jpg"},
        {"abcdef.jpg", "6", 1, "X", "aXbcdef.jpg"},
        {"abcdef.jpg", "7", 1, "X", "Xabcdef.jpg"},
        {"abcdef.jpg", "12", 1, "X", "Xabcdef.jpg"},
        {"README", "254", 0, "_v2", "README_v2"},
        {"archive.tar.gz", "254", 0, "_1", "archive.tar_1.gz"},
        {"notes.", "254", 0, "X", "notesX."},
        {"Ärger.txt", "1", 0, "X", "ÄXrger.txt"},
        {"Ärger.txt", "1", 1, "ß", "Ärgerß.txt"},
        {"abc.txt", "1", 0, "\\date", "a\\datebc.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " position " + row.position);
        std::string result;
        // From the left, the text goes after that many characters, clipped to the stem, so 10 on
        // "abcdef" means the end. From the right, position p leaves p - 1 characters after the
        // text: 0 and 1 mean the end, and 7 or more mean the front. The extension is never
        // touched, and "\date" is inserted literally.
        add_name(row.name, {std::stoi(row.position), row.side, row.text}, result);
        EXPECT_EQ(result, row.result);
    }
}

TEST_F(NameRules, AddWithTheDefaultFieldsPutsTheirTextInFront)
{
    // The add fields' default values put "Enter text here" in front of each stem, with or without
    // an extension.
    EXPECT_EQ(go_over(Operation::Add, {"a.jpg", "b"}), renamed({"a.jpg", "b"}, {"Enter text herea.jpg", "Enter text hereb"}));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("2 files renamed")});
}

TEST_F(NameRules, NumberInsertsARunningNumberInNameOrder)
{
    const struct {
        std::vector<std::string> names;  // in ascending byte order
        const char* digits;
        const char* position;
        int side;
        bool remove_old;
        const char* start;
        std::vector<std::string> results;
    } rows[] = {
        {{"a.jpg", "b.jpg"}, "2", "0", 0, false, "1", {"01a.jpg", "02b.jpg"}},
        {{"A.jpg", "a.jpg", "b.jpg"}, "2", "0", 0, false, "1", {"01A.jpg", "02a.jpg", "03b.jpg"}},
        {{"track.mp3"}, "2", "1", 1, false, "1", {"track01.mp3"}},
        {{"img_05.jpg"}, "3", "4", 0, false, "1", {"img_00105.jpg"}},
        {{"05 Intro.mp3", "06 Song.mp3"}, "2", "0", 0, true, "1", {"01 Intro.mp3", "02 Song.mp3"}},
        {{"img_05.jpg", "img_17.jpg"}, "3", "2", 1, true, "1", {"img_001.jpg", "img_002.jpg"}},
        {{"img_05.jpg", "img_17.jpg"}, "3", "4", 0, true, "1", {"img_001.jpg", "img_002.jpg"}},
        {{"img_05.jpg", "img_17.jpg"}, "3", "1", 1, true, "1", {"img_05001.jpg", "img_17002.jpg"}},
        {{"a12b34.jpg"}, "1", "2", 0, true, "9", {"a9b34.jpg"}},
        {{"0042 photo.jpg"}, "2", "2", 0, true, "1", {"01 photo.jpg"}},
        {{"12.jpg"}, "2", "2", 1, true, "1", {"01.jpg"}},
        {{"photo.jpg"}, "2", "0", 0, true, "7", {"07photo.jpg"}},
        // digits before capitals before small letters, bytes compared unsigned
        {{"1.jpg", "B.jpg", "_.jpg", "b.jpg", "é.jpg"}, "1", "0", 0, false, "1",
         {"11.jpg", "2B.jpg", "3_.jpg", "4b.jpg", "5é.jpg"}},
        {{"img1.jpg", "img10.jpg", "img2.jpg"}, "2", "254", 0, false, "1", {"img101.jpg", "img1002.jpg", "img203.jpg"}},
        // a number needing more digits is written in full
        {{"a", "b"}, "1", "0", 0, false, "9", {"9a", "10b"}},
        // characters, not bytes; bytes from 0x80 up are never digits
        {{"Äb.jpg"}, "2", "1", 0, false, "1", {"Ä01b.jpg"}},
        {{"ü12.jpg"}, "2", "1", 0, true, "1", {"ü01.jpg"}},
        {{"Ä12.jpg"}, "2", "0", 0, true, "1", {"01Ä12.jpg"}},
        {{"12ü.jpg"}, "2", "1", 0, true, "3", {"03ü.jpg"}},
        // a number at the end of a name without extension: position 1 from the right
        // looks behind the name's end, position 2 at its last digit
        {{"take 007"}, "2", "1", 1, true, "1", {"take 00701"}},
        {{"take 007"}, "2", "2", 1, true, "1", {"take 01"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.names.front() + " digits " + row.digits + " position " + row.position);
        // The digit run that holds the character right after the insertion point is removed when
        // remove_old is set. For "img_05" at 2 from the right, that character is "5", so "05"
        // goes; at 1 from the right nothing follows, so "05" stays. "Ä12" at 0 keeps "12", because
        // "Ä" is not a digit.
        const NumberValues values{std::stoi(row.position), row.side, std::stoi(row.digits), row.remove_old};
        long long number = std::stoll(row.start);
        for (std::size_t i = 0; i < row.names.size(); ++i) {
            std::string result;
            // Each call gets the next number and the total count of names; names are numbered in
            // the order the row lists them, which is ascending byte order, so "img10" comes before
            // "img2".
            EXPECT_EQ(number_name(row.names[i], values, number++, static_cast<long long>(row.names.size()), result),
                      RuleFailure::None);
            EXPECT_EQ(result, row.results[i]);
        }
    }
}

TEST(NumberRule, NeedsEnoughDigitsForTheNamesNotForTheStartNumber)
{
    const struct {
        long long files;
        int digits;
        bool enough;
    } rows[] = {{9, 1, true}, {10, 1, false}, {99, 2, true}, {100, 2, false}, {999999, 6, true}, {1000000, 6, false}};
    for (const auto& row : rows) {
        // Only the number of files must fit the digits: 10 files do not fit in one digit, while
        // the start number 99999 is never checked.
        EXPECT_EQ(enough_digits(row.files, row.digits), row.enough) << row.files << " files, " << row.digits;
        std::string result = "left from before";
        EXPECT_EQ(number_name("a.jpg", {0, kFromTheLeft, row.digits, false}, 99999, row.files, result),
                  row.enough ? RuleFailure::None : RuleFailure::NotEnoughDigits);
        if (!row.enough) {
            // A refused number leaves the result empty, even though it held text before.
            EXPECT_TRUE(result.empty());
        }
    }
    // Padding goes after the sign, and a number longer than the digits is written in full.
    EXPECT_EQ(number_text(-5, 3), "-005");
    EXPECT_EQ(number_text(1234, 2), "1234");
}

TEST_F(NameRules, NumberNeedsEnoughDigitsForTheNamesNotForTheStartNumber)
{
    const struct {
        int names;
        const char* digits;
        bool enough;
    } rows[] = {{9, "1", true}, {10, "1", false}, {99, "2", true}, {100, "2", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.names) + " names, " + row.digits + " digits");
        std::vector<std::string> names;
        for (int i = 0; i < row.names; ++i)
            names.push_back("f" + std::to_string(1000 + i));
        value_of(controls.texts, control::number_digits) = row.digits;
        write_file(files.undo_file_path, "previous\r\n");
        // Ten or more names with one digit, or a hundred with two, fail before any rename and keep
        // the previous process's undo file. Otherwise the first name, "f1000", gets "1" or "01" in
        // front.
        const auto result = go_over(Operation::Number, names);
        if (row.enough) {
            EXPECT_EQ(result.size(), names.size());
            EXPECT_EQ(result.count(std::string(row.digits) == "1" ? "1f1000" : "01f1000"), 1u);
            EXPECT_EQ(result.count(names.front()), 0u);
            EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box(std::to_string(row.names) + " files renamed")});
        } else {
            EXPECT_EQ(result, renamed(names, names));  // nothing renamed
            EXPECT_EQ(boxes.texts(), (std::vector<std::string>{kNotEnoughDigits, done_box("0 files renamed, 1 failed")}));
            EXPECT_EQ(read_file(files.undo_file_path), "previous\r\n") << "the way back of the process before";
        }
    }

    // Ten names, two digits, starting at 95: the test passes, the numbers grow to three digits.
    std::vector<std::string> names, results;
    for (int i = 0; i < 10; ++i) {
        names.push_back(std::string(1, static_cast<char>('a' + i)));
        results.push_back(std::to_string(95 + i) + names.back());
    }
    // Ten names fit two digits, so the check passes even though the numbers 95 to 104 grow to
    // three digits, for example "104j".
    value_of(controls.texts, control::number_digits) = "2";
    value_of(controls.texts, control::number_start) = "95";
    EXPECT_EQ(go_over(Operation::Number, names), renamed(names, results));
}

} // namespace
} // namespace nimbrel::test
