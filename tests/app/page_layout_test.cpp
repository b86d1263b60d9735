// How the window shows the pages: every field of a page has its place and tab stop, the tab
// order of a page has no gap or double, labels name fields of their own page, and the page
// control holds the pages in the order of the table of operations.
#include "app/main_window.h"
#include "app/page_layout.h"
#include "engine/operations.h"

#include "window_fixture.h"

#include <QTabWidget>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nimbrel {
namespace {

TEST(PageLayout, EveryFieldOfAPageStandsOnItAndEachPageHasOneTabOrder)
{
    ASSERT_EQ(page_layouts().size(), operations().size());
    std::set<std::string_view> names;
    for (const OperationDefinition& operation : operations()) {
        SCOPED_TRACE(std::string(operation.caption));
        const PageLayout& layout = page_layout(operation.operation);
        EXPECT_EQ(layout.operation, operation.operation);
        // Every field of the page's operation has its layout there, and no other.
        std::set<std::string_view> laid_out;
        for (const FieldLayout& field : layout.fields) {
            EXPECT_TRUE(laid_out.insert(field.field).second) << field.field;
            EXPECT_EQ(nimbrel::field(field.field).page, operation.operation) << field.field;
            EXPECT_GT(field.place.width, 0) << field.field;
            EXPECT_EQ(nimbrel::field(field.field).spin.name.empty(), field.spin_tab < 0) << field.field;
        }
        for (const FieldDefinition& definition : fields())
            if (definition.page == operation.operation) {
                EXPECT_TRUE(laid_out.count(definition.name)) << definition.name;
            }
        // Tab positions 0, 1, 2 ... without a gap or a double, the Go button among them.
        std::set<int> tabs{layout.go_tab};
        int stops = 1;
        for (const FieldLayout& field : layout.fields) {
            tabs.insert(field.tab);
            ++stops;
            if (field.spin_tab >= 0) {
                tabs.insert(field.spin_tab);
                ++stops;
            }
        }
        EXPECT_EQ(static_cast<int>(tabs.size()), stops);
        EXPECT_EQ(*tabs.begin(), 0);
        EXPECT_EQ(*tabs.rbegin(), stops - 1);
        // Every label's name is unique in the window and names a field of its own page.
        for (const LabelLayout& label : layout.labels) {
            EXPECT_TRUE(names.insert(label.name).second) << label.name;
            if (!label.names.empty()) {
                EXPECT_EQ(field(label.names).page, operation.operation) << label.name;
            }
        }
        for (const LabelLayout& line : layout.notice) {
            EXPECT_TRUE(names.insert(line.name).second) << line.name;
            EXPECT_FALSE(line.caption.empty());
        }
        EXPECT_GT(layout.go_place.width, 0);
    }
    EXPECT_THROW(field_layout("no_such_field"), std::logic_error);
}

class PageControlTest : public test::WindowTest {};

TEST_F(PageControlTest, HoldsThePagesInTheOrderOfTheTable)
{
    MainWindow& w = start();
    const std::vector<OperationDefinition>& table = operations();
    ASSERT_EQ(w.pages()->count(), static_cast<int>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const int index = static_cast<int>(i);
        EXPECT_EQ(w.pages()->widget(index)->objectName().toStdString(), table[i].page_name);
        EXPECT_EQ(w.pages()->tabText(index).toStdString(), table[i].caption);
        w.pages()->setCurrentIndex(index);
        EXPECT_EQ(w.operation_in_front(), table[i].operation);
    }
}

} // namespace
} // namespace nimbrel
