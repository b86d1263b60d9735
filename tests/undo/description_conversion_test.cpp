/*
 * Tests the conversion of a description file after a rename process, and the undo that puts it
 * back. The undo file holds the directory the process ran in, then old and new names in pairs.
 * Converting rewrites each line whose leading name matches an old name, ignoring letter case, so
 * that it starts with the quoted new name, after saving the original bytes as a copy at the acdc
 * undo path. Answering yes when the undo asks puts that copy back. Each test drives the commands,
 * then checks file bytes, box texts, the directory the window shows and that the command tables
 * are empty again.
 */
#include "undo_fixture.h"

#include "platform/errors.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// kDone is the plain box convert_click ends with after a failed conversion; kQuestion is what the
// undo asks before putting the copy back; kUnchangeable heads the refusal of a file in another
// text encoding.
const std::string kDone = kDoneText;
const std::string kQuestion = "Do you wish to undo the ACDC-filedescriptions, too ?";
const std::string kUnchangeable = "The description file is not in a format this program can change !";

// The text as UTF-16 without a byte-order mark, each character followed (little-endian) or
// preceded (big-endian) by a NUL byte.
std::string utf16(const std::string& text, bool little_endian)
{
    std::string bytes;
    for (const char c : text)
        bytes += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

// The last rename process ran in "photos": a.jpg became b.jpg, then c.jpg became a.jpg.
class ConvertTest : public UndoFixture {
protected:
    // Every test starts here: the undo file with photos as its first line, and the window in
    // photos. The renamed files are not created; prepare_undo adds them for tests that undo.
    ConvertTest()
    {
        photos = dir.make_dir("photos");
        elsewhere = dir.make_dir("elsewhere");
        undo_bytes = crlf_lines({photos, "a.jpg", "b.jpg", "c.jpg", "a.jpg"});
        write_file(files.undo_file_path, undo_bytes);
        dir.enter("photos");
    }

    // Each command must leave both name tables, the undo count and the description lines empty
    // when it returns, whether it succeeded, failed or threw.
    void expect_tables_released() const
    {
        EXPECT_TRUE(commands.old_names.empty());
        EXPECT_TRUE(commands.new_names.empty());
        EXPECT_EQ(commands.undo_count, 0);
        EXPECT_TRUE(commands.description_lines.empty());
    }

    // The renamed files as the last rename process left them, and its undo file, so that an
    // undo finds everything in place.
    void prepare_undo() const
    {
        // The undo renames a.jpg back to c.jpg and b.jpg back to a.jpg; the contents "was a" and
        // "was c" show afterwards which file went where.
        std::remove((photos + "/c.jpg").c_str());
        dir.write("photos/b.jpg", "was a");
        dir.write("photos/a.jpg", "was c");
        // Written again because a finished undo removes the undo file.
        write_file(files.undo_file_path, undo_bytes);
    }

    // readlink adds no NUL, so the string is built from the n bytes it returns; a failed call
    // gives an empty string.
    std::string link_text(const std::string& name) const
    {
        char buffer[4096];
        const ssize_t n = readlink((dir / name).c_str(), buffer, sizeof buffer);
        return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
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
    // The rows pin the matching rules: case is ignored, leading spaces are dropped, a quote must
    // close and hold the whole name, a space (not a tab) must follow the name, and after a closing
    // quote one is added. A bare name with nothing after it stays. Seven rows change, the count
    // the done box reports.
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
    // Splits at each CR LF so a mismatch is reported line by line; any text after the last CR LF
    // is left out here, and the whole-file comparison below catches it.
    for (std::size_t start = 0, end; (end = result.find("\r\n", start)) != std::string::npos; start = end + 2)
        result_lines.push_back(result.substr(start, end - start));
    ASSERT_EQ(result_lines.size(), rows.size()) << result;
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(result_lines[i], rows[i].written) << "line read: '" << rows[i].read << "'";
    EXPECT_EQ(result, crlf_lines(written));
    // The copy holds the file as read, and the undo file is left unchanged by the conversion.
    EXPECT_EQ(read_file(files.acdc_undo_file_path), crlf_lines(read));
    EXPECT_EQ(read_file(files.undo_file_path), undo_bytes);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{convert_done("7")});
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
    // A changed line always ends in CR LF, even when it had a lone LF or no line end; an unchanged
    // line keeps its own ending. An empty file gives a Nothing-to-do box before the done box, and
    // the copy reads back empty.
    const std::vector<Case> cases = {
        {"matching last line without line end", "d.jpg x\r\nc.jpg tail", "d.jpg x\r\n\"a.jpg\" tail\r\n",
         "d.jpg x\r\nc.jpg tail", {kDone}},
        {"other last line without line end", "a.jpg x\r\nd.jpg tail", "\"b.jpg\" x\r\nd.jpg tail",
         "a.jpg x\r\nd.jpg tail", {kDone}},
        {"lone line feeds", "a.jpg one\nd.jpg two\n", "\"b.jpg\" one\r\nd.jpg two\n", "a.jpg one\nd.jpg two\n",
         {kDone}},
        {"zero bytes", "", "", "", {"Nothing to do !", kDone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        // Each case a rename process of its own: no copy of an earlier conversion.
        std::remove(files.acdc_undo_file_path.c_str());
        dir.write("photos/descript.ion", c.before);

        commands.convert_click();

        EXPECT_EQ(dir.read("photos/descript.ion"), c.after);
        EXPECT_EQ(read_file(files.acdc_undo_file_path), c.copy);
        // Only each box's first line is compared.
        EXPECT_EQ(shown_first_lines(), c.texts);
        expect_tables_released();
    }
}

TEST_F(ConvertTest, LongLinesStayWhole)
{
    const std::string long_description(600, 'x');
    const std::string long_unmatched = "d.jpg " + std::string(1000, 'y');
    const std::string long_bare(700, 'z');
    const std::string long_name(300, 'n');
    // Pairs are a to b, a 300-character name to 280 'm' characters, and c to a. Lines of 600 to
    // 1000 characters come through whole, the quoted 300-character name is replaced by the
    // 280-character one, and three lines change.
    write_file(files.undo_file_path,
               crlf_lines({photos, "a.jpg", "b.jpg", long_name, std::string(280, 'm'), "c.jpg", "a.jpg"}));
    dir.write("photos/descript.ion", crlf_lines({"a.jpg " + long_description, long_unmatched, long_bare,
                                                 "\"" + long_name + "\" " + long_description, "c.jpg short"}));

    commands.convert_click();

    EXPECT_EQ(dir.read("photos/descript.ion"),
              crlf_lines({"\"b.jpg\" " + long_description, long_unmatched, long_bare,
                          "\"" + std::string(280, 'm') + "\" " + long_description, "\"a.jpg\" short"}));
    EXPECT_EQ(shown_texts(), std::vector<std::string>{convert_done("3")});
}

TEST_F(ConvertTest, EmptyNameMatchesNoLine)
{
    // A blank line in the undo file is an empty old name; no line names an empty file.
    write_file(files.undo_file_path, crlf_lines({photos, "", "x.jpg", "a.jpg", "b.jpg"}));
    // None of these names a.jpg, and neither blank lines nor empty quotes count as naming the
    // empty old name, so every one stays as written.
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

    // x.jpg matches both x.jpg to y.jpg and X.JPG to z.jpg; the later pair wins, giving z.jpg,
    // with no chaining on through y.jpg to w.jpg. Y.jpg matches only y.jpg to w.jpg.
    EXPECT_EQ(dir.read("photos/descript.ion"), crlf_lines({"\"z.jpg\" first", "\"w.jpg\" second"}));
}

TEST_F(ConvertTest, TheCopyIsOfTheConvertedFileNotOfTheShownDirectorysOne)
{
    dir.write("photos/descript.ion", "a.jpg recorded\r\n");
    dir.write("elsewhere/descript.ion", "a.jpg shown\r\n");
    dir.enter("elsewhere");

    // The window shows elsewhere, yet the undo file names photos: photos' file is converted and
    // copied, elsewhere's is untouched, and the window moves to photos with one refresh.
    commands.convert_click();

    EXPECT_EQ(read_file(files.acdc_undo_file_path), "a.jpg recorded\r\n");
    EXPECT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" recorded\r\n");
    EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\r\n");
    EXPECT_EQ(controls.directory(), photos);
    EXPECT_EQ(controls.directory_refreshes, 1);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{convert_done("1")});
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
    // The window shows "elsewhere"; no copy is taken before the description file to change
    // has been read.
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
        std::remove(files.acdc_undo_file_path.c_str());
        std::remove(files.undo_file_path.c_str());
        if (c.undo_file)
            write_file(files.undo_file_path, c.undo_lines == "pairs" ? undo_bytes : crlf_lines({photos}));
        std::remove((photos + "/descript.ion").c_str());
        if (c.recorded_description)
            dir.write("photos/descript.ion", "a.jpg recorded\r\n");
        dir.write("elsewhere/descript.ion", "a.jpg shown\n");

        // Called directly, so only the error box appears, without the done box convert_click adds
        // after a failure.
        EXPECT_EQ(commands.convert_descriptions(), Outcome::Failed);

        EXPECT_EQ(shown_texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(shown_titles(), std::vector<std::string>{"There was an error !"});
        EXPECT_FALSE(acdc_file_exists());
        EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\n");
        if (c.recorded_description)
            EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg recorded\r\n");
        else
            EXPECT_FALSE(dir.exists("photos/descript.ion"));
        // The window moves to photos only once the undo file has named it with a pair; the first
        // two failures leave it on elsewhere.
        EXPECT_EQ(controls.directory(), dir / c.directory_after);
        expect_tables_released();
    }
}

// The copy an earlier conversion of the same rename process took holds the original: it
// stays, wherever the window stands and whether or not a description file is there.
TEST_F(ConvertTest, TheCopyOfAnEarlierConversionStays)
{
    dir.write("photos/descript.ion", "a.jpg recorded\r\n");
    write_file(files.acdc_undo_file_path, "earlier copy\r\n");
    dir.enter("elsewhere");

    commands.convert_click();

    EXPECT_EQ(shown_texts(), (std::vector<std::string>{convert_done("1")}));
    // The earlier copy is not overwritten by the file as it now reads.
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "earlier copy\r\n");
    EXPECT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" recorded\r\n");
    EXPECT_EQ(controls.directory(), photos);
}

