// The manual page's list of operations, made from the table of operations: the same bytes
// as the usage, in the places its template names.
#include "automation/command_line.h"
#include "automation/manual_page.h"

#include "test_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel {
namespace {

// Each placeholder is replaced by text built from the operation table: the usage lines without
// their heading, the letters as troff .BR/.B lines with "or" before the last one, and the page
// names. The ".PP" lines around each placeholder must come back unchanged, and text without a
// placeholder is copied as it is.
TEST(ManualPage, EachPlaceGetsTheOperationsOfTheTable)
{
    struct Case {
        const char* place;
        const char* filled;
    };
    const Case cases[] = {
        {"@OPERATION_USAGE@",
         "nimbrel d,DIRECTORY,SEARCHPATTERN,START WITH CHARACTER,COUNT l|r,HOW MUCH TO REMOVE,TO l|r\n"
         "nimbrel a,DIRECTORY,SEARCHPATTERN,CHARACTERS TO ADD,POSTION,l|r\n"
         "nimbrel n,DIRECTORY,SEARCHPATTERN,DIGITS,ADD AFTER CHAR,COUNT l|r,REMOVE OLD y|n,NUMBER TO START WITH\n"
         "nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH\n"
         "nimbrel t,DIRECTORY,SEARCHPATTERN,TEMPLATE"},
        {"@OPERATION_LETTERS@", ".BR d ,\n.BR a ,\n.BR n ,\n.B e\nor\n.BR t ,"},
        {"@OPERATION_PAGES@", ".B d\nis Delete Characters,\n.B a\nAdd Characters,\n.B n\nNumber,\n.B e\nExchange "
                              "Characters and\n.B t\nTemplate"},
        {"no place here\n", "no place here\n"},
    };
    for (const Case& c : cases) {
        // Labels each failure with the placeholder being filled.
        SCOPED_TRACE(c.place);
        EXPECT_EQ(fill_manual_page(std::string(".PP\n") + c.place + "\n.PP"),
                  std::string(".PP\n") + c.filled + "\n.PP");
    }
    // A place that stands twice is filled twice.
    EXPECT_EQ(fill_manual_page("@OPERATION_LETTERS@ @OPERATION_LETTERS@"),
              fill_manual_page("@OPERATION_LETTERS@") + " " + fill_manual_page("@OPERATION_LETTERS@"));
}

TEST(ManualPage, TheBuiltPageShowsTheUsageLinesAndNoPlaceIsLeft)
{
    // The manual page the build produced, at a path the build defines.
    const std::string page = test::read_file(NIMBREL_MANUAL_PAGE);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("@OPERATION_"), std::string::npos);
    // Drops the "Usage:" heading line and expects the rest inside a troff .EX/.EE example block.
    const std::string usage = kUsageText.substr(kUsageText.find('\n') + 1);
    EXPECT_NE(page.find(".EX\n" + usage + "\n.EE\n"), std::string::npos) << page;
}

} // namespace
} // namespace nimbrel
