// The real program as scripts, file managers and daemons start it: options before the
// argument string, the batch mode's exit codes, the undo and the conversion from a
// terminal, NUL records, output that cannot be written, closed standard streams, and
// nothing left out or changed without a word.
#include "terminal_fixture.h"
#include "x_server.h"

#include "automation/command_line.h"
#include "platform/display.h"

#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nimbrel::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The undo file's pairs, in the order of the renames.
Pairs undo_pairs(const std::string& tmp)
{
    // The first line is skipped as the folder the undo file begins with; the lines after it
    // alternate old name and new name, and the i + 1 bound drops a last line that has no partner.
    const std::vector<std::string> lines = lines_of_crlf(read_file(undo_file(tmp)));
    Pairs pairs;
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        pairs.emplace_back(lines[i], lines[i + 1]);
    return pairs;
}

// The pairs that rename: the undo file keeps a name that stays as a pair of one name twice,
// which no listing shows.
Pairs renames_of(const Pairs& pairs)
{
    Pairs renames;
    for (const auto& pair : pairs)
        if (pair.first != pair.second)
            renames.push_back(pair);
    return renames;
}

// OLD NUL NEW NUL records; a record cut short is a test failure.
Pairs records_of(const std::string& bytes)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The bytes are split at each NUL; bytes after the last NUL fail the test and are not made
    // into a field.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a record without its NUL: " << bytes.substr(start);
            break;
        }
        fields.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    // An odd field count means an old name lacks its new name; the pair loop below then drops that
    // last field.
    EXPECT_EQ(fields.size() % 2, 0u) << "an old name without its new name";
    Pairs pairs;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        pairs.emplace_back(fields[i], fields[i + 1]);
    return pairs;
}

// "OLD -> NEW" lines of names without " -> " or line breaks.
Pairs arrow_lines(const std::string& text)
{
    Pairs pairs;
    for (const std::string& line : lines_of(text)) {
        // Only the first " -> " splits the line, so a name that itself holds " -> " would be cut
        // in the wrong place.
        const std::size_t arrow = line.find(" -> ");
        EXPECT_NE(arrow, std::string::npos) << line;
        if (arrow != std::string::npos)
            pairs.emplace_back(line.substr(0, arrow), line.substr(arrow + 4));
    }
    return pairs;
}

class Scripts : public Terminal {
protected:
    // origins() maps each current name in the folder to the name its file was made with, as the
    // expected maps show (for example {"H_1.JPG", "IMG_1.JPG"} after a rename); this builds the
    // map for a folder where nothing was renamed.
    std::map<std::string, std::string> all_back(const std::vector<std::string>& names) const
    {
        std::map<std::string, std::string> back;
        for (const std::string& name : names)
            back[name] = name;
        return back;
    }
};

TEST_F(Scripts, AnOptionAfterTheArgumentStringIsRefusedAndNothingIsRenamed)
{
    files({"IMG_1.JPG", "IMG_2.JPG"});
    const std::string line = "e," + photos + ",*.JPG,IMG_,H_";
    // Every option, and "--" as well, is refused once it comes after the argument string.
    for (const char* trailing : {"-n", "--dry-run", "--help", "-h", "--batch", "-0", "--undo", "--"}) {
        SCOPED_TRACE(trailing);
        // The refusal must be the same with nothing, "--batch" or "--" before the string.
        for (const char* first : {"", "--batch", "--"}) {
            std::vector<std::string> arguments = {line, trailing};
            // The empty first word adds nothing, so that case passes only the string and the
            // trailing word.
            if (*first)
                arguments.insert(arguments.begin(), first);
            const ProgramResult result = run(arguments);
            ASSERT_TRUE(result.finished);
            EXPECT_EQ(result.exit_code, 2);
            EXPECT_EQ(result.out, "");
            // The refusal is the first line of standard error, and the usage text follows it.
            EXPECT_EQ(lines_of(result.err).front(), "nimbrel: '" + std::string(trailing) +
                                                        "' follows the argument string: options come before it; "
                                                        "nothing was renamed");
            EXPECT_NE(result.err.find(kUsageText), std::string::npos) << "the usage text follows";
            EXPECT_EQ(origins(), all_back({"IMG_1.JPG", "IMG_2.JPG"}));
            // No undo file exists, so the refusal came before any rename.
            EXPECT_FALSE(dir.exists(undo_file(tmp)));
        }
    }
}

