/*
 * Tests the command that rewrites a description file after a rename process. The undo file holds
 * the directory the process ran in, followed by old and new name pairs. convert_click copies the
 * shown directory's descript.ion to acdc_undo_file_path, then rewrites the recorded directory's
 * descript.ion so that each line whose first name matches an old name starts with the new name in
 * quotes. Each test writes the files, runs the command, and checks the rewritten file, the copy,
 * the boxes shown and that the command's tables are emptied again. Others cover error boxes, an
 * undo that restores descriptions, and saves that fail.
 */
#include "undo_fixture.h"

#include "platform/errors.h"

#include <cstdio>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// Box text that ends every conversion here, even one where an earlier box already stopped the
// rewriting.
const std::string kDone = "I'm done !";

// The last rename process ran in "photos": a.jpg became b.jpg, then c.jpg became a.jpg.
class ConvertTest : public UndoFixture {
protected:
    ConvertTest()
    {
        photos = dir.make_dir("photos");
        elsewhere = dir.make_dir("elsewhere");
        // The directory line, then the pairs a.jpg→b.jpg and c.jpg→a.jpg; undo_bytes is kept to
        // show the command leaves the undo file unchanged.
        undo_bytes = crlf_lines({photos, "a.jpg", "b.jpg", "c.jpg", "a.jpg"});
        write_file(files.undo_file_path, undo_bytes);
        dir.enter("photos");
    }

    // Called after failures and thrown errors too, so the tables are emptied on every way out.
    void expect_tables_released() const
    {
        EXPECT_TRUE(commands.old_names.empty());
        EXPECT_TRUE(commands.new_names.empty());
        EXPECT_EQ(commands.undo_count, 0);
        EXPECT_TRUE(commands.description_lines.empty());
    }

    std::string photos;
    std::string elsewhere;
    std::string undo_bytes;
};

TEST_F(ConvertTest, RewritesTheLinesOfRenamedFiles)
{
    struct Row {
        std::string read;
        std::string written;
    };
    // Matching is case-insensitive ("C.JPG"), and leading blanks are dropped while blanks after
    // the name stay. A closing quote counts as the end of a name, so "\"c.jpg\"tight" gets a space
    // inserted. Only a space separates the name from its text, so tab lines, unclosed quotes, bare
    // names and unknown names stay unchanged. "C.JPG" becomes a.jpg and not b.jpg, so each line is
    // converted once and never chained through a second pair.
    const std::vector<Row> rows = {
        {"a.jpg Holiday", "\"b.jpg\" Holiday"},
        {"C.JPG At the lake", "\"a.jpg\" At the lake"},
        {"   a.jpg   spaced", "\"b.jpg\"   spaced"},
        {"\"a.jpg\" quoted", "\"b.jpg\" quoted"},
        {"\"my a.jpg\" other", "\"my a.jpg\" other"},
        {"a.jpg", "a.jpg"},
        {"a.jpg ", "\"b.jpg\" "},
        {"\"a.jpg text", "\"a.jpg text"},
        {"d.jpg Some text", "d.jpg Some text"},
        {"\"c.jpg\"tight", "\"a.jpg\" tight"},
        {"\"A.jpg\"", "\"b.jpg\" "},
        {"a.jpg\ttab is no blank", "a.jpg\ttab is no blank"},
        {"\ta.jpg tab in front", "\ta.jpg tab in front"},
        {"", ""},
        {"   ", "   "},
        {"\xC3\xA4.jpg non-ASCII", "\xC3\xA4.jpg non-ASCII"},
    };
    std::vector<std::string> read;
    std::vector<std::string> written;
    for (const auto& row : rows) {
        read.push_back(row.read);
        written.push_back(row.written);
    }
    dir.write("photos/descript.ion", crlf_lines(read));

    commands.convert_click();

    const std::string result = dir.read("photos/descript.ion");
    std::vector<std::string> result_lines;
    // Only the lines that end in CR LF are collected here, so a missing final line end shows up in
    // the count check; the whole-bytes check below catches everything else.
    for (std::size_t start = 0, end; (end = result.find("\r\n", start)) != std::string::npos; start = end + 2)
        result_lines.push_back(result.substr(start, end - start));
    ASSERT_EQ(result_lines.size(), rows.size()) << result;
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(result_lines[i], rows[i].written) << "line read: '" << rows[i].read << "'";
    EXPECT_EQ(result, crlf_lines(written));
    // The copy holds the file as it was before conversion.
    EXPECT_EQ(read_file(files.acdc_undo_file_path), crlf_lines(read));
    EXPECT_EQ(read_file(files.undo_file_path), undo_bytes);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{kDone});
    EXPECT_GE(controls.file_list_rereads, 1);
    expect_tables_released();
}

