// The file list's order and rows against the straightforward way: strcasecmp over a
// vector of strings, one text per name; its masks on a kept listing against a fresh
// reading of the directory.
#include "test_dir.h"

#include "gui/file_list.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <random>
#include <string>
#include <strings.h>
#include <vector>

namespace nimbrel::test {
namespace {

std::vector<std::string> strcasecmp_sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = strcasecmp(a.c_str(), b.c_str());
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

std::vector<std::string> random_names()
{
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> byte(0x20, 0xFF);
    std::uniform_int_distribution<int> letter(0, 51);
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        if (name[0] != '.' && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    while (names.size() < 600) {
        std::string name;
        for (int k = length(random); k > 0; --k) {
            // Letters often, so that folding decides many comparisons.
            const int pick = byte(random);
            const int l = letter(random);
            const char c = pick < 0x80 ? static_cast<char>(l < 26 ? 'a' + l : 'A' + l - 26) : static_cast<char>(pick);
            name += c == '/' ? 'q' : c;
        }
        add(name);
        // Its beginning, and the name in other letter case: a beginning comes first, and
        // names equal but for case go by their bytes.
        add(name.substr(0, 2));
        std::string swapped = name;
        for (char& c : swapped)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 0x20);
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 0x20);
        add(swapped);
        // Past a common beginning longer than what a first look at two names covers.
        add("Holiday in Rome " + name);
        add("HOLIDAY IN ROME " + swapped);
    }
    return names;
}

TEST(FileListOrder, AgreesWithStrcasecmpOnRandomNames)
{
    TestDir dir;
    const std::vector<std::string> names = random_names();
    for (const std::string& name : names)
        dir.write(name, "");

    const NameList listed = matching_files("*", dir.path());
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < listed.size(); ++i)
        shown.emplace_back(listed[i]);
    EXPECT_EQ(shown, strcasecmp_sorted(names));
}

TEST(FileListOrder, RowsHoldTheNamesAsText)
{
    TestDir dir;
    const std::vector<std::string> names = {"b.TXT", "a.txt", "\xc3\x84rger.txt", "README", "A.txt"};
    for (const std::string& name : names)
        dir.write(name, "");
    dir.enter();

    FileList list;
    list.reread();
    QStringList expected;
    for (const std::string& name : strcasecmp_sorted(names))
        expected.append(QFile::decodeName(QByteArray::fromStdString(name)));
    EXPECT_EQ(list.names(), expected);

    QAbstractItemModel* model = list.model();
    ASSERT_EQ(model->rowCount(), expected.size());
    for (int row = 0; row < model->rowCount(); ++row) {
        EXPECT_EQ(model->data(model->index(row, 0), Qt::DisplayRole).toString(), expected[row]);
        EXPECT_EQ(model->data(model->index(row, 0), Qt::EditRole).toString(), expected[row]);
        EXPECT_FALSE(model->data(model->index(row, 0), Qt::DecorationRole).isValid());
    }
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);
}

QStringList texts_of(const NameList& names)
{
    QStringList texts;
    for (std::size_t i = 0; i < names.size(); ++i)
        texts.append(QFile::decodeName(QByteArray(names[i].data(), static_cast<qsizetype>(names[i].size()))));
    return texts;
}

// The directory as it was last changed long enough ago for a kept listing to be trusted.
void settle(const std::string& path)
{
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 10;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(FileListMask, FiltersTheKeptListingAsAFreshReadingWould)
{
    TestDir dir;
    const std::vector<std::string> names = random_names();
    for (const std::string& name : names)
        dir.write(name, "");
    dir.make_dir("sub.jpg");  // never a file of the list
    dir.enter();
    settle(dir.path());

    FileList list;
    list.reread();
    std::mt19937 random(7);
    const std::vector<std::string> patterns = {"*.*", "*", "", "a*", "*A*", "?", "??*", "*.t?t", "h*", "*.*.*", "\xc3*"};
    for (int round = 0; round < 40; ++round) {
        const std::string pattern = patterns[random() % patterns.size()] + (random() % 3 == 0 ? "*" : "");
        SCOPED_TRACE(pattern);
        list.set_mask(pattern);
        EXPECT_EQ(list.names(), texts_of(matching_files(pattern, dir.path())));
    }
}

TEST(FileListMask, ShowsAChangeOfTheDirectoryBetweenKeystrokes)
{
    TestDir dir;
    dir.write("a.jpg", "");
    dir.write("b.txt", "");
    dir.enter();
    settle(dir.path());
    FileList list;
    list.use_mask("*.jpg");
    list.reread();
    EXPECT_EQ(list.names(), QStringList({"a.jpg"}));

    // Another program adds and removes files while the user types.
    dir.write("c.jpg", "");
    unlink((dir / "a.jpg").c_str());
    list.set_mask("*.jp");
    EXPECT_EQ(list.names(), QStringList());
    list.set_mask("*.jpg");
    EXPECT_EQ(list.names(), QStringList({"c.jpg"}));

    // A change in the same tick of a coarse clock as the reading: the directory keeps its
    // modification time (whole seconds, as FAT keeps them), yet the next mask reads again.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct timespec whole_second[2] = {{0, UTIME_OMIT}, {now.tv_sec, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), whole_second, 0), 0);
    list.reread();
    dir.write("d.jpg", "");
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), whole_second, 0), 0);
    list.set_mask("*.jpg");
    EXPECT_EQ(list.names(), QStringList({"c.jpg", "d.jpg"}));
}

// With fine time stamps the kept listing is trusted once the directory's last change lies a
// clock tick before the reading; a change within that tick may keep the same time stamp, so
// then the next mask reads again.
TEST(FileListMask, TrustsTheKeptListingOnlyWhenItWasReadATickAfterTheLastChange)
{
    struct Case {
        const char* what;
        long long changed_ns_before_reading;
        bool read_again;
    };
    for (const Case& c : {Case{"changed 5 ms before the reading", 5000000LL, true},
                          Case{"changed 10 s before the reading", 10000000000LL, false}}) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        dir.write("a.jpg", "");
        dir.enter();
        const auto clock_ns = [] {
            struct timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            return now.tv_sec * 1000000000LL + now.tv_nsec;
        };
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
        FileList list;
        list.use_mask("*.jpg");
        // A loaded machine may take longer than the few milliseconds the first case means
        // between the stamp and the reading: such a try is no case of it, and is made again.
        for (int tries = 0; tries < 50; ++tries) {
            const long long changed = clock_ns() - c.changed_ns_before_reading;
            times[1] = {changed / 1000000000LL, changed % 1000000000LL | 1};
            ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
            list.reread();
            if (!c.read_again || clock_ns() - changed < 15000000LL)
                break;
        }

        // Another file, and the directory's time stamp as it was: a change the clock missed.
        dir.write("b.jpg", "");
        ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
        list.set_mask("*.jp");
        list.set_mask("*.jpg");
        EXPECT_EQ(list.names(), c.read_again ? QStringList({"a.jpg", "b.jpg"}) : QStringList({"a.jpg"}));
    }
}

} // namespace
} // namespace nimbrel::test