TEST_F(Scripts, WordsThatAreNoOptionsStillJoinAndDoubleDashEndsTheOptions)
{
    struct Case {
        std::vector<std::string> arguments;  // {} stands for the folder
        std::map<std::string, std::string> after;
    };
    // Joining the words with a blank makes the last field "b c", so exchanging "a" with it turns
    // aa.txt into "b cb c.txt".
    const std::vector<Case> cases = {
        // Blanks in a field, as scripts written for the program give them.
        {{"e,{},*.txt,a,b", "c"}, {{"b cb c.txt", "aa.txt"}}},
        // After "--", a word that is no option of the program joins as any other.
        {{"--", "e,{},*.txt,a,b", "-x"}, {{"b -xb -x.txt", "aa.txt"}}},
        {{"--batch", "--", "e,{},*.txt,a,-v"}, {{"-v-v.txt", "aa.txt"}}},
    };
    for (const Case& c : cases) {
        // The folder is emptied so that each case starts from aa.txt alone.
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        files({"aa.txt"});
        std::vector<std::string> arguments = c.arguments;
        // The first "{}" in each word is replaced with the folder's path.
        for (std::string& argument : arguments)
            if (const std::size_t at = argument.find("{}"); at != std::string::npos)
                argument.replace(at, 2, photos);
        SCOPED_TRACE(arguments.back());
        const ProgramResult result = run(arguments);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(origins(), c.after);
    }
    // A string that begins with "-" after "--" is a string, and gets the usage text.
    const ProgramResult dash = run({"--", "-n"});
    // Exit code 2, with standard error holding exactly the usage text and one line break and no
    // "nimbrel:" line.
    EXPECT_EQ(dash.exit_code, 2);
    EXPECT_EQ(dash.err, std::string(kUsageText) + "\n");
}

TEST_F(Scripts, OptionsThatDoNotGoTogetherAreRefused)
{
    files({"a.txt"});
    const std::string line = "e," + photos + ",*.txt,a,b";
    // Each case gives the arguments and the reason that must follow "nimbrel: " on the first line
    // of standard error.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--undo", "--convert-descriptions"}, "--undo and --convert-descriptions are two runs: give one of them"},
        {{"--undo", line}, "--undo takes no argument string"},
        {{"--convert-descriptions", "-n"}, "--convert-descriptions has no dry run"},
        {{"-0", line}, "-0 goes with --dry-run, --verbose, --undo --dry-run or --files-from"},
        {{"--batch"}, "--batch needs an argument string"},
        {{"-v", "--undo"}, "--verbose lists the renames of an argument string"},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(reason);
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(lines_of(result.err).front(), "nimbrel: " + reason + "; nothing was renamed");
        // No case renames anything.
        EXPECT_EQ(origins(), all_back({"a.txt"}));
    }
}

TEST_F(Scripts, BatchNeverShowsAWindowOnALiveDisplayAndGivesTheUsualExitCodes)
{
    XServer x;
    if (!x.available())
        GTEST_SKIP() << "Xvfb is missing: bash scripts/install-deps.sh --test installs it";
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string line;  // {} stands for the folder
        int exit_code;
    };
    // Taken names, nothing to exchange and a start outside the stem give 1; a clean run and names
    // left as they were give 0; a bad number or a string that does not fit gives 2.
    const std::vector<Case> cases = {
        {"a taken name", {"a.txt", "b.txt"}, "e,{},*.txt,a,b", 1},
        {"a clean run", {"a.txt", "c.txt"}, "e,{},*.txt,a,b", 0},
        {"names left as they were", {"c.txt", "d.txt"}, "e,{},*.txt,a,b", 0},
        {"nothing to exchange", {"c.txt"}, "e,{},*.txt,,b", 1},
        {"a start outside the stem", {"ab.txt"}, "d,{},*.txt,9,l,1,r", 1},
        {"a bad number", {"ab.txt"}, "d,{},*.txt,x,l,1,r", 2},
        {"a string that does not fit", {"ab.txt"}, "e,{},*.txt", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        files(c.names);
        std::string line = c.line;
        // Only the first "{}" in the string is replaced with the folder.
        line.replace(line.find("{}"), 2, photos);
        // A desktop session's display: a box there would wait for a click, and the run
        // would not end by itself.
        ProgramCall started = call({"--batch", line});
        started.environment["DISPLAY"] = x.display();
        const ProgramResult result = run_program(started);
        ASSERT_TRUE(result.finished) << "waits for a box";
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        EXPECT_EQ(result.out, "");
        // Standard error is empty exactly when the exit code is 0.
        EXPECT_EQ(result.err.empty(), c.exit_code == 0) << result.err;
    }
}