TEST_F(ConvertTest, CopyThatCannotBeMadeStopsEverything)
{
    dir.write("photos/descript.ion", "a.jpg recorded\r\n");
    // A directory at the copy's path makes the copy fail; conversion stops there, so descript.ion
    // keeps its text, and the plain done box still follows the error.
    dir.make_dir(files.acdc_undo_file_path);

    commands.convert_click();

    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Cannot open the destination-file !\n" +
                                                           files.acdc_undo_file_path +
                                                           ": it is a directory, not a regular file",
                                                       kDone}));
    EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg recorded\r\n");
}

TEST_F(ConvertTest, DirectoryThatCannotBeEntered)
{
    write_file(files.undo_file_path, crlf_lines({dir / "gone", "a.jpg", "b.jpg"}));
    dir.write("elsewhere/descript.ion", "a.jpg shown\r\n");
    dir.enter("elsewhere");

    // The missing directory surfaces as an InputOutputError thrown out of convert_click with no
    // box; the window stays, nothing is written, the undo file stays, and the tables are still
    // emptied.
    EXPECT_THROW(commands.convert_click(), InputOutputError);

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(controls.directory(), elsewhere);
    EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\r\n");
    EXPECT_FALSE(acdc_file_exists());
    EXPECT_TRUE(undo_file_exists());
    expect_tables_released();
}

