// The rename step and the undo file it writes.
#include "engine_fixture.h"

#include "platform/ascii.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"

#include <sys/stat.h>

namespace nimbrel::test {
namespace {

using RenameStep = EngineFixture;

// Short names for the three results that rename_and_log can return, so the expected vectors below
// stay on one line.
constexpr StepResult kRenamed = StepResult::Renamed;
constexpr StepResult kNotRenamed = StepResult::NotRenamed;
constexpr StepResult kNoUndoFile = StepResult::NoUndoFile;

TEST_F(RenameStep, WorkedExampleWritesTheUndoFileByteForByte)
{
    // Each file holds its own name as its content, so reading a file later shows which original it
    // came from.
    const std::string sub = fresh_folder({"IMG_001.JPG", "IMG_002.JPG", "notes.txt"});
    mkdir("Holiday_002.JPG", 0755);  // takes the name, and is never listed itself
    // The expected undo lines follow this listing order, because the engine logs pairs in the
    // order the directory search hands out names and that order depends on the file system.
    std::vector<std::string> search_order;
    search_directory("*.*", [&](std::string_view name) { search_order.emplace_back(name); });
    value_of(controls.texts, control::exchange_text) = "IMG";
    value_of(controls.texts, control::exchange_with) = "Holiday";

    engine.go(Operation::Exchange);

    // The undo file starts with the folder's path. Only IMG_001.JPG and notes.txt add pairs:
    // IMG_002.JPG failed and is not logged, while notes.txt is unchanged but is still logged with
    // itself as its new name.
    std::vector<std::string> expected{dir / sub};
    for (const auto& name : search_order) {
        if (name == "IMG_001.JPG")
            expected.insert(expected.end(), {"IMG_001.JPG", "Holiday_001.JPG"});
        else if (name == "notes.txt")
            expected.insert(expected.end(), {"notes.txt", "notes.txt"});
    }
    // The undo file is compared whole, as CRLF-ended lines, so any stray byte or wrong line ending
    // fails the test.
    EXPECT_EQ(undo_bytes(), crlf_lines(expected));
    // Holiday_002.JPG appears here because it is the directory created above, not a renamed file.
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"Holiday_001.JPG", "Holiday_002.JPG", "IMG_002.JPG", "notes.txt"}));
    EXPECT_EQ(dir.read(sub + "/Holiday_001.JPG"), "IMG_001.JPG");
    EXPECT_EQ(dir.read(sub + "/IMG_002.JPG"), "IMG_002.JPG");
    // A failed rename shows its own error box before the run ends. The done box then counts 1
    // renamed, 1 failed and 1 unchanged, matching the three names.
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("IMG_002.JPG") + "\nHoliday_002.JPG already exists",
                                                       done_box("1 file renamed, 1 failed, 1 unchanged")}));
    EXPECT_EQ(titles(), (std::vector<std::string>{kErrorTitle, kDoneTitle}));
}

// The rename step on its own: a second engine whose end closes the undo file, as the Go
// sequence would.
class SingleSteps : public EngineFixture {
protected:
    // The local engine's destructor runs before this returns, so undo_bytes() read afterwards sees
    // everything the steps wrote.
    std::vector<StepResult> steps(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        RenameEngine step(controls, boxes, session, files);
        step.start_undo_file();
        std::vector<StepResult> results;
        for (const auto& [old_name, new_name] : pairs)
            results.push_back(step.rename_and_log(old_name, new_name));
        return results;
    }
};

TEST_F(SingleSteps, RenamesAndLogsOnlyTheMovesThatSucceed)
{
    const std::string sub = fresh_folder({"a.txt", "b.txt", "c.txt"});
    // The pairs cover four cases: a rename to the same name, a rename that changes only letter
    // case, a rename to a name that is taken, and a rename of a file that does not exist.
    const auto results = steps({{"a.txt", "a.txt"}, {"b.txt", "B.TXT"}, {"c.txt", "a.txt"}, {"gone.txt", "x.txt"}});

    // A rename to the same name still counts as Renamed. Both Renamed results are logged, and the
    // two failures leave no line in the undo file.
    EXPECT_EQ(results, (std::vector<StepResult>{kRenamed, kRenamed, kNotRenamed, kNotRenamed}));
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub, "a.txt", "a.txt", "b.txt", "B.TXT"}));
    // Files are mapped by name to their content. c.txt keeps its name and content because the
    // taken a.txt stopped its rename.
    EXPECT_EQ(origins(sub), (std::map<std::string, std::string>{{"B.TXT", "b.txt"}, {"a.txt", "a.txt"}, {"c.txt", "c.txt"}}));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("c.txt") + "\na.txt already exists",
                                                       cannot_rename("gone.txt") + "\nthe file is gone"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{kErrorTitle, kErrorTitle}));
}

