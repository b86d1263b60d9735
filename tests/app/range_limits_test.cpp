// The limits the number fields keep, as a pure rule.
#include "app/range_limits.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

// One case: the text typed, the field's lower and upper limit, and the text the field keeps.
struct LimitCase {
    const char* text;
    int lower;
    int upper;
    const char* kept;
};

TEST(RangeLimits, BelowBecomesLowerAboveBecomesUpperWithinStaysAsTyped)
{
    // Within the limits the text stays as typed, so "05" and "+7" keep their zero and sign;
    // outside it becomes the limit itself, even "-0", which is 0 and so below 1.
    const std::vector<LimitCase> cases = {
        {"0", 1, 254, "1"},        {"300", 1, 254, "254"},     {"254", 1, 254, "254"},
        {"255", 1, 254, "254"},    {"1", 1, 254, "1"},         {"05", 1, 6, "05"},
        {"007", 1, 6, "6"},        {"9", 1, 6, "6"},           {"-5", 0, 254, "0"},
        {"-0", 1, 254, "1"},       {"+7", 0, 254, "+7"},       {"0", 1, 32767, "1"},
        {"40000", 1, 32767, "32767"}, {"1000", 1, 32767, "1000"}, {"-2147483648", 0, 254, "0"},
        {"2147483647", 1, 32767, "32767"},
    };
    for (const LimitCase& c : cases)
        EXPECT_EQ(text_within_limits(c.text, c.lower, c.upper), c.kept)
            << c.text << " in " << c.lower << ".." << c.upper;
}

TEST(RangeLimits, TextThatIsNoWholeNumberRaisesTheConversionErrorNamingIt)
{
    // Empty, sign-only, spaced and fractional texts fail, and "2147483648" and "-2147483649" are
    // each one beyond the range of int.
    for (const char* text : {"", "-", "+", "abc", "1a", " 5", "5 ", "1.5", "2147483648", "-2147483649"}) {
        try {
            text_within_limits(text, 0, 254);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

} // namespace
} // namespace nimbrel