TEST_F(ConvertTest, SecondConversionMatchesTheOldNamesAgainAndKeepsTheFirstCopy)
{
    dir.write("photos/descript.ion", "a.jpg Holiday\r\nc.jpg At the lake\r\n");

    commands.convert_click();
    const std::string once = dir.read("photos/descript.ion");
    // The second pass matches the old names again: b.jpg names no old file, but the "a.jpg" the
    // first pass wrote matches a.jpg to b.jpg, so both lines end as b.jpg, one line changes, and
    // the first copy stays.
    commands.convert_click();

    EXPECT_EQ(once, "\"b.jpg\" Holiday\r\n\"a.jpg\" At the lake\r\n");
    EXPECT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" Holiday\r\n\"b.jpg\" At the lake\r\n");
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "a.jpg Holiday\r\nc.jpg At the lake\r\n");
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{convert_done("2"), convert_done("1")}));
}

TEST_F(ConvertTest, UndoAnsweredYesRestoresTheDescriptions)
{
    dir.write("photos/b.jpg", "was a");
    dir.write("photos/a.jpg", "was c");
    dir.write("photos/descript.ion", "a.jpg Holiday\nc.jpg At the lake\r\nd.jpg Other\r\n");

    commands.convert_click();
    ASSERT_EQ(dir.read("photos/descript.ion"), "\"b.jpg\" Holiday\r\n\"a.jpg\" At the lake\r\nd.jpg Other\r\n");
    dir.enter("elsewhere");
    // Yes to kQuestion makes the undo restore from the copy, so even the first line's lone LF
    // comes back.
    boxes.answers = {Answer::Yes};
    commands.undo_click();

    EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg Holiday\nc.jpg At the lake\r\nd.jpg Other\r\n");
    EXPECT_EQ(dir.read("photos/a.jpg"), "was a");
    EXPECT_EQ(dir.read("photos/c.jpg"), "was c");
    EXPECT_FALSE(dir.exists("photos/b.jpg"));
    EXPECT_EQ(shown_texts(),
              (std::vector<std::string>{convert_done("2"), "Do you wish to undo the ACDC-filedescriptions, too ?",
                                        undo_done("2 files renamed back")}));
    // A finished undo removes both the undo file and the copy.
    EXPECT_FALSE(undo_file_exists());
    EXPECT_FALSE(acdc_file_exists());
}