TEST_F(SingleSteps, NamesThatWouldLeaveTheDirectoryOrBreakTheUndoFileAreRefused)
{
    const std::string sub = fresh_folder({"a.txt"});
    dir.make_dir(sub + "/sub");
    // Every name here is refused before any move: empty or dot names, names with a slash that
    // would reach into sub or the parent, and names with bytes the undo file cannot hold.
    const std::vector<std::string> refused{"", ".", "..", "sub/a.txt", "../a.txt", "/a.txt", "a\nb", "a\rb", "a\x1a"};
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> texts;
    for (const auto& name : refused) {
        pairs.emplace_back("a.txt", name);
        // Which message is expected depends on holds_line_break, so each name is checked against
        // the same rule the message text follows.
        texts.push_back(cannot_rename("a.txt") + (holds_line_break(name)
                                                      ? "\nthe new name holds a line break, which the undo file cannot carry"
                                                      : "\na file cannot have that name"));
    }

    EXPECT_EQ(steps(pairs), std::vector<StepResult>(refused.size(), kNotRenamed));
    EXPECT_EQ(boxes.texts(), texts);
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_TRUE(dir.names(sub + "/sub").empty());
    // The parent folder is checked as well, because "../a.txt" would have landed there.
    EXPECT_FALSE(exists("rows/a.txt"));
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub}));  // the directory line is written before the first move
}

TEST_F(SingleSteps, NameTooLongForTheFileSystemFailsWithTheWholeOldName)
{
    // The name is 255 bytes, so appending "x" makes 256, one byte past the limit shown in the
    // message.
    const std::string long_name(255, 'n');
    const std::string sub = fresh_folder({long_name, "b"});
    // The second pair is still renamed, which shows that one refusal does not stop the steps after
    // it.
    EXPECT_EQ(steps({{long_name, long_name + "x"}, {"b", "c"}}), (std::vector<StepResult>{kNotRenamed, kRenamed}));
    // Refused before the system is asked, with the lengths.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{cannot_rename(long_name) +
                                                      "\ntoo long for this volume: 256 of 255 bytes"});
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"c", long_name}));
}

TEST_F(SingleSteps, WithoutAnUndoFileNothingIsRenamed)
{
    const std::string sub = fresh_folder({"a.txt", "b.txt"});
    // Creating a directory at the undo file's path makes opening the undo file fail.
    ASSERT_EQ(mkdir(files.undo_file_path.c_str(), 0700), 0);

    // Each step reports NoUndoFile, yet only one box is expected, so the failure is reported once
    // per engine and not once per step.
    EXPECT_EQ(steps({{"a.txt", "x.txt"}, {"b.txt", "y.txt"}}), (std::vector<StepResult>{kNoUndoFile, kNoUndoFile}));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot open undofile !\n" + files.undo_file_path +
                                                      ": it is a directory. No file was renamed."});
    EXPECT_EQ(titles(), std::vector<std::string>{kErrorTitle});
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(SingleSteps, DirectoryThatTheUndoFileCannotCarryGivesNoUndoFile)
{
    fresh_folder({});
    // The folder's path contains a newline, which would split the undo file's first line.
    const std::string sub = "rows/line\nbreak";
    dir.make_dir(sub);
    dir.write(sub + "/a.txt", "a.txt");
    dir.enter(sub);

    EXPECT_EQ(steps({{"a.txt", "x.txt"}}), std::vector<StepResult>{kNoUndoFile});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot open undofile !\nThe directory's path holds a line "
                                                      "break, which the undo file cannot carry. No file was renamed."});
    EXPECT_EQ(dir.names(sub), std::vector<std::string>{"a.txt"});
    // The undo file is refused before it is created, so nothing is left on disk.
    EXPECT_FALSE(exists(files.undo_file_path));
}