TEST_F(ConvertTest, TextOfTheFileAsWrittenBack)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
        std::string copy;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"matching last line without line end", "d.jpg x\r\nc.jpg tail", "d.jpg x\r\n\"a.jpg\" tail\r\n",
         "d.jpg x\r\nc.jpg tail", {kDone}},
        {"other last line without line end", "a.jpg x\r\nd.jpg tail", "\"b.jpg\" x\r\nd.jpg tail\r\n",
         "a.jpg x\r\nd.jpg tail", {kDone}},
        {"lone line feeds", "a.jpg one\nd.jpg two\n", "\"b.jpg\" one\r\nd.jpg two\r\n",
         "a.jpg one\r\nd.jpg two\r\n", {kDone}},
        {"zero bytes", "", "", "", {"Nothing to do !", kDone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's undo file is reused in every case, so one conversion leaves it in place.
        boxes.shown.clear();
        dir.write("photos/descript.ion", c.before);

        commands.convert_click();

        EXPECT_EQ(dir.read("photos/descript.ion"), c.after);
        EXPECT_EQ(read_file(files.acdc_undo_file_path), c.copy);
        EXPECT_EQ(shown_texts(), c.texts);
        expect_tables_released();
    }
}

TEST_F(ConvertTest, LongLinesStayWhole)
{
    const std::string long_description(600, 'x');
    const std::string long_unmatched = "d.jpg " + std::string(1000, 'y');
    const std::string long_bare(700, 'z');
    const std::string long_name(300, 'n');
    // Pairs a.jpg→b.jpg, 300 'n'→280 'm', and c.jpg→a.jpg. Lines of 600 to 1006 bytes and names of
    // 300 bytes come back whole, so no fixed line or name length cuts them.
    write_file(files.undo_file_path,
               crlf_lines({photos, "a.jpg", "b.jpg", long_name, std::string(280, 'm'), "c.jpg", "a.jpg"}));
    dir.write("photos/descript.ion", crlf_lines({"a.jpg " + long_description, long_unmatched, long_bare,
                                                 "\"" + long_name + "\" " + long_description, "c.jpg short"}));

    commands.convert_click();

    EXPECT_EQ(dir.read("photos/descript.ion"),
              crlf_lines({"\"b.jpg\" " + long_description, long_unmatched, long_bare,
                          "\"" + std::string(280, 'm') + "\" " + long_description, "\"a.jpg\" short"}));
    EXPECT_EQ(shown_texts(), std::vector<std::string>{kDone});
}

TEST_F(ConvertTest, EmptyNameMatchesNoLine)
{
    // A blank line in the undo file is an empty old name; no line names an empty file.
    write_file(files.undo_file_path, crlf_lines({photos, "", "x.jpg", "a.jpg", "b.jpg"}));
    // Neither an empty first word nor an empty quoted name "\"\"" matches the pair whose old name
    // is empty.
    const std::vector<std::string> unchanged = {"lonely", "   ", "", "\"\" quoted nothing", "\"open quote"};
    std::vector<std::string> lines = unchanged;
    lines.push_back("a.jpg renamed");
    dir.write("photos/descript.ion", crlf_lines(lines));

    commands.convert_click();

    std::vector<std::string> expected = unchanged;
    expected.push_back("\"b.jpg\" renamed");
    EXPECT_EQ(dir.read("photos/descript.ion"), crlf_lines(expected));
}