TEST_F(ConvertTest, SaveThatFailsSaysSo)
{
    commands.description_lines = {"\"b.jpg\" Holiday\r\n", "d.jpg Other\n"};

    dir.make_dir("photos/descript.ion");
    // A directory at descript.ion makes the save fail, and the directory is left empty.
    EXPECT_EQ(commands.save_descriptions(2), Outcome::Failed);
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot open the description file for output!\n" + photos +
                                                      "/descript.ion: it is a directory, not a regular file"});
    EXPECT_TRUE(dir.names("photos/descript.ion").empty());

    // The error below names elsewhere's file, so save_descriptions writes where the window stands.
    dir.enter("elsewhere");
    dir.write("elsewhere/descript.ion", "a.jpg old\r\n");
    commands.description_lines = {std::string(200000, 'x')};
    boxes.shown.clear();
    {
        // 200000 bytes cannot fit under the 1000-byte limit held in this block.
        const FileSizeLimit full(1000);
        EXPECT_EQ(commands.save_descriptions(1), Outcome::Failed);
    }
    EXPECT_EQ(shown_texts(), std::vector<std::string>{"Cannot write the description file !\n" + elsewhere +
                                                      "/descript.ion: the file would grow beyond the size allowed"});
    EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg old\r\n");
    // The old file stays whole and no new file is left beside it.
    EXPECT_EQ(dir.names("elsewhere"), std::vector<std::string>{"descript.ion"});
}