TEST_F(Scripts, UndoFromATerminalGivesEveryNameBackAfterEachOperation)
{
    const std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG", "b c.txt"};
    const std::vector<std::string> strings = {"d,{},*.*,1,l,4,r", "a,{},*.*,x_,0,l", "n,{},*.*,3,0,l,y,7",
                                              "e,{},*.*,IMG,Holiday"};
    for (const std::string& pattern : strings) {
        std::string line = pattern;
        line.replace(line.find("{}"), 2, photos);
        SCOPED_TRACE(line);
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        files(names);
        // The real run ends with exit code 1 here; it must leave an undo file and change at least
        // one name.
        ASSERT_EQ(run({line}).exit_code, 1);
        const Pairs pairs = undo_pairs(tmp);
        ASSERT_FALSE(pairs.empty());
        ASSERT_NE(origins(), all_back(names));

        // The dry undo lists what it would rename, last pair first, and changes nothing; a
        // name that stays is counted.
        const ProgramResult dry = run({"--undo", "--dry-run"});
        EXPECT_EQ(dry.exit_code, 0) << dry.err;
        // The expected listing walks the undo pairs from last to first, turns each into new ->
        // old, and drops pairs that keep their name.
        Pairs back;
        for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
            if (pair->first != pair->second)
                back.emplace_back(pair->second, pair->first);
        EXPECT_EQ(arrow_lines(dry.out), back);
        // For example, three pairs with one kept name give "2 to rename back, 1 unchanged in
        // <folder>"; with no kept name the ", N unchanged" part is left out.
        const std::size_t unchanged = pairs.size() - back.size();
        EXPECT_EQ(dry.err, "nimbrel: " + std::to_string(back.size()) + " to rename back" +
                               (unchanged > 0 ? ", " + std::to_string(unchanged) + " unchanged" : std::string()) +
                               " in " + photos + "\n");
        // With NUL records, the dry undo gives the same pairs, and after both dry runs the undo
        // file is still as it was.
        const ProgramResult records = run({"-0", "--undo", "-n"});
        EXPECT_EQ(records_of(records.out), back);
        EXPECT_EQ(undo_pairs(tmp), pairs);

        // The real undo prints nothing on standard output, brings every name back and removes the
        // undo file.
        const ProgramResult undone = run({"--undo"});
        EXPECT_EQ(undone.exit_code, 0) << undone.err;
        EXPECT_EQ(undone.out, "");
        EXPECT_EQ(origins(), all_back(names));
        EXPECT_FALSE(dir.exists(undo_file(tmp)));
    }
    // Nothing left to undo: said once, exit code 1.
    const ProgramResult again = run({"--undo"});
    EXPECT_EQ(again.exit_code, 1);
    // The second line names the path of the undo file that is missing.
    EXPECT_EQ(again.err, "nimbrel: Nothing to undo !\nnimbrel: there is no undo file (" + undo_file(tmp) + ")\n");
}

