// The options and the argument string as both programs read them from their arguments.
#include "automation/program_options.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

struct OptionsCase {
    std::vector<std::string> words;
    std::string argument_string;
    std::string refused;  // the start of the refusal; empty: none
    std::string flags;    // the options set, by letter: n b v 0 u c h V
    bool window;
};

// Collects the letters of the options that are set in the fixed order n b v 0 u c h V, so a case's
// flags do not depend on the order its words gave them; for example, "--undo --dry-run -0" gives
// "n0u".
std::string flags_of(const ProgramOptions& options)
{
    std::string flags;
    const std::pair<bool, char> all[] = {{options.dry_run, 'n'}, {options.batch, 'b'},
                                         {options.verbose, 'v'}, {options.null_records, '0'},
                                         {options.undo, 'u'},    {options.convert_descriptions, 'c'},
                                         {options.help, 'h'},    {options.version, 'V'}};
    for (const auto& [set, letter] : all)
        if (set)
            flags += letter;
    return flags;
}

TEST(ProgramOptions, OptionsComeBeforeTheArgumentStringWhichJoinsTheRest)
{
    // Each case gives the words, then the argument string, the start of any refusal, the set flags
    // and whether a window is wanted.
    const std::vector<OptionsCase> cases = {
        {{}, "", "", "", true},
        {{"e,D,*,a,b"}, "e,D,*,a,b", "", "", true},
        {{"e,D,*,a", "b", "c"}, "e,D,*,a b c", "", "", true},
        {{"-n", "e,D,*,a,b"}, "e,D,*,a,b", "", "n", false},
        {{"--batch", "-v", "-0", "e,D,*,a,b"}, "e,D,*,a,b", "", "bv0", false},
        {{"-v", "e,D,*,a,b"}, "e,D,*,a,b", "", "v", true},
        {{"--undo"}, "", "", "u", false},
        {{"--undo", "--dry-run", "-0"}, "", "", "n0u", false},
        {{"--convert-descriptions"}, "", "", "c", false},
        {{"--help", "whatever"}, "whatever", "", "h", false},
        {{"--version"}, "", "", "V", false},
        // A word that is no option begins the string, even when it looks like one.
        {{"-z"}, "-z", "", "", true},
        {{"--", "-n"}, "-n", "", "", true},
        // "--" lets the string begin with "-"; an option after the string is refused all the same.
        {{"--", "e,D,*,a,b", "--dry-run"}, "e,D,*,a,b --dry-run", "'--dry-run' follows", "", false},
        // Options after the string never rename for real.
        {{"e,D,*,a,b", "-n"}, "e,D,*,a,b -n", "'-n' follows the argument string", "", false},
        {{"e,D,*,a,b", "--help"}, "e,D,*,a,b --help", "'--help' follows", "", false},
        {{"-n", "e,D,*,a", "b", "--"}, "e,D,*,a b --", "'--' follows", "n", false},
        {{"e,D,*,a,b", "x", "-0"}, "e,D,*,a,b x -0", "'-0' follows", "", false},
        // Options that do not go together.
        {{"--undo", "--convert-descriptions"}, "", "--undo and --convert-descriptions", "uc", false},
        {{"--undo", "e,D,*,a,b"}, "e,D,*,a,b", "--undo takes no argument string", "u", false},
        {{"-0", "e,D,*,a,b"}, "e,D,*,a,b", "-0 goes with", "0", false},
        {{"-v"}, "", "--verbose needs an argument string", "v", false},
        {{"--batch"}, "", "--batch needs an argument string", "b", false},
    };
    for (const OptionsCase& c : cases) {
        // Brackets mark where each word begins and ends, so the trace tells [e,D,*,a][b] apart
        // from one word holding a blank.
        std::string shown;
        for (const std::string& word : c.words)
            shown += "[" + word + "]";
        SCOPED_TRACE(shown);
        const ProgramOptions options = read_options(c.words);
        EXPECT_EQ(options.argument_string, c.argument_string);
        // Only the start of the refusal is compared, so the wording after the tested part can
        // change without breaking a case.
        EXPECT_EQ(options.refused.substr(0, c.refused.size()), c.refused);
        // An empty expected prefix matches any refusal, so this check is what fails a case that
        // expects no refusal but gets one.
        EXPECT_EQ(options.refused.empty(), c.refused.empty()) << options.refused;
        EXPECT_EQ(flags_of(options), c.flags);
        EXPECT_EQ(options.wants_window(), c.window);
        // No word in these cases names an existing directory, so folder must stay empty in every
        // one.
        EXPECT_EQ(options.folder, "");
    }
}