TEST_F(ConvertTest, EveryByteOutsideRenamedLinesStaysAndTheUndoGivesTheFileBack)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string long_x(10000, 'x');
    const std::string long_y(10000, 'y');
    const std::string long_z(10000, 'z');
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // A CR not followed by LF ends no line, so "d.jpg two" stays part of the renamed a.jpg line. A
    // byte-order mark stays in front and does not stop the first name from matching.
    const std::vector<Case> cases = {
        {"0x1A in an unchanged line", "a.jpg one\r\nd.jpg x\x1Ay\r\nc.jpg two\r\n",
         "\"b.jpg\" one\r\nd.jpg x\x1Ay\r\n\"a.jpg\" two\r\n"},
        {"0x1A in a renamed line", "c.jpg x\x1A" "after\r\nd.jpg y\r\n", "\"a.jpg\" x\x1A" "after\r\nd.jpg y\r\n"},
        {"lone CR inside a renamed line", "a.jpg one\rd.jpg two\r\nc.jpg three\r\n",
         "\"b.jpg\" one\rd.jpg two\r\n\"a.jpg\" three\r\n"},
        {"lone CR inside an unchanged line", "d.jpg x\ry\r\nc.jpg z\n", "d.jpg x\ry\r\n\"a.jpg\" z\r\n"},
        {"UTF-8 byte-order mark, first line renamed", bom + "a.jpg one\r\nc.jpg two\r\n",
         bom + "\"b.jpg\" one\r\n\"a.jpg\" two\r\n"},
        {"UTF-8 byte-order mark, first name quoted", bom + "\"c.jpg\" quoted\n", bom + "\"a.jpg\" quoted\r\n"},
        {"UTF-8 byte-order mark, first line unchanged", bom + "d.jpg one\nc.jpg two",
         bom + "d.jpg one\n\"a.jpg\" two\r\n"},
        {"mixed line ends", "a.jpg one\nd.jpg two\r\nd.jpg three\nc.jpg four\r\ne.jpg five\n",
         "\"b.jpg\" one\r\nd.jpg two\r\nd.jpg three\n\"a.jpg\" four\r\ne.jpg five\n"},
        {"unchanged last line without line end", "c.jpg x\nd.jpg tail", "\"a.jpg\" x\r\nd.jpg tail"},
        {"10 000-character lines", "a.jpg " + long_x + "\nd.jpg " + long_y + "\r\n" + long_z,
         "\"b.jpg\" " + long_x + "\r\nd.jpg " + long_y + "\r\n" + long_z},
        {"blank and empty lines", "\n\r\n   \na.jpg x\n\n", "\n\r\n   \n\"b.jpg\" x\r\n\n"},
        {"no line of a renamed file", "d.jpg x\ne.jpg y\r", "d.jpg x\ne.jpg y\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        // Repeated each round because the previous round's undo renamed the files back and removed
        // the undo file.
        prepare_undo();
        dir.enter("photos");
        dir.write("photos/descript.ion", c.before);

        commands.convert_click();

        EXPECT_EQ(dir.read("photos/descript.ion"), c.after);
        // The copy holds the exact bytes read, whatever their line ends.
        EXPECT_EQ(read_file(files.acdc_undo_file_path), c.before);
        EXPECT_EQ(shown_first_lines(), std::vector<std::string>{kDone});

        boxes.shown.clear();
        dir.enter("elsewhere");
        boxes.answers = {Answer::Yes};
        // Undoing from elsewhere must still give photos' file back byte for byte.
        commands.undo_click();

        EXPECT_EQ(dir.read("photos/descript.ion"), c.before);
        EXPECT_EQ(shown_texts(), (std::vector<std::string>{kQuestion, undo_done("2 files renamed back")}));
        // The renames are reversed and no working file is left in photos.
        EXPECT_EQ(dir.names("photos"), (std::vector<std::string>{"a.jpg", "c.jpg", "descript.ion"}));
    }
}

