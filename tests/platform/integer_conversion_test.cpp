/*
 * Tests of to_int, ErrorDisplay and the UTF-8 helpers. to_int accepts only an optional sign
 * followed by decimal digits within int range, leading zeros included. Anything else throws
 * ConversionError, whose message quotes the text. ErrorDisplay::guard runs a callable, turns such
 * an error into one message box and returns whether the callable finished. utf8_length counts each
 * byte that does not fit a well-formed sequence as one character.
 */
#include "platform/convert.h"
#include "platform/error_display.h"
#include "platform/errors.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

using namespace nimbrel;

TEST(IntegerConversion, AcceptsSignedDecimalNumbersWithinInt)
{
    const std::pair<const char*, int> cases[] = {
        {"0", 0}, {"05", 5}, {"007", 7}, {"-5", -5}, {"+12", 12}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"00000000000000000001", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(to_int(text), value) << text;
}

TEST(IntegerConversion, RejectsEverythingElseNamingTheText)
{
    // Surrounding spaces, a hex prefix, a doubled sign, and values one past either end of int are
    // all rejected.
    for (const char* text : {"", "-", "+", " 1", "1 ", "abc", "1a", "1.5", "2147483648", "-2147483649",
                             "99999999999999999999", "0x10", "--1"}) {
        try {
            to_int(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(ErrorDisplay, ShowsAPlatformErrorAndLetsTheCallerGoOn)
{
    ScriptedMessageBoxes boxes;
    ErrorDisplay display(boxes);
    bool after = false;
    // guard catches the throw, shows it and returns false, and a later guard still runs its
    // callable.
    EXPECT_FALSE(display.guard([] { to_int("abc"); }));
    EXPECT_TRUE(display.guard([&] { after = true; }));
    EXPECT_TRUE(after);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, kErrorDisplayTitle);
    EXPECT_EQ(boxes.shown[0].text, "'abc' is not a valid integer value");
    EXPECT_EQ(boxes.shown[0].buttons, Buttons::Ok);
}

TEST(Utf8, CountsCodePointsAndTreatsStrayBytesAsCharacters)
{
    struct Case {
        std::string text;
        std::size_t chars;
    };
    // Malformed input is counted byte by byte: the overlong form counts 2 and the surrogate counts
    // 3.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\x84rger", 5},               // Ärger
        {"\xE2\x82\xAC", 1},               // €
        {"\xF0\x9F\x98\x80x", 2},          // emoji and x
        {"\xC3", 1},                       // cut sequence
        {"\xC3" "a", 2},                   // lead byte without continuation
        {"\x80\x80", 2},                   // lone continuation bytes
        {"\xC0\xAF", 2},                   // overlong form
        {"\xED\xA0\x80", 3},               // surrogate
        {"\xE2\x82", 2},                   // truncated three-byte sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_length(c.text), c.chars) << c.text;

    const std::string name = "\xC3\x84rger.txt";
    EXPECT_EQ(utf8_offset(name, 0), 0u);
    // Ä takes two bytes, so character 1 starts at byte 2; an index past the end gives the string's
    // size.
    EXPECT_EQ(utf8_offset(name, 1), 2u);
    EXPECT_EQ(utf8_offset(name, 2), 3u);
    EXPECT_EQ(utf8_offset(name, 100), name.size());
    EXPECT_EQ(utf8_char_size(name, 0), 2u);
}