TEST(ProgramOptions, AnExistingDirectoryAsTheOnlyWordIsAFolderToOpen)
{
    test::TestDir dir;
    const std::string folder = dir.make_dir("Photos");
    dir.write("file.txt");
    // A lone word naming an existing directory becomes the folder, and the window is then wanted.
    EXPECT_EQ(read_options({folder}).folder, folder);
    EXPECT_TRUE(read_options({folder}).wants_window());
    // None of these gives a folder: a file, a missing path, a folder followed by another word, or
    // a folder after "--batch", "-n" or "--"; words.back() names the failing case.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {dir / "file.txt"}, {dir / "missing"}, {folder, "x"}, {"--batch", folder}, {"-n", folder}, {"--", folder}})
        EXPECT_EQ(read_options(words).folder, "") << words.back();
}

TEST(ProgramOptions, WordsThatAreFilesAreTheFilesTheWindowOpensOn)
{
    test::TestDir dir;
    const std::string folder = dir.make_dir("Photos");
    dir.write("Photos/a b.jpg");
    dir.write("c.jpg");
    const struct {
        std::vector<std::string> words;
        // A case with a non-empty picked list expects exactly those paths, in the order given.
        std::vector<std::string> picked;  // empty: the words stay an argument string
    } cases[] = {
        {{dir / "Photos/a b.jpg", dir / "c.jpg"}, {dir / "Photos/a b.jpg", dir / "c.jpg"}},
        {{"--restore", dir / "c.jpg"}, {dir / "c.jpg"}},
        // A folder among files goes with them (the window tells it cannot be renamed).
        {{dir / "c.jpg", folder}, {dir / "c.jpg", folder}},
        {{folder}, {}},
        {{dir / "c.jpg", dir / "missing.jpg"}, {}},
        {{"--", dir / "c.jpg"}, {}},
        {{"--batch", dir / "c.jpg"}, {}},
        {{"e," + dir.path() + ",*.jpg,c,d"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        const ProgramOptions options = read_options(c.words);
        EXPECT_EQ(options.picked, c.picked);
        // Words taken as files leave no argument string behind, and they ask for the window.
        if (!c.picked.empty()) {
            EXPECT_TRUE(options.argument_string.empty());
            EXPECT_TRUE(options.wants_window());
        }
    }
}

TEST(ProgramOptions, EveryOptionHasItsHelpLine)
{
    const std::string lines = option_lines();
    // Each option is searched with two blanks before it and one after, so it must start its own
    // entry in the help text.
    for (const char* option : {"-n, --dry-run", "--batch", "-v, --verbose", "-0, --null", "--undo",
                               "--convert-descriptions", "-h, --help", "--version"})
        EXPECT_NE(lines.find(std::string("  ") + option + " "), std::string::npos) << option;
    // Within a terminal's 80 columns.
    std::size_t start = 0;
    // Each line, measured up to its line break, must fit in 80 columns.
    while (start < lines.size()) {
        const std::size_t end = lines.find('\n', start);
        EXPECT_LE(end - start, 80u) << lines.substr(start, end - start);
        start = end + 1;
    }
}

} // namespace
} // namespace nimbrel