TEST_F(ConvertTest, UnchangeableEncodingIsRefusedBeforeAnythingChanges)
{
    const std::string text = "a.jpg Holiday\r\nc.jpg At the lake\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::string encoding;
    };
    const std::vector<Case> cases = {
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + utf16(text, true),
         "UTF-16 (little-endian) text, by its byte-order mark"},
        {"UTF-16 big-endian with its mark", "\xFE\xFF" + utf16(text, false),
         "UTF-16 (big-endian) text, by its byte-order mark"},
        {"UTF-16 little-endian without a mark", utf16(text, true),
         "UTF-16 (little-endian) text, by the NUL bytes in its first line"},
        {"UTF-32 little-endian with its mark", std::string("\xFF\xFE\0\0a\0\0\0", 8),
         "UTF-32 (little-endian) text, by its byte-order mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal names the file and how its encoding was recognised.
        const std::string refusal = kUnchangeable + "\n" + photos + "/descript.ion: it is " + c.encoding;
        dir.write("photos/descript.ion", c.bytes);
        dir.write("elsewhere/descript.ion", "a.jpg shown\r\n");

        // Where the window stands: refused before the copy is taken.
        boxes.shown.clear();
        std::remove(files.acdc_undo_file_path.c_str());
        dir.enter("photos");
        commands.convert_click();
        EXPECT_EQ(shown_texts(), (std::vector<std::string>{refusal, kDone}));
        EXPECT_EQ(dir.read("photos/descript.ion"), c.bytes);
        EXPECT_FALSE(acdc_file_exists());
        // The undo file is left as it was.
        EXPECT_EQ(read_file(files.undo_file_path), undo_bytes);

        // Only where the rename process ran: refused before the file is changed.
        boxes.shown.clear();
        dir.enter("elsewhere");
        commands.convert_click();
        EXPECT_EQ(shown_texts(), (std::vector<std::string>{refusal, kDone}));
        EXPECT_EQ(dir.read("photos/descript.ion"), c.bytes);
        // Photos holds only descript.ion: no new file was made beside it.
        EXPECT_EQ(dir.names("photos"), std::vector<std::string>{"descript.ion"});
        EXPECT_EQ(controls.directory(), photos);
        expect_tables_released();
    }
}