using WholeProcess = EngineFixture;

TEST_F(WholeProcess, UndoFileThatCannotBeCreatedStopsBeforeAnyRename)
{
    const std::string sub = fresh_folder({"a.txt", "b.txt", "c.txt"});
    ASSERT_EQ(mkdir(files.undo_file_path.c_str(), 0700), 0);
    value_of(controls.texts, control::exchange_text) = ".txt";
    value_of(controls.texts, control::exchange_with) = ".doc";
    // The descriptor count taken here is compared after the stopped run to show that no stream was
    // left open.
    const int descriptors = open_descriptors();

    // run reports Stopped instead of finishing the loop when the undo file cannot be made.
    EXPECT_EQ(engine.run(Operation::Exchange), LoopEnd::Stopped);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot open undofile !\n" + files.undo_file_path +
                                                      ": it is a directory. No file was renamed."});
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(exists(files.temp_file_path));  // left on disk, its reading stream closed
    EXPECT_EQ(open_descriptors(), descriptors);

    // The next process rebuilds the temp file.
    ASSERT_EQ(rmdir(files.undo_file_path.c_str()), 0);
    boxes.shown.clear();
    // After the directory is removed, the same Go sequence rebuilds the temp file, renames all
    // three files and deletes the temp file at the end.
    engine.go(Operation::Exchange);
    EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"a.doc", "b.doc", "c.doc"}));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("3 files renamed")});
    EXPECT_FALSE(exists(files.temp_file_path));
}

TEST_F(WholeProcess, SecondNameWithTheSameNewNameFailsAndTheRunGoesOn)
{
    // Deleting at position 2 turns both x1.txt and x2.txt into x.txt. Whichever of the two the
    // listing gives first takes the name, so the test finds the winner from the result.
    value_of(controls.texts, control::delete_position) = "2";
    const auto result = go_over(Operation::Delete, {"x1.txt", "x2.txt", "y3.txt"});

    ASSERT_EQ(result.size(), 3u);
    ASSERT_EQ(result.count("x.txt"), 1u);
    const std::string first = result.at("x.txt");
    const std::string second = first == "x1.txt" ? "x2.txt" : "x1.txt";
    EXPECT_EQ(result.at(second), second);
    EXPECT_EQ(result.at("y.txt"), "y3.txt");
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename(second) + "\nx.txt already exists",
                                                       done_box("2 files renamed, 1 failed")}));
}

TEST_F(WholeProcess, TextsWithASlashNeverMoveAFileOutOfItsDirectory)
{
    struct Row {
        Operation operation;
        std::string_view field;
        const char* value;
    };
    // Each row puts a slash into a new name: Add at position 0 builds "sub/a.txt" or "../a.txt",
    // and Exchange of "a" builds "sub/.txt" or "../.txt".
    const Row rows[] = {{Operation::Add, control::add_text, "sub/"},
                        {Operation::Add, control::add_text, "../"},
                        {Operation::Exchange, control::exchange_with, "../"},
                        {Operation::Exchange, control::exchange_with, "sub/"}};
    value_of(controls.texts, control::exchange_text) = "a";
    value_of(controls.texts, control::add_position) = "0";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        value_of(controls.texts, row.field) = row.value;
        // Boxes are cleared and a fresh folder is made for every row, so each row's checks see
        // only its own run.
        boxes.shown.clear();
        const std::string sub = fresh_folder({"a.txt"});
        dir.make_dir(sub + "/sub");
        engine.go(row.operation);
        EXPECT_EQ(dir.names(sub), (std::vector<std::string>{"a.txt", "sub"}));
        EXPECT_TRUE(dir.names(sub + "/sub").empty());
        EXPECT_FALSE(exists("rows/a.txt"));
        // rows/.txt is where the Exchange rows using "../" would have moved the file.
        EXPECT_FALSE(exists("rows/.txt"));
        EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("a.txt") + "\na file cannot have that name",
                                                           done_box("0 files renamed, 1 failed")}));
    }
}

} // namespace
} // namespace nimbrel::test
