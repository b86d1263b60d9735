// The temp file: listing the matching names, reading them back, sorting them.
#include "engine_fixture.h"

#include "engine/directory_snapshot.h"
#include "engine/temp_file.h"

#include <algorithm>
#include <random>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

// Each test gets one TempFile tied to the fixture's temp path and message boxes; anything it
// reports lands in boxes.shown, which the tests read to check that success shows no box and each
// failure shows one.
class TempFiles : public EngineFixture {
protected:
    // The temp file as a process of the pattern field makes it.
    bool make_temp_file()
    {
        // Starts a Delete run from the fixture's controls, so the search pattern set in
        // controls.texts decides which names of the current folder's snapshot are written; any
        // outcome but TempWrite::Written gives false.
        return temp.write(start_run(operation_definition(Operation::Delete), controls), DirectorySnapshot(".")) ==
               TempWrite::Written;
    }
    bool sort_temp_file() { return temp.sort(NameOrder::Sorted) == TempWrite::Written; }

    TempFile temp{files.temp_file_path, boxes};
};

// Sorts a copy, so a listing can be compared without relying on the order in which write puts the
// names.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The straightforward exchange sort over unsigned bytes, as the order is defined.
std::vector<std::string> exchange_sorted(std::vector<std::string> names)
{
    // Bytes are compared as unsigned char, so a byte above 0x7F sorts after every ASCII byte;
    // where one name is the beginning of the other, the longer is greater, so "ab" comes before
    // "abc".
    const auto greater = [](const std::string& a, const std::string& b) {
        for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
            const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
            if (x != y)
                return x > y;
        }
        return a.size() > b.size();
    };
    // Each pass i swaps into slot i any later name that is smaller, so slot i ends with the
    // smallest name left; quadratic, but simple enough to serve as the reference the sort under
    // test is held to.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (greater(names[i], names[j]))
                std::swap(names[i], names[j]);
    return names;
}

TEST_F(TempFiles, ListsTheMatchingFilesOneALineAndSortsThemByBytes)
{
    // The dot name here and the directory and FIFO made below are all left out of the three names
    // expected.
    fresh_folder({"b.txt", "A.jpg", "README", ".h.txt"});
    mkdir("old", 0755);
    mkfifo("pipe.txt", 0600);

    ASSERT_TRUE(make_temp_file());
    EXPECT_EQ(temp.count(), 3);
    const auto listed = lines_of_crlf(read_file(files.temp_file_path));
    EXPECT_EQ(sorted(listed), (std::vector<std::string>{"A.jpg", "README", "b.txt"}));

    ASSERT_TRUE(sort_temp_file());
    // Every line ends in CR LF, the last one too; 'A' and 'R' come before 'b' because capitals
    // have lower byte values.
    EXPECT_EQ(read_file(files.temp_file_path), "A.jpg\r\nREADME\r\nb.txt\r\n");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TempFiles, SortOrderIsThatOfTheBytes)
{
    // Each row holds the names made and the order expected: '1' < 'B' < 'Z' < '_' < 'a' by byte
    // value; "img1.jpg" precedes "img10.jpg" because '.' (0x2E) is below '0' (0x30), and
    // "img10.jpg" precedes "img2.jpg" because '1' is below '2', so digits are never read as
    // numbers.
    const std::vector<std::vector<std::string>> rows[] = {
        {{"Zeta.txt", "alpha.txt", "Beta.txt", "_x.txt", "1.txt"}, {"1.txt", "Beta.txt", "Zeta.txt", "_x.txt", "alpha.txt"}},
        {{"img2.jpg", "img10.jpg", "img1.jpg"}, {"img1.jpg", "img10.jpg", "img2.jpg"}},
        {{"ab", "a", "é", "z", "abc"}, {"a", "ab", "abc", "z", "é"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0].front());
        fresh_folder(row[0]);
        ASSERT_TRUE(make_temp_file());
        ASSERT_TRUE(sort_temp_file());
        EXPECT_EQ(read_file(files.temp_file_path), crlf_lines(row[1]));
    }
}

