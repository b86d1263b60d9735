// The Go sequence around the transforms: what it deletes, shows and leaves behind, how
// it ends early, and the automated run.
#include "engine_fixture.h"

#include "platform/errors.h"

#include <cstdio>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

using GoSequence = EngineFixture;

// The four operations that each looped test below runs one after the other, so every check holds
// for each of them.
const Operation kOperations[] = {Operation::Delete, Operation::Add, Operation::Number, Operation::Exchange};

// A process that renames nothing keeps the previous process's way back.
TEST_F(GoSequence, NoMatchKeepsThePreviousUndoFilesAndShowsTheDoneBox)
{
    // No file matches "*.xyz", so nothing is renamed; the exchange text is set only so that
    // Exchange is not refused for an empty text before it reaches the files.
    value_of(controls.texts, control::search_pattern) = "*.xyz";
    value_of(controls.texts, control::exchange_text) = "a";
    for (Operation operation : kOperations) {
        // Both way-back files are rewritten on every pass, so each operation starts with a
        // previous process to keep and none of them leans on the pass before it.
        write_file(files.undo_file_path, "previous\r\n");
        write_file(files.acdc_undo_file_path, "previous\r\n");
        // The file list is read again once per Go that reaches the done box, so the count is taken
        // before the run and compared with plus one after it.
        const int rereads = controls.file_list_rereads;

        const auto result = go_over(operation, {"a.txt"});

        EXPECT_EQ(result, (std::map<std::string, std::string>{{"a.txt", "a.txt"}}));
        EXPECT_EQ(read_file(files.undo_file_path), "previous\r\n");
        EXPECT_EQ(read_file(files.acdc_undo_file_path), "previous\r\n");
        // A process that ends normally leaves no temp file behind, even one that renamed nothing.
        EXPECT_FALSE(exists(files.temp_file_path));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("0 files renamed")});
        EXPECT_EQ(titles(), std::vector<std::string>{kDoneTitle});
        EXPECT_EQ(controls.file_list_rereads, rereads + 1);
        EXPECT_FALSE(engine.running());
    }
}

TEST_F(GoSequence, TempFileThatCannotBeCreatedIsReportedBeforeTheDoneBox)
{
    // A directory at the temp file's path makes its creation fail; the expected box carries the
    // reason "it is a directory" after the path.
    ASSERT_EQ(mkdir(files.temp_file_path.c_str(), 0700), 0);
    value_of(controls.texts, control::exchange_text) = "a";
    for (Operation operation : kOperations) {
        const auto result = go_over(operation, {"a.txt", "b.txt"});
        EXPECT_EQ(result, (std::map<std::string, std::string>{{"a.txt", "a.txt"}, {"b.txt", "b.txt"}}));
        EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Cannot create tempfile !\n" + files.temp_file_path +
                                                               ": it is a directory",
                                                           done_box("0 files renamed")}));
        EXPECT_EQ(titles(), (std::vector<std::string>{kErrorTitle, kDoneTitle}));
        // The fixture starts without an undo file, and a process that cannot create its temp file
        // writes none.
        EXPECT_FALSE(exists(files.undo_file_path));
    }
}

TEST_F(GoSequence, EmptyExchangeTextRefusesTheRunAndKeepsThePreviousUndoFile)
{
    // The refusal comes before the temp file is made or any name is read, so the previous undo
    // file survives and no temp file appears.
    write_file(files.undo_file_path, "previous\r\n");
    const auto result = go_over(Operation::Exchange, {"a.txt", "b"});

    EXPECT_EQ(result, (std::map<std::string, std::string>{{"a.txt", "a.txt"}, {"b", "b"}}));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                                 "There is nothing to exchange: enter the characters to exchange first !",
                                 done_box("0 files renamed")}));
    EXPECT_EQ(titles(), (std::vector<std::string>{kErrorTitle, kDoneTitle}));
    EXPECT_FALSE(exists(files.temp_file_path));
    EXPECT_EQ(read_file(files.undo_file_path), "previous\r\n");
}

TEST_F(GoSequence, NextGoDiscardsTheUndoFilesOfThePreviousProcess)
{
    value_of(controls.texts, control::add_text) = "x";
    const std::string first = fresh_folder({"a"});
    engine.go(Operation::Add);
    // The undo file holds the folder's full path, then one old name and new name pair for each
    // renamed file, each line ended by CR LF.
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / first, "a", "xa"}));
    // Written by hand to stand for the previous process's second way-back file; the next Go must
    // delete it, not just replace the undo file.
    write_file(files.acdc_undo_file_path, "descript.ion copy\r\n");

    const std::string second = fresh_folder({"b"});
    engine.go(Operation::Add);
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / second, "b", "xb"}));
    EXPECT_FALSE(exists(files.acdc_undo_file_path));
}