TEST_F(Scripts, ConvertedDescriptionsComeBackWithTheUndo)
{
    files({"IMG_1.JPG", "IMG_2.JPG", "notes.txt"});
    // The description file mixes CRLF and LF endings and has one quoted name; the conversion must
    // keep each line's ending as it was.
    const std::string descriptions = "IMG_1.JPG At the lake\r\n\"IMG_2.JPG\" Hills\r\nnotes.txt Shopping list\n";
    write_file(photos + "/descript.ion", descriptions);
    // The IMG_ to H_ rename comes first, so the conversion finds descriptions under names that are
    // gone.
    ASSERT_EQ(run({"e," + photos + ",*.JPG,IMG_,H_"}).exit_code, 1);

    // The conversion is given no folder; it works on the folder it is started in.
    ProgramCall convert = call({"--convert-descriptions"});
    convert.directory = photos;
    const ProgramResult converted = run_program(convert);
    EXPECT_EQ(converted.exit_code, 0) << converted.err;
    // The renamed names come out quoted, and the notes.txt line is left untouched along with its
    // LF ending.
    EXPECT_EQ(read_file(photos + "/descript.ion"),
              "\"H_1.JPG\" At the lake\r\n\"H_2.JPG\" Hills\r\nnotes.txt Shopping list\n");

    // Without a question, the terminal's undo puts the description copy back and says so.
    const ProgramResult undone = run({"--undo"});
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(undone.err, "nimbrel: I'm done !\nnimbrel: 2 files renamed back; the description file was "
                          "put back as it was before its conversion\n");
    EXPECT_EQ(read_file(photos + "/descript.ion"), descriptions);
    // descript.ion holds its whole text rather than a name, so this checks that the undo brought
    // it back byte for byte.
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"IMG_1.JPG", "IMG_1.JPG"},
                                                             {"IMG_2.JPG", "IMG_2.JPG"},
                                                             {"descript.ion", descriptions},
                                                             {"notes.txt", "notes.txt"}}));
}

// Names as scripts meet them: blanks, " -> ", line feeds (which no run can take, so they
// are counted and told), bytes that are no UTF-8.
std::vector<std::string> random_names(std::mt19937& random)
{
    const std::vector<std::string> parts = {"a", "IMG", " ", " -> ", "\xff\xfe", "\xc3(", "x.y", "_0", "\n", "é"};
    const std::vector<std::string> extensions = {"", ".JPG", ".txt"};
    std::set<std::string> names;
    // The loop runs until ten distinct names exist; each name is one to three parts plus an
    // extension, and the set drops duplicates.
    while (names.size() < 10) {
        std::string name;
        for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
            name += parts[random() % parts.size()];
        name += extensions[random() % extensions.size()];
        // Names that begin with a blank or a dot are not used.
        if (name[0] != ' ' && name[0] != '.')
            names.insert(name);
    }
    return {names.begin(), names.end()};
}

TEST_F(Scripts, NulRecordsAreTheRenamesOfTheRealRunForAnyName)
{
    // Seeds go through these strings in turn, so seed 1 and seed 6 both use the first one.
    const std::vector<std::string> strings = {"e,{},*,IMG,img", "e,{},*, -> ,=", "a,{},*,_,1,l", "n,{},*,2,0,r,n,1",
                                              "d,{},*,1,l,2,r"};
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fixed seed gives the same names each time the test runs.
        std::mt19937 random(seed);
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        const std::vector<std::string> names = random_names(random);
        files(names);
        // Names that hold a line feed are left out by every run, so they are counted for the
        // expected message.
        const std::size_t with_line_break =
            std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find('\n') != std::string::npos; });
        // The old undo file is removed so that undo_pairs reads only this seed's run.
        unlink(undo_file(tmp).c_str());
        std::string line = strings[(seed - 1) % strings.size()];
        line.replace(line.find("{}"), 2, photos);
        SCOPED_TRACE(line);

        const ProgramResult dry = run({"-0", "--dry-run", line});
        ASSERT_TRUE(dry.finished);
        const Pairs planned = records_of(dry.out);
        // The message is singular for one name; two names give "nimbrel: 2 files with a line break
        // in their name were left out".
        const std::string left_out = "nimbrel: " + std::to_string(with_line_break) +
                                     (with_line_break == 1 ? " file with a line break in its name was left out"
                                                           : " files with a line break in their name were left out");
        const std::vector<std::string> dry_messages = lines_of(dry.err);
        ASSERT_FALSE(dry_messages.empty());
        if (with_line_break > 0) {
            // substr(9) drops "nimbrel: ", so the count also matches when it closes a summary
            // line, as in "...; 1 file with a line break in its name was left out".
            EXPECT_NE(dry_messages.back().find(left_out.substr(9)), std::string::npos) << dry.err;
        }

        const ProgramResult real = run({"-0", "--verbose", line});
        ASSERT_TRUE(real.finished);
        EXPECT_EQ(real.exit_code, 1);
        const Pairs recorded = renames_of(undo_pairs(tmp));
        // NUL records list only renames, so kept names are dropped from the undo pairs before the
        // dry run's plan is compared with them.
        EXPECT_EQ(planned, recorded);
        EXPECT_EQ(records_of(real.out), recorded) << "the verbose records are the renames";
        const std::vector<std::string> messages = lines_of(real.err);
        // The real run tells the count exactly once, and not at all when no name has a line break.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), left_out), with_line_break > 0 ? 1 : 0) << real.err;
    }
}

