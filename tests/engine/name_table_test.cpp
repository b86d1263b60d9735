// The rename plan's table of names: every name found under the id it was added with,
// however far the table grew past the room it was made with.
#include "engine/name_table.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

TEST(NameTable, FindsEveryNameUnderItsIdAfterGrowing)
{
    for (const std::size_t room : {std::size_t{0}, std::size_t{3}, std::size_t{5000}}) {
        NameTable table(room);
        std::vector<std::string> names;
        for (int i = 0; i < 3000; ++i)
            names.push_back((i % 3 ? "IMG_" : "é") + std::to_string(i) + (i % 2 ? ".JPG" : ""));
        names.push_back("");
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto [id, added] = table.insert(names[i]);
            EXPECT_TRUE(added) << names[i];
            EXPECT_EQ(id, i);
        }
        ASSERT_EQ(table.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(table.find(names[i]), i) << names[i];
            EXPECT_EQ(table.name(static_cast<std::uint32_t>(i)), names[i]);
            const auto [id, added] = table.insert(names[i]);
            EXPECT_FALSE(added);
            EXPECT_EQ(id, i);
        }
        for (const char* absent : {"IMG_1", "img_1.JPG", "IMG_3000.JPG", "é0 ", "x"})
            EXPECT_EQ(table.find(absent), NameTable::kNone) << absent;
        EXPECT_EQ(table.size(), names.size());
    }
}

} // namespace
} // namespace nimbrel::test
