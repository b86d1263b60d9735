#include "platform/wildcard.h"

#include <gtest/gtest.h>

using nimbrel::wildcard_match;

TEST(Wildcard, MatchesLikeTheFilePatternField)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "photo.jpg", true},
        {"*.*", "README", true},           // ".*" at the end also matches without the dot
        {"*.*", "archive.tar.gz", true},
        {"*.jpg", "a.JPG", true},          // letters regardless of case
        {"*.JPG", "a.jpg", true},
        {"*.jpg", "a.jpeg", false},
        {"*.jpg", "jpg", false},
        {"IMG_*", "img_0001.jpg", true},
        {"IMG_*", "xIMG_1", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"?rger.txt", "\xC3\x84rger.txt", true},  // ? takes a whole UTF-8 character
        {"??rger.txt", "\xC3\x84rger.txt", false},
        {"\xC3\xA4*", "\xC3\x84rger", false},    // only A-Z/a-z are folded
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no runaway backtracking
        {"*", "anything", true},
        {"*", "", true},
        {"*.*", "", true},
        {"**.*", "no dot", true},
        {"*.*.*", "a.b", true},
        {"*.*.*", "ab", false},
        {"*.**", "ab", false},
        {"", "anything", false},           // an empty pattern matches nothing
        {"", "", false},
        {"*.", "a", false},
        {"a.*", "a", true},
        {"a.*", "a.b", true},
        {"a.*", "ab", false},
        {".*", "x", false},                // ".*" alone keeps no pattern to fall back on
        {"[ab]*", "a1", false},            // brackets are plain characters
        {"[ab]*", "[ab]1", true},
        {"*x", "x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}