TEST_F(Scripts, NulRecordsAlsoWhenTheWindowProgramRunsTheString)
{
    XServer x;
    if (!x.available())
        GTEST_SKIP() << "Xvfb is missing: bash scripts/install-deps.sh --test installs it";
    // The second name holds " -> ", which NUL records carry whole.
    files({"IMG_1.JPG", "IMG_ -> 2.JPG"});
    // Without --batch a reachable display runs the string in the window program.
    ProgramCall started = call({"-0", "-v", "e," + photos + ",*.JPG,IMG_,H_"});
    started.environment["DISPLAY"] = x.display();
    const ProgramResult result = run_program(started);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1) << result.err;
    const Pairs recorded = undo_pairs(tmp);
    // Both names were renamed and recorded.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(records_of(result.out), recorded);
}

TEST_F(Scripts, VerboseListsEachRenameAsTheDryRunDoes)
{
    files({"IMG_1.JPG", "IMG_2.JPG", "a.txt"});
    const std::string line = "e," + photos + ",*.*,IMG_,H_";
    const ProgramResult dry = run({"--dry-run", line});
    const ProgramResult real = run({"-v", line});
    EXPECT_EQ(real.exit_code, 1);
    // The verbose run's listing is byte for byte the dry run's.
    EXPECT_EQ(real.out, dry.out);
    EXPECT_EQ(arrow_lines(real.out), renames_of(undo_pairs(tmp)));
    // a.txt keeps its name, so the undo file has three pairs while the listing shows two renames.
    EXPECT_EQ(undo_pairs(tmp).size(), 3u) << "the name that stays is in the undo file";
    EXPECT_EQ(real.err, "");
}

TEST_F(Scripts, OutputThatCannotBeWrittenEndsTheListingWithAMessageAndAFailure)
{
    files({"IMG_1.JPG", "IMG_2.JPG"});
    const std::string line = "e," + photos + ",*.JPG,IMG_,H_";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        ProgramCall::Output output;
        const char* reason;
    };
    // The File cases write to /dev/full, where every write fails with no space left on the device;
    // the ReaderGone cases write to a pipe whose reader is gone.
    const std::vector<Case> cases = {
        {"dry run to a full device", {"--dry-run", line}, ProgramCall::Output::File, "no space left on the device"},
        {"records to a full device", {"-0", "-n", line}, ProgramCall::Output::File, "no space left on the device"},
        {"dry run to a closed pipe", {"-n", line}, ProgramCall::Output::ReaderGone, "broken pipe"},
        {"help to a full device", {"--help"}, ProgramCall::Output::File, "no space left on the device"},
        {"version to a closed pipe", {"--version"}, ProgramCall::Output::ReaderGone, "broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramCall started = call(c.arguments);
        started.output = c.output;
        started.output_file = "/dev/full";
        const ProgramResult result = run_program(started);
        ASSERT_TRUE(result.finished);
        // The program must report the failed write itself rather than be ended by SIGPIPE.
        EXPECT_EQ(result.signal, 0) << "ended by SIGPIPE";
        EXPECT_NE(result.exit_code, 0);
        EXPECT_NE(result.err.find("nimbrel: cannot write to standard output: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(origins(), all_back({"IMG_1.JPG", "IMG_2.JPG"}));
    }
    // A verbose run whose reader is gone still renames every name and says it lost its
    // listing.
    ProgramCall verbose = call({"--batch", "-v", line});
    verbose.output = ProgramCall::Output::ReaderGone;
    const ProgramResult result = run_program(verbose);
    // Exit code 1, as any real run of these names gives; the lost listing is the only line on
    // standard error.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(lines_of(result.err),
              std::vector<std::string>{"nimbrel: cannot write to standard output: broken pipe; the run goes on"});
    // Both files were renamed even though the listing was lost.
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{{"H_1.JPG", "IMG_1.JPG"}, {"H_2.JPG", "IMG_2.JPG"}}));
}