TEST_F(ConvertTest, ReadErrorStopsWithItsBoxAndChangesNothing)
{
    // The description file is a link to this process's memory, which fails with EIO when
    // read at offset 0: a real read error, never to be taken for the end of the file.
    ASSERT_EQ(symlink("/proc/self/mem", (photos + "/descript.ion").c_str()), 0);
    dir.write("elsewhere/descript.ion", "a.jpg shown\r\n");
    // The one read, of the file to be converted (and copied), wherever the window stands.
    const std::string text = "Cannot open the description file !\n" + photos + "/descript.ion: input/output error";
    struct Case {
        const char* what;
        const char* window_in;
        bool earlier_copy;
    };
    const std::vector<Case> cases = {
        {"before the first copy", "photos", false},
        {"after an earlier copy", "elsewhere", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        std::remove(files.acdc_undo_file_path.c_str());
        if (c.earlier_copy)
            write_file(files.acdc_undo_file_path, "earlier copy\r\n");
        dir.enter(c.window_in);

        commands.convert_click();

        EXPECT_EQ(shown_texts(), (std::vector<std::string>{text, kDone}));
        // The failed read makes no copy, and an earlier copy stays as it was.
        EXPECT_EQ(acdc_file_exists(), c.earlier_copy);
        if (c.earlier_copy) {
            EXPECT_EQ(read_file(files.acdc_undo_file_path), "earlier copy\r\n");
        }
        // The link itself is left in place.
        EXPECT_EQ(link_text("photos/descript.ion"), "/proc/self/mem");
        EXPECT_EQ(dir.names("photos"), std::vector<std::string>{"descript.ion"});
        EXPECT_EQ(dir.read("elsewhere/descript.ion"), "a.jpg shown\r\n");
        expect_tables_released();
    }
}

TEST_F(ConvertTest, SaveThatFailsLeavesTheDescriptionFileWhole)
{
    // Every line names a.jpg, renamed to a long name: the copy is small, the new file large.
    const std::string long_name(200, 'l');
    write_file(files.undo_file_path, crlf_lines({photos, "a.jpg", long_name}));
    std::string before;
    // Each of the 10 lines "a.jpg line i" plus LF is 13 bytes, 130 in all, under the 1000-byte
    // limit, so the copy succeeds; rewritten with the quoted 200-character name and CR LF each is
    // 211 bytes, 2110 in all, so only the new file exceeds it.
    for (int i = 0; i < 10; ++i)
        before += "a.jpg line " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        bool full_disk;
        std::string text;
        std::vector<std::string> names_after;
    };
    const std::vector<Case> cases = {
        {"disk full while writing", true,
         "Cannot write the description file !\n" + photos + "/descript.ion: the file would grow beyond the size allowed",
         {"descript.ion"}},
        {"a directory where the new file must be made", false,
         "Cannot open the description file for output!\n" + photos + "/descript.ion: the new file " + photos +
             "/.descript.ion.nimbrel-new cannot be made: something else stands in its place",
         {".descript.ion.nimbrel-new", "descript.ion"}},
    };
    dir.enter("photos");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        dir.write("photos/descript.ion", before);
        if (c.full_disk) {
            const FileSizeLimit full(1000);
            EXPECT_EQ(commands.convert_descriptions(), Outcome::Failed);
        } else {
            dir.make_dir("photos/.descript.ion.nimbrel-new");
            EXPECT_EQ(commands.convert_descriptions(), Outcome::Failed);
        }
        EXPECT_EQ(shown_texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(dir.read("photos/descript.ion"), before);
        // The copy taken before the failed write stays.
        EXPECT_EQ(read_file(files.acdc_undo_file_path), before);
        // After a failed write no new file stays in photos; a directory the test put at that name
        // is left.
        EXPECT_EQ(dir.names("photos"), c.names_after);
        expect_tables_released();
    }
}

TEST_F(ConvertTest, DescriptionFileBehindALinkIsChangedWhereItLies)
{
    dir.make_dir("shared");
    dir.write("shared/descript.ion", "a.jpg Holiday\nd.jpg Other");
    // The target gets a mode, owner and group of its own, and photos/descript.ion is a relative
    // link to it.
    ASSERT_EQ(chmod((dir / "shared/descript.ion").c_str(), 0604), 0);
    ASSERT_EQ(chown((dir / "shared/descript.ion").c_str(), 4321, 8765), 0);
    ASSERT_EQ(symlink("../shared/descript.ion", (photos + "/descript.ion").c_str()), 0);
    prepare_undo();
    dir.enter("photos");
    // The link keeps its target text, the target keeps mode 0604, owner 4321 and group 8765, and
    // no other file appears in shared.
    const auto expect_kept = [&] {
        EXPECT_EQ(link_text("photos/descript.ion"), "../shared/descript.ion");
        struct stat st {};
        ASSERT_EQ(stat((dir / "shared/descript.ion").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
        EXPECT_EQ(dir.names("shared"), std::vector<std::string>{"descript.ion"});
    };

    commands.convert_click();

    // Only the matching first line changes, gaining CR LF; the last line still has no line end.
    EXPECT_EQ(dir.read("shared/descript.ion"), "\"b.jpg\" Holiday\r\nd.jpg Other");
    EXPECT_EQ(read_file(files.acdc_undo_file_path), "a.jpg Holiday\nd.jpg Other");
    expect_kept();

    boxes.answers = {Answer::Yes};
    commands.undo_click();

    // The undo also writes the copy back through the link.
    EXPECT_EQ(dir.read("shared/descript.ion"), "a.jpg Holiday\nd.jpg Other");
    expect_kept();
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{convert_done("1"), kQuestion, undo_done("2 files renamed back")}));
}