TEST_F(GoSequence, FieldsAreReadAtTheirMoments)
{
    using Reads = std::vector<ControlName>;
    // Every field read through the fake controls is recorded in order, so the list shows when each
    // field is read and how often.
    const auto reads_of = [this](Operation operation, const std::vector<std::string>& names) {
        controls.text_reads.clear();
        go_over(operation, names);
        return Reads(controls.text_reads.begin(), controls.text_reads.end());
    };
    using namespace control;

    // With start 5, "ab.txt" has a stem of only 2 characters, so its delete count is never read;
    // "abcdef.txt" has a stem of 6 and its count is read. The search pattern is read once per
    // process, and the per-name fields once per name. Exchange reads its text first, for the
    // empty-text check, before the search pattern.
    value_of(controls.texts, delete_position) = "5";
    EXPECT_EQ(reads_of(Operation::Delete, {"ab.txt"}), (Reads{search_pattern, delete_position}));
    EXPECT_EQ(reads_of(Operation::Delete, {"abcdef.txt"}), (Reads{search_pattern, delete_position, delete_count}));
    EXPECT_EQ(reads_of(Operation::Add, {"a", "b"}),
              (Reads{search_pattern, add_position, add_text, add_position, add_text}));
    EXPECT_EQ(reads_of(Operation::Number, {"a", "b", "c"}),
              (Reads{search_pattern, number_start, number_position, number_digits, number_position, number_digits,
                     number_position, number_digits}));
    value_of(controls.texts, exchange_text) = "q";
    EXPECT_EQ(reads_of(Operation::Exchange, {"a", "b"}),
              (Reads{exchange_text, search_pattern, exchange_text, exchange_with, exchange_text, exchange_with}));
}

TEST_F(GoSequence, FieldChangedDuringTheRunCountsFromTheNextName)
{
    value_of(controls.texts, control::add_text) = "1";
    int reads = 0;
    // The second read of the add text happens while the second name is made, so exactly one new
    // name gets "1" and the other "2"; which file comes first is not asserted.
    controls.on_text_read = [&](std::string_view name) {
        if (name == control::add_text && ++reads == 2)
            value_of(controls.texts, control::add_text) = "2";
    };
    const auto result = go_over(Operation::Add, {"a", "b"});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result.count("1a") + result.count("1b"), 1u);
    EXPECT_EQ(result.count("2a") + result.count("2b"), 1u);
}