TEST_F(TempFiles, SortAgreesWithTheExchangeSortOnRandomNames)
{
    // A fixed seed makes every run draw the same names, so a failure repeats.
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> length(1, 12);
    // Starting at the space leaves out NUL and the control bytes; a drawn '/' becomes 'q' below,
    // since no name can hold it.
    std::uniform_int_distribution<int> byte(0x20, 0xFF);
    std::vector<std::string> names;
    while (names.size() < 400) {
        std::string name;
        for (int k = length(random); k > 0; --k) {
            const char c = static_cast<char>(byte(random));
            name += c == '/' ? 'q' : c;
        }
        // Names starting with a dot are skipped because the listing leaves them out; the
        // two-character beginning of a kept name cannot start with a dot either.
        if (name[0] == '.')
            continue;
        // its two-character beginning too, so that the rule "a beginning comes first" matters
        for (const std::string& candidate : {name, name.substr(0, 2)})
            if (std::find(names.begin(), names.end(), candidate) == names.end())
                names.push_back(candidate);
    }
    // Duplicates are dropped above because a folder holds each name only once; since one pass can
    // add two names, the list may end at 401, which is why the count below comes from
    // names.size().
    fresh_folder(names);

    ASSERT_TRUE(make_temp_file());
    ASSERT_EQ(temp.count(), static_cast<int>(names.size()));
    const auto listed = lines_of_crlf(read_file(files.temp_file_path));
    ASSERT_EQ(sorted(listed), sorted(names));
    ASSERT_TRUE(sort_temp_file());
    // The reference sorts the listing itself, so this checks only the order; the content was
    // checked just above.
    EXPECT_EQ(lines_of_crlf(read_file(files.temp_file_path)), exchange_sorted(listed));
}