TEST_F(ConvertTest, LastMatchingPairGivesTheName)
{
    // Two pairs whose old names differ only in letter case both match the same line.
    write_file(files.undo_file_path, crlf_lines({photos, "x.jpg", "y.jpg", "X.JPG", "z.jpg", "y.jpg", "w.jpg"}));
    dir.write("photos/descript.ion", crlf_lines({"x.jpg first", "Y.jpg second"}));

    commands.convert_click();

    // "x.jpg" matches both x.jpg→y.jpg and X.JPG→z.jpg and gets z.jpg, the later pair. It does not
    // get w.jpg through y.jpg→w.jpg, so matching never chains.
    EXPECT_EQ(dir.read("photos/descript.ion"), crlf_lines({"\"z.jpg\" first", "\"w.jpg\" second"}));
}

TEST_F(ConvertTest, ShownDirectoryGivesTheCopyRecordedOneIsConverted)
{
    dir.write("photos/descript.ion", "a.jpg recorded\r\n");
    dir.write("elsewhere/descript.ion", "a.jpg shown\r\n");
    dir.enter("elsewhere");

    commands.convert_click();

    // The copy comes from "elsewhere", the shown directory, while the rewrite happens in photos,
    // the recorded one. The window then moves to photos and refreshes once.
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "a.jpg shown\r\n");
    EXPECT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" recorded\r\n");
    EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\r\n");
    EXPECT_EQ(controls.directory(), photos);
    EXPECT_EQ(controls.directory_refreshes, 1);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{kDone});
}

TEST_F(ConvertTest, StopsWithItsBoxAndChangesNoDescription)
{
    struct Case {
        const char* what;
        bool undo_file;
        std::string undo_lines;
        bool recorded_description;
        std::string text;
        std::string directory_after;
    };
    // The window shows "elsewhere", whose description file is copied first.
    const std::vector<Case> cases = {
        {"no undo file", false, "", true, "Cannot open undofile !", "elsewhere"},
        {"no pair", true, "directory", true, "Nothing to undo !", "elsewhere"},
        {"no description file where the process ran", true, "pairs", false, "Cannot open the description file !",
         "photos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        dir.enter("elsewhere");
        std::remove(files.undo_file_path.c_str());
        if (c.undo_file)
            write_file(files.undo_file_path, c.undo_lines == "pairs" ? undo_bytes : crlf_lines({photos}));
        std::remove((photos + "/descript.ion").c_str());
        if (c.recorded_description)
            dir.write("photos/descript.ion", "a.jpg recorded\r\n");
        dir.write("elsewhere/descript.ion", "a.jpg shown\n");

        EXPECT_FALSE(commands.convert_descriptions());

        EXPECT_EQ(shown_texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(shown_titles(), std::vector<std::string>{"There was an error !"});
        // The copy of the shown file is made before any of these checks fail, and its lone LF
        // becomes CR LF. directory_after tells whether the failure came before or after the window
        // moved to the recorded directory.
        EXPECT_EQ(read_file(files.acdc_undo_file_path), "a.jpg shown\r\n");
        EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\n");
        if (c.recorded_description)
            EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg recorded\r\n");
        else
            EXPECT_FALSE(dir.exists("photos/descript.ion"));
        EXPECT_EQ(controls.directory(), dir / c.directory_after);
        expect_tables_released();
    }
}

TEST_F(ConvertTest, NoDescriptionFileWhereTheWindowStands)
{
    dir.write("photos/descript.ion", "a.jpg recorded\r\n");
    write_file(files.acdc_undo_file_path, "earlier copy\r\n");
    dir.enter("elsewhere");

    commands.convert_click();

    // With no source file the earlier copy survives and photos is not converted, yet the final box
    // still follows.
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Cannot open the source-file !", kDone}));
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "earlier copy\r\n");
    EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg recorded\r\n");
    EXPECT_EQ(controls.directory(), elsewhere);
}

TEST_F(ConvertTest, CopyThatCannotBeMadeStopsEverything)
{
    dir.write("photos/descript.ion", "a.jpg recorded\r\n");
    // A folder at the copy's path makes the copy fail, and nothing is converted after it.
    dir.make_dir(files.acdc_undo_file_path);

    commands.convert_click();

    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Cannot open the destination-file !", kDone}));
    EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg recorded\r\n");
}

TEST_F(ConvertTest, DirectoryThatCannotBeEntered)
{
    write_file(files.undo_file_path, crlf_lines({dir / "gone", "a.jpg", "b.jpg"}));
    dir.write("elsewhere/descript.ion", "a.jpg shown\r\n");
    dir.enter("elsewhere");

    // A recorded directory that cannot be entered throws instead of showing a box. The copy is
    // already made, the undo file stays, and the tables are still emptied.
    EXPECT_THROW(commands.convert_click(), InputOutputError);

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(controls.directory(), elsewhere);
    EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\r\n");
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "a.jpg shown\r\n");
    EXPECT_TRUE(undo_file_exists());
    expect_tables_released();
}