// Files deleted by another program while the run goes on (rm -r of the directory): one box
// at the end for all of them, before the done box, never one per file.
TEST_F(GoSequence, FilesGoneDuringTheRunGetOneBoxAtTheEnd)
{
    value_of(controls.texts, control::add_text) = "x";
    struct Case {
        // The files are removed from inside the first read of the add text, that is, while the
        // first new name is being made.
        std::vector<std::string> deleted;  // when the first new name is made
        std::string box_end;               // the box after its first line
        std::string done;
    };
    const std::vector<Case> cases = {
        {{"c"}, "\nthe file is gone", "3 files renamed, 1 failed"},
        {{"a", "b", "c", "d"},
         "\nthe file is gone, and 3 files after it were gone too: another program deletes or moves the files of "
         "this directory",
         "0 files renamed, 4 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        // Each its own first process: one that changes no name would keep the last one's.
        files.delete_undo_files();
        int reads = 0;
        // The names are relative: fresh_folder has made the row's folder the current directory.
        controls.on_text_read = [&](std::string_view name) {
            if (name == control::add_text && ++reads == 1)
                for (const std::string& file : c.deleted)
                    std::remove(file.c_str());
        };
        go_over(Operation::Add, {"a", "b", "c", "d"});
        ASSERT_EQ(boxes.texts().size(), 2u);
        const std::string box = boxes.texts()[0];
        // A find from position 0 that returns 0 checks that the box starts with "Cannot rename ".
        EXPECT_EQ(box.rfind("Cannot rename ", 0), 0u) << box;
        // The part from the first line break on, line break included, is compared, so the wording
        // is checked apart from which file the first line names.
        EXPECT_EQ(box.substr(box.find('\n')), c.box_end);
        // Only when "c" alone is gone is the failing file known for sure.
        if (c.deleted.size() == 1) {
            EXPECT_EQ(box.substr(0, box.find('\n')), cannot_rename("c"));
        }
        EXPECT_EQ(boxes.texts()[1], done_box(c.done));
        const std::vector<std::string> lines = lines_of_crlf(undo_bytes());
        // The folder line plus one pair for each file that was renamed: with "c" gone, 1 + 2 * 3 =
        // 7 lines.
        EXPECT_EQ(lines.size(), 1 + 2 * (4 - c.deleted.size())) << "a pair for a file that was not renamed";
    }
}

TEST_F(GoSequence, ConversionErrorEndsTheProcessAtThatName)
{
    const std::string sub = fresh_folder({"a", "b", "c"});
    value_of(controls.texts, control::add_text) = "x";
    int reads = 0;
    // The first name reads "0" and is renamed; the second read of the position gets "abc", so the
    // second name throws.
    controls.on_text_read = [&](std::string_view name) {
        if (name == control::add_position && ++reads == 2)
            value_of(controls.texts, control::add_position) = "abc";
    };
    // Taken after the folder is made, so an equal count afterwards shows that the run closed every
    // descriptor it opened before the throw.
    const int descriptors = open_descriptors();

    try {
        engine.go(Operation::Add);
        ADD_FAILURE() << "the conversion error did not reach the caller";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "'abc' is not a valid integer value");
    }

    // After the throw the engine no longer counts as running, shows no done box, does not read the
    // file list again, and leaves its temp file on disk.
    EXPECT_FALSE(engine.running());
    EXPECT_TRUE(boxes.shown.empty());  // no done box
    EXPECT_EQ(controls.file_list_rereads, 0);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_TRUE(exists(files.temp_file_path));
    const auto after = origins(sub);
    ASSERT_EQ(after.size(), 3u);
    std::string renamed_one;
    for (const auto& [name, origin] : after)
        if (name != origin)
            renamed_one = origin;
    ASSERT_FALSE(renamed_one.empty());
    EXPECT_EQ(after.count("x" + renamed_one), 1u);
    // The undo file is complete up to the throw: it holds the one file that was renamed before it.
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub, renamed_one, "x" + renamed_one}));

    // The next Go works as usual.
    controls.on_text_read = nullptr;
    value_of(controls.texts, control::add_position) = "0";
    value_of(controls.texts, control::add_text) = "y";
    // The already renamed file is renamed again, for example "xa" becomes "yxa", which is why the
    // loop looks for "y" in front of the names found after the failure.
    engine.go(Operation::Add);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("3 files renamed")});
    for (const auto& [name, origin] : after)
        EXPECT_TRUE(exists(sub + "/y" + name)) << name;
    // The next normal end also removes the temp file that the failed run left behind.
    EXPECT_FALSE(exists(files.temp_file_path));
}

TEST_F(GoSequence, ConversionErrorInTheStartNumberRenamesNothing)
{
    // The start number is read once, before any name, so an empty one throws before anything is
    // renamed or any undo file is written.
    value_of(controls.texts, control::number_start) = "";
    const std::string sub = fresh_folder({"a", "b"});
    EXPECT_THROW(engine.go(Operation::Number), ConversionError);
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(exists(files.undo_file_path));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(GoSequence, NumberingPassesTheNumberOfAFailedRenameOn)
{
    const std::string sub = fresh_folder({"a.jpg", "b.jpg", "c.jpg"});
    // A directory already named "02b.jpg" blocks the second file's new name.
    dir.make_dir(sub + "/02b.jpg");  // takes the second file's new name
    engine.go(Operation::Number);

    // The number 02 that "b.jpg" could not use goes to "c.jpg" rather than being skipped; the undo
    // file lists only the two files that were renamed.
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"01a.jpg", "02b.jpg", "02c.jpg", "b.jpg"}));
    EXPECT_EQ(dir.read(sub + "/02c.jpg"), "c.jpg");
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("b.jpg") + "\n02b.jpg already exists",
                                                       done_box("2 files renamed, 1 failed")}));
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub, "a.jpg", "01a.jpg", "c.jpg", "02c.jpg"}));
}

