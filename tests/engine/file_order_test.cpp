// The orders of the Template page's files: the natural comparison of names, and the
// sequences of each order with files that lack a value.
#include "engine/file_order.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

TEST(NaturalOrder, DigitRunsCompareAsNumbersWhateverTheirLengthThenAsBytes)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"IMG_2.jpg", "IMG_10.jpg"},
        {"file-9", "file-10"},
        {"a1b", "a1c"},
        {"a", "a1"},
        {"a9", "aa"},          // a digit is a byte like another where letters meet it
        {"a01", "a1"},         // equal as numbers: by their bytes
        {"0", "00"},
        {"a2b9x", "a2b10"},    // the first run that differs decides, whatever follows it
        {"v1.9", "v1.10"},
        // Runs longer than any machine number are still compared as numbers.
        {"x99999999999999999999999", "x100000000000000000000000"},
        {"x000000000000000000000000007", "x8"},
        {"Z", "a"},            // bytes: upper case first
        {"z", "\xc3\xa9"},     // bytes unsigned: é after z
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " < " + c.after);
        EXPECT_LT(compare_natural(c.before, c.after), 0);
        EXPECT_GT(compare_natural(c.after, c.before), 0);
        EXPECT_EQ(compare_natural(c.before, c.before), 0);
    }
}

TEST(FileOrderSequence, ValuesThenNamesBreakTiesAndFilesWithoutAValueComeLastAlsoReversed)
{
    const std::vector<std::string> names = {"d", "b", "none2", "a", "c", "none1"};
    const std::vector<FileOrderValue> values = {{true, 5}, {true, 7}, {}, {true, 7}, {true, 1}, {}};
    const auto in_order = [&](FileOrder order) {
        std::vector<std::string> ordered;
        for (const std::size_t i : file_sequence(order, names, values))
            ordered.push_back(names[i]);
        return ordered;
    };
    EXPECT_EQ(in_order({FileOrderKey::Taken, false}), (std::vector<std::string>{"c", "d", "a", "b", "none1", "none2"}));
    EXPECT_EQ(in_order({FileOrderKey::Size, true}), (std::vector<std::string>{"b", "a", "d", "c", "none1", "none2"}));
    // Name orders read no value: every file has its place.
    EXPECT_EQ(in_order({FileOrderKey::Name, true}), (std::vector<std::string>{"none2", "none1", "d", "c", "b", "a"}));
}

TEST(FileOrderWords, EachOrderHasAWordAnItemAndACaptionThatReadBack)
{
    for (int item = 0; item < kFileOrderItems; ++item) {
        const FileOrder order = file_order_of_item(item);
        EXPECT_EQ(file_order_item(order), item);
        EXPECT_EQ(read_file_order(file_order_word(order)), order);
        EXPECT_FALSE(file_order_caption(order).empty());
    }
    for (const char* refused : {"", "-", "--name", "Name", "date", "name ", "+name"})
        EXPECT_FALSE(read_file_order(refused)) << refused;
}

} // namespace
} // namespace nimbrel