TEST_F(ConvertTest, SecondConversionMatchesTheOldNamesAgain)
{
    dir.write("photos/descript.ion", "a.jpg Holiday\r\nc.jpg At the lake\r\n");

    commands.convert_click();
    const std::string once = dir.read("photos/descript.ion");
    commands.convert_click();

    EXPECT_EQ(once, "\"b.jpg\" Holiday\r\n\"a.jpg\" At the lake\r\n");
    // The undo file is read again, so "\"a.jpg\"" written by the first run matches a.jpg→b.jpg the
    // second time. Each run first overwrites the copy with the file as it stands then.
    EXPECT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" Holiday\r\n\"b.jpg\" At the lake\r\n");
    EXPECT_EQ(read_file(files.acdc_undo_file_path), once);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{kDone, kDone}));
}

TEST_F(ConvertTest, UndoAnsweredYesRestoresTheDescriptions)
{
    dir.write("photos/b.jpg", "was a");
    dir.write("photos/a.jpg", "was c");
    dir.write("photos/descript.ion", "a.jpg Holiday\nc.jpg At the lake\r\nd.jpg Other\r\n");

    commands.convert_click();
    ASSERT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" Holiday\r\n\"a.jpg\" At the lake\r\nd.jpg Other\r\n");
    dir.enter("elsewhere");
    boxes.answers = {Answer::Yes};
    commands.undo_click();

    // Undo run from another folder restores the copy's CR LF text in the recorded directory. It
    // reverses the renames (a.jpg back to c.jpg, b.jpg back to a.jpg) and removes both the undo
    // file and the copy.
    EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg Holiday\r\nc.jpg At the lake\r\nd.jpg Other\r\n");
    EXPECT_EQ(dir.read("photos/a.jpg"), "was a");
    EXPECT_EQ(dir.read("photos/c.jpg"), "was c");
    EXPECT_FALSE(dir.exists("photos/b.jpg"));
    EXPECT_EQ(shown_texts(),
              (std::vector<std::string>{kDone, "Do you wish to undo the ACDC-filedescriptions, too ?", kDone}));
    EXPECT_FALSE(undo_file_exists());
    EXPECT_FALSE(acdc_file_exists());
}

TEST_F(ConvertTest, SaveThatFailsSaysSo)
{
    commands.description_lines = {"\"b.jpg\" Holiday", "d.jpg Other"};

    // A folder in the file's place makes opening for output fail, and 0 is returned.
    dir.make_dir("photos/descript.ion");
    EXPECT_EQ(commands.save_descriptions(2), 0);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot open the description file for output!"});

    dir.enter("elsewhere");
    commands.description_lines = {std::string(200000, 'x')};
    boxes.shown.clear();
    {
        const FileSizeLimit full(1000);
        EXPECT_EQ(commands.save_descriptions(1), 0);
    }
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot write the description file !"});
}

} // namespace
} // namespace nimbrel::test