TEST_F(GoSequence, DigitsCheckStopsBeforeTheFirstRename)
{
    // Ten names need two digits, so one digit fails the check before any file is renamed. That
    // counts as one failure, writes no undo file, and leaves the temp file in place.
    value_of(controls.texts, control::number_digits) = "1";
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'j'; ++c)
        names.emplace_back(1, c);
    const int descriptors = open_descriptors();
    const auto result = go_over(Operation::Number, names);

    EXPECT_EQ(result.size(), 10u);
    EXPECT_EQ(result.at("a"), "a");
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Not enough digits to number all files !",
                                                       done_box("0 files renamed, 1 failed")}));
    EXPECT_FALSE(exists(files.undo_file_path));
    EXPECT_TRUE(exists(files.temp_file_path));
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(GoSequence, NeverStartsInsideItself)
{
    value_of(controls.texts, control::exchange_text) = "a";
    value_of(controls.texts, control::exchange_with) = "b";
    int nested = 0;
    // Each box shown calls Go for every operation while the run is still open; because the engine
    // reports itself running, none of those calls starts a second run or shows another box.
    boxes.on_show = [&](const ScriptedMessageBoxes::Shown&) {
        EXPECT_TRUE(engine.running());
        ++nested;
        for (Operation operation : kOperations)
            engine.go(operation);  // a tick or click while a box of this run is open
    };
    const std::string sub = fresh_folder({"a.txt", "b.txt"});
    engine.go(Operation::Exchange);

    // a.txt cannot become the taken b.txt: one error box, then the done box.
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("a.txt") + "\nb.txt already exists",
                                                       done_box("0 files renamed, 1 failed, 1 unchanged")}));
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub, "b.txt", "b.txt"}));
    EXPECT_FALSE(engine.running());
}

TEST_F(GoSequence, AutomatedRunEndsWithExitCodeOneOnceTheUndoFileIsComplete)
{
    session.set_automation_letter('e');
    value_of(controls.texts, control::exchange_text) = "a";
    value_of(controls.texts, control::exchange_with) = "b";
    std::string undo_at_exit;
    // The undo file is read at the moment the process would end, so the check shows it was
    // complete before the exit code was handed over.
    session.end_process = [&](int code) {
        exit_codes.push_back(code);
        undo_at_exit = undo_bytes();
    };
    const std::string sub = fresh_folder({"a.txt", "b.txt"});

    engine.go(Operation::Exchange);

    EXPECT_EQ(exit_codes, std::vector<int>{1});
    EXPECT_EQ(undo_at_exit, crlf_lines({dir / sub, "b.txt", "b.txt"}));
    // the error box of the run is shown; the done box is not, nor is the file list read again
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{cannot_rename("a.txt") + "\nb.txt already exists"});
    EXPECT_EQ(controls.file_list_rereads, 0);
}

TEST_F(GoSequence, AutomatedRunLeavesTheEndOfTheProcessToItsCaller)
{
    session.set_automation_letter('a');
    // With no end handler set, Go returns normally, so the state after an automated run can be
    // checked.
    session.end_process = nullptr;
    value_of(controls.texts, control::add_text) = "x";
    const std::string sub = fresh_folder({"a"});

    engine.go(Operation::Add);  // returns: only the program's top level ends the process

    EXPECT_FALSE(engine.running());
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub, "a", "xa"}));
    EXPECT_EQ(dir.names(sub), std::vector<std::string>{"xa"});
    EXPECT_TRUE(boxes.shown.empty());  // no done box in an automated run
    EXPECT_EQ(controls.file_list_rereads, 0);
}

TEST_F(GoSequence, TheDoneBoxCountsUnchangedNamesApartAndTellsTheNamesLeftOut)
{
    struct Case {
        const char* exchange;
        std::vector<std::string> names;
        const char* done;
    };
    // "Unchanged" counts names the rule left as they were. Names holding a line feed, a carriage
    // return or the byte 0x1a are counted as line breaks, are left out, and are reported in the
    // singular or the plural.
    const std::vector<Case> cases = {
        {"a", {"a.txt", "b.txt", "c.txt"}, "1 file renamed, 2 unchanged"},
        {"q", {"a.txt", "b.txt"}, "0 files renamed, 2 unchanged"},
        {"a", {"a.txt", "line\nbreak.txt", "car\rriage.txt", "eof\x1a.txt", "b.txt"},
         "1 file renamed, 1 unchanged; 3 files with a line break in their name were left out"},
        {"a", {"a.txt", "l\nb.txt"}, "1 file renamed; 1 file with a line break in its name was left out"},
    };
    value_of(controls.texts, control::exchange_with) = "z";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        value_of(controls.texts, control::exchange_text) = c.exchange;
        go_over(Operation::Exchange, c.names);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box(c.done)});
    }
    // An automated run has no done box: the names left out are told on the terminal.
    std::vector<std::string> told;
    // Captures what an automated run reports, since it shows no done box.
    session.tell = [&](const std::string& text) { told.push_back(text); };
    session.set_automation_letter('e');
    go_over(Operation::Exchange, {"a.txt", "l\nb.txt", "m\nc.txt"});
    EXPECT_EQ(told, std::vector<std::string>{"2 files with a line break in their name were left out"});
    EXPECT_TRUE(boxes.texts().empty());
}

} // namespace
} // namespace nimbrel::test