TEST_F(Scripts, WithEveryStandardStreamClosedTheUndoFileHoldsOnlyItsLines)
{
    files({"IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"});
    // H_2.JPG already exists, so IMG_2.JPG cannot be renamed; its content is its own name, so
    // origins() lists it as unchanged.
    dir.write("photos/H_2.JPG", "H_2.JPG");  // a taken name: the run writes a message
    ProgramCall started = call({"e," + photos + ",IMG_*.JPG,IMG_,H_"});
    // Files the program opens with its standard streams closed can get descriptors 0 to 2, so
    // messages written to them could land in the undo file.
    started.streams_closed = true;
    const ProgramResult result = run_program(started);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 1);
    const std::string undo = read_file(undo_file(tmp));
    // The undo file must begin with the folder and CRLF, with no message before it.
    EXPECT_EQ(undo.rfind(photos + "\r\n", 0), 0u) << undo;
    Pairs pairs = undo_pairs(tmp);
    // IMG_2.JPG is absent because its rename failed; sorting makes the check independent of the
    // listing order.
    std::sort(pairs.begin(), pairs.end());  // in the order the directory lists them
    EXPECT_EQ(pairs, (Pairs{{"IMG_1.JPG", "H_1.JPG"}, {"IMG_3.JPG", "H_3.JPG"}}));

    ProgramCall undo_call = call({"--undo"});
    undo_call.streams_closed = true;
    // The undo also works with every stream closed and brings back all three original names.
    EXPECT_EQ(run_program(undo_call).exit_code, 0);
    EXPECT_EQ(origins(), all_back({"H_2.JPG", "IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"}));
}

TEST_F(Scripts, CountsAndClampedNumbersAreTold)
{
    files({"a.txt", "b.txt", "c.txt"});
    dir.write("photos/line\nbreak.txt", "x");
    // The start number clamped, and the names that stay unchanged not called renamed.
    const ProgramResult numbered = run({"n," + photos + ",*.txt,8,0,l,n,40000"});
    // 8 digits is lowered to 6 and the start 40000 to 32767; the name with a line break is
    // reported last.
    EXPECT_EQ(lines_of(numbered.err),
              (std::vector<std::string>{"nimbrel: DIGITS 8 is above 6: 6 used",
                                        "nimbrel: NUMBER TO START WITH 40000 is above 32767: 32767 used",
                                        "nimbrel: 1 file with a line break in its name was left out"}));
    const ProgramResult dry = run({"-n", "e," + photos + ",*.txt,a,z"});
    // "a" to "z" renames only a.txt; b.txt and c.txt stay, and the summary carries the left-out
    // count on the same line.
    EXPECT_EQ(lines_of(dry.err),
              std::vector<std::string>{"nimbrel: 1 to rename, 0 will fail, 2 unchanged; 1 file with a line break in "
                                       "its name was left out"});
    const ProgramResult below = run({"--dry-run", "d," + photos + ",*.txt,0,l,1,r"});
    // A start character of 0 is raised to 1.
    EXPECT_EQ(lines_of(below.err).front(), "nimbrel: START WITH CHARACTER 0 is below 1: 1 used");
}