TEST_F(ConvertTest, CopyIsNeverWrittenThroughALink)
{
    dir.write("elsewhere/target.txt", "not to be touched\r\n");
    // The copy's path is a link to a file in elsewhere.
    ASSERT_EQ(symlink((elsewhere + "/target.txt").c_str(), files.acdc_undo_file_path.c_str()), 0);
    dir.write("photos/descript.ion", "a.jpg Holiday\r\n");
    dir.enter("photos");

    commands.convert_click();

    // The copy is refused, so conversion stops with descript.ion unchanged and the link's target
    // untouched.
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{"Cannot open the destination-file !\n" +
                                                           files.acdc_undo_file_path +
                                                           ": it is a symbolic link, not a regular file",
                                                       kDone}));
    EXPECT_EQ(dir.read("elsewhere/target.txt"), "not to be touched\r\n");
    EXPECT_EQ(dir.read("photos/descript.ion"), "a.jpg Holiday\r\n");
}

TEST_F(ConvertTest, RestoreThatFailsLeavesTheDescriptionFileWhole)
{
    const std::string converted = "\"b.jpg\" converted\r\n";
    // Larger than the disk allowed below, so that only writing it back can fail.
    const std::string copy = "a.jpg original\r\n" + std::string(5000, 'c') + "\r\n";
    // A copy that cannot be read: this process's memory fails with EIO at offset 0.
    WorkingFiles unreadable_copy = files;
    unreadable_copy.acdc_undo_file_path = "/proc/self/mem";
    UndoCommands with_unreadable_copy(controls, boxes, unreadable_copy);
    struct Case {
        const char* what;
        // Cases hold references; both command objects outlive the loop.
        UndoCommands& undo;
        std::string text;
        std::vector<std::string> names_after;
    };
    const std::vector<Case> cases = {
        {"the copy cannot be read", with_unreadable_copy,
         "Cannot open the source-file !\n/proc/self/mem: input/output error", {"a.jpg", "c.jpg", "descript.ion"}},
        {"disk full while writing", commands,
         "Cannot write the destination-file !\n" + photos + "/descript.ion: the file would grow beyond the size allowed",
         {"a.jpg", "c.jpg", "descript.ion"}},
        {"a directory where the new file must be made", commands,
         "Cannot open the destination-file !\n" + photos + "/descript.ion: the new file " + photos +
             "/.descript.ion.nimbrel-new cannot be made: something else stands in its place",
         {".descript.ion.nimbrel-new", "a.jpg", "c.jpg", "descript.ion"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.shown.clear();
        prepare_undo();
        dir.write("photos/descript.ion", converted);
        write_file(files.acdc_undo_file_path, copy);
        boxes.answers = {Answer::Yes};
        // The case is recognised by its expected results: the new file's name listed first marks
        // the directory case, "would grow" the disk-full case.
        if (c.names_after.front() == ".descript.ion.nimbrel-new")
            dir.make_dir("photos/.descript.ion.nimbrel-new");
        if (c.text.find("would grow") != std::string::npos) {
            const FileSizeLimit full(1000);
            c.undo.undo_click();
        } else {
            c.undo.undo_click();
        }

        // The renames are still undone after the copy fails to go back: the question, the error,
        // then the done box.
        EXPECT_EQ(shown_texts(), (std::vector<std::string>{kQuestion, c.text, undo_done("2 files renamed back")}));
        // descript.ion keeps its converted text in every case.
        EXPECT_EQ(dir.read("photos/descript.ion"), converted);
        EXPECT_EQ(dir.names("photos"), c.names_after);
        // The copy that could not be put back is the only good one left: it stays.
        if (&c.undo == &commands) {
            ASSERT_TRUE(acdc_file_exists());
            EXPECT_EQ(read_file(files.acdc_undo_file_path), copy);
        }
    }
}

} // namespace
} // namespace nimbrel::test