TEST_F(TempFiles, NoMatchGivesAnEmptyFileThatTheFirstReadDeletes)
{
    // An empty pattern matches neither name, just as "*.xyz" does, and both leave an empty file.
    for (const char* pattern : {"*.xyz", ""}) {
        SCOPED_TRACE(std::string("pattern '") + pattern + "'");
        fresh_folder({"a.txt", "README"});
        value_of(controls.texts, control::search_pattern) = pattern;
        ASSERT_TRUE(make_temp_file());
        EXPECT_EQ(temp.count(), 0);
        EXPECT_EQ(read_file(files.temp_file_path), "");

        ASSERT_TRUE(sort_temp_file());
        EXPECT_EQ(read_file(files.temp_file_path), "");

        // Reading needs a rewind first; on an empty file the first read already reports End and
        // deletes the file.
        temp.rewind();
        std::string name = "left over";
        EXPECT_EQ(temp.read(name), TempRead::End);
        EXPECT_FALSE(exists(files.temp_file_path));
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(TempFiles, ReadsEveryNameOnceThenReportsTheEndOnceAndDeletesTheFile)
{
    // 255 bytes, a common limit for one name; the read must give it back whole.
    const std::string long_name(255, 'n');
    fresh_folder({long_name, "a b.txt"});
    ASSERT_TRUE(make_temp_file());
    ASSERT_TRUE(sort_temp_file());

    // Counted after writing and sorting, so the comparison at the end shows that reading through
    // to End leaves no descriptor open.
    const int before = open_descriptors();
    temp.rewind();
    std::string name;
    ASSERT_EQ(temp.read(name), TempRead::Name);
    EXPECT_EQ(name, "a b.txt");
    ASSERT_EQ(temp.read(name), TempRead::Name);
    EXPECT_EQ(name, long_name);
    EXPECT_TRUE(exists(files.temp_file_path));
    // End comes only on the read after the last name, and only then is the file deleted.
    EXPECT_EQ(temp.read(name), TempRead::End);
    EXPECT_FALSE(exists(files.temp_file_path));
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(TempFiles, RewindReadsFromTheFirstNameAgainAndAReadWithoutItGoesOn)
{
    fresh_folder({"b", "a", "c"});
    ASSERT_TRUE(make_temp_file());
    ASSERT_TRUE(sort_temp_file());
    std::string name;
    temp.rewind();
    ASSERT_EQ(temp.read(name), TempRead::Name);
    EXPECT_EQ(name, "a");
    ASSERT_EQ(temp.read(name), TempRead::Name);
    EXPECT_EQ(name, "b");
    temp.rewind();
    ASSERT_EQ(temp.read(name), TempRead::Name);
    EXPECT_EQ(name, "a");
    temp.close();
    EXPECT_TRUE(exists(files.temp_file_path));  // closed, not at its end: kept
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TempFiles, FollowsTheWorkingFilesFormedAfterIt)
{
    WorkingFiles later;  // as the window's, formed when it is first shown
    TempFile file(later.temp_file_path, boxes);
    // The object is reassigned after the TempFile was made from its path field; the test expects
    // the write to go to the new folder's path and not to the fixture's.
    later = WorkingFiles::in_folder(dir.make_dir("later") + "/");
    fresh_folder({"a.txt"});
    ASSERT_EQ(file.write(start_run(operation_definition(Operation::Delete), controls), DirectorySnapshot(".")),
              TempWrite::Written);
    EXPECT_EQ(read_file(later.temp_file_path), "a.txt\r\n");
    EXPECT_FALSE(exists(files.temp_file_path));
}

TEST_F(TempFiles, FileThatCannotBeCreatedIsReported)
{
    fresh_folder({"a.txt"});
    ASSERT_TRUE(make_temp_file());
    ASSERT_EQ(temp.count(), 1);
    // A directory put where the file was makes creating the file fail.
    ASSERT_EQ(unlink(files.temp_file_path.c_str()), 0);
    ASSERT_EQ(mkdir(files.temp_file_path.c_str(), 0700), 0);

    EXPECT_FALSE(make_temp_file());
    EXPECT_EQ(temp.count(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorTitle);
    // The message is a fixed line, then the path and the reason joined by ": ".
    EXPECT_EQ(boxes.shown[0].text, "Cannot create tempfile !\n" + files.temp_file_path + ": it is a directory");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
}

TEST_F(TempFiles, FileThatCannotBeOpenedIsReportedByTheReadAndTheSort)
{
    fresh_folder({"a.txt", "b.txt"});
    ASSERT_TRUE(make_temp_file());
    // With the file gone, the read and the sort each show the same box once, and neither makes the
    // file again.
    ASSERT_EQ(unlink(files.temp_file_path.c_str()), 0);

    temp.rewind();
    std::string name;
    EXPECT_EQ(temp.read(name), TempRead::Failed);
    EXPECT_FALSE(sort_temp_file());
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Cannot open tempfile !", "Cannot open tempfile !"}));
    EXPECT_FALSE(exists(files.temp_file_path));
}

TEST_F(TempFiles, SortOfAFileCutShortFromOutsideKeepsTheNamesItStillHeld)
{
    fresh_folder({"c", "b", "a"});
    ASSERT_TRUE(make_temp_file());
    ASSERT_EQ(temp.count(), 3);
    // Only two of the three names are left; the sort still succeeds and orders just those.
    write_file(files.temp_file_path, "c\r\nb\r\n");

    EXPECT_TRUE(sort_temp_file());
    EXPECT_EQ(read_file(files.temp_file_path), "b\r\nc\r\n");
}

TEST_F(TempFiles, PatternLongerThanItsBufferIsRefused)
{
    fresh_folder({"a.txt"});
    // 259 characters pass and 260 are refused, with one box naming the limit.
    value_of(controls.texts, control::search_pattern) = std::string(259, '*');
    ASSERT_TRUE(make_temp_file());
    EXPECT_EQ(temp.count(), 1);
    EXPECT_TRUE(boxes.shown.empty());

    value_of(controls.texts, control::search_pattern) = std::string(260, '*');
    EXPECT_FALSE(make_temp_file());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorTitle);
    EXPECT_EQ(boxes.shown[0].text, "The filepattern is too long, it may have at most 259 characters !");
}

} // namespace
} // namespace nimbrel::test