// A process that has ended (a zombie, not yet waited for) or is gone.
bool has_ended(pid_t pid)
{
    // The state letter follows ") " after the command name; rfind copes with a name that contains
    // ')'. A missing file or a cut-short line counts as ended.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    // For example, "1234 (nimbrel) Z ..." has 'Z' two places after the last ')'.
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

TEST_F(Scripts, AFolderAsTheOnlyArgumentOpensTheWindowInIt)
{
    XServer x;
    if (!x.available())
        GTEST_SKIP() << "Xvfb is missing: bash scripts/install-deps.sh --test installs it";
    files({"a.txt"});
    // As a file manager starts it: from elsewhere, the folder as its only argument.
    ProgramCall started = call({photos});
    started.environment["DISPLAY"] = x.display();
    RunningProgram program(started);
    bool shown = false;
    // Polls up to 600 times at 100 ms, about one minute, and stops early once the process has
    // ended.
    for (int tries = 0; tries < 600 && !shown && !has_ended(program.pid()); ++tries) {
        shown = x.shows_window("Brasquil's Nimbrel");
        if (!shown)
            usleep(100000);
    }
    if (!shown) {
        // The process is stopped and waited for so that its exit code and messages go into the
        // failure.
        program.kill(SIGTERM);
        const ProgramResult result = program.wait();
        FAIL() << "no window; the program ended with " << result.exit_code << " and said: " << result.err
               << "(the test " << (x_display_reachable(x.display()) ? "reaches" : "does not reach") << " display "
               << x.display() << " now)";
    }
    // The usage box the folder used to get would come with the window's first showing.
    bool usage_box = false;
    // Watches for about two seconds for a window titled "Usage".
    for (int tries = 0; tries < 20 && !usage_box; ++tries) {
        usage_box = x.shows_window("\"Usage\"");
        usleep(100000);
    }
    EXPECT_FALSE(usage_box);
    // The window shows the process's own directory.
    char where[4096] = {};
    // readlink does not add a NUL, so the buffer is zeroed and one byte is kept free.
    ASSERT_GT(readlink(("/proc/" + std::to_string(program.pid()) + "/cwd").c_str(), where, sizeof where - 1), 0);
    char expected[4096] = {};
    // The cwd link shows the resolved path, so photos is resolved with realpath before the two are
    // compared.
    ASSERT_NE(realpath(photos.c_str(), expected), nullptr);
    EXPECT_STREQ(where, expected);
    // The window never ends on its own, so it is killed and then waited for.
    program.kill(SIGKILL);
    program.wait();
    EXPECT_EQ(origins(), all_back({"a.txt"}));
}

// The folder the real window shows (the process's own directory) once its window is up; empty,
// with `failure` said, when no window came.
std::string folder_of_window(const XServer& x, ProgramCall started, std::string& failure)
{
    // started is taken by value, so DISPLAY is set only for this call.
    started.environment["DISPLAY"] = x.display();
    RunningProgram program(started);
    bool shown = false;
    for (int tries = 0; tries < 600 && !shown && !has_ended(program.pid()); ++tries) {
        shown = x.shows_window("Brasquil's Nimbrel");
        if (!shown)
            usleep(100000);
    }
    char where[4096] = {};
    // The directory is read only after the window shows; before that it may not yet be the folder
    // the window opens on.
    const bool read = shown && readlink(("/proc/" + std::to_string(program.pid()) + "/cwd").c_str(), where,
                                        sizeof where - 1) > 0;
    program.kill(shown ? SIGKILL : SIGTERM);
    const ProgramResult result = program.wait();
    if (!read)
        failure = "no window; the program ended with " + std::to_string(result.exit_code) + " and said: " + result.err +
                  "(the test " + (x_display_reachable(x.display()) ? "reaches" : "does not reach") + " display " +
                  x.display() + " now)";
    // Returns an empty path when no window came or the directory could not be read.
    return read ? std::string(where) : std::string();
}

// Started from the desktop menu (--restore, as the desktop entry passes it), the real window
// comes back on the folder it showed when it last closed; started plainly or with a folder,
// it opens where it always did.
TEST_F(Scripts, TheDesktopMenusStartComesBackToTheLastFolder)
{
    // This only checks that Xvfb exists; each case starts its own XServer below.
    if (!XServer().available())
        GTEST_SKIP() << "Xvfb is missing: bash scripts/install-deps.sh --test installs it";
    const std::string state = dir.make_dir("state");
    dir.make_dir("state/nimbrel");
    const std::string other = dir.make_dir("other");
    // A path that cannot be resolved is compared as given.
    const auto real = [](const std::string& path) {
        char resolved[4096] = {};
        return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    };
    // The last-window file begins with the folder the window showed when it last closed.
    dir.write("state/nimbrel/last-window", photos + "\nt\n*.jpg\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
    };
    // --restore alone goes back to photos; no arguments opens the test directory; --restore with a
    // folder opens that folder.
    const std::vector<Case> cases = {
        {{"--restore"}, photos},
        {{}, dir.path()},
        {{"--restore", other}, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "plain" : c.arguments.back());
        // A new X server for each case means no window is left over from the case before.
        XServer x;
        ProgramCall started = call(c.arguments);
        // XDG_STATE_HOME points the program at the state directory that holds the last-window file
        // written above.
        started.environment["XDG_STATE_HOME"] = state;
        std::string failure;
        EXPECT_EQ(folder_of_window(x, started, failure), real(c.folder)) << failure;
    }
}

} // namespace
} // namespace nimbrel::test
