// Text colours that stay readable on any background.
#include "hue.h"

#include "gui/readable_text.h"

#include <QColor>
#include <gtest/gtest.h>
#include <vector>

namespace nimbrel::test {
namespace {

// Two colours and their contrast ratio, to two decimals.
struct ContrastCase {
    QColor a;
    QColor b;
    double ratio;
};

TEST(ReadableText, ContrastRatioOfKnownPairs)
{
    // Ratios run from 1 for equal colours to 21 for black on white; red and green on grey 83 fall
    // below 3, which is why the ink test below must change them there.
    const std::vector<ContrastCase> cases = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(255, 0, 0), Qt::white, 4.00},
        {QColor(0, 128, 0), Qt::white, 5.14},
        {QColor(255, 0, 0), QColor(83, 83, 83), 1.92},
        {QColor(0, 128, 0), QColor(83, 83, 83), 1.50},
        {QColor(119, 119, 119), Qt::white, 4.48},
    };
    for (const ContrastCase& c : cases) {
        EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " " << c.b.name().toStdString();
        // The ratio must not depend on which colour comes first.
        EXPECT_DOUBLE_EQ(contrast_ratio(c.a, c.b), contrast_ratio(c.b, c.a));
    }
}

// kept: the ink already reaches the ratio on that background and must come back unchanged.
struct InkCase {
    QColor ink;
    QColor background;
    bool kept;
};

TEST(ReadableText, InkKeepsItsHueAndChangesOnlyAsMuchAsTheBackgroundNeeds)
{
    const std::vector<InkCase> cases = {
        {QColor(255, 0, 0), QColor(239, 239, 239), true},
        {QColor(0, 128, 0), QColor(239, 239, 239), true},
        {QColor(255, 0, 0), QColor(83, 83, 83), false},
        {QColor(0, 128, 0), QColor(83, 83, 83), false},
        {QColor(0, 128, 0), QColor(20, 20, 20), true},
        {QColor(255, 255, 0), Qt::white, false},
        {QColor(0, 0, 139), QColor(30, 30, 30), false},
    };
    for (const InkCase& c : cases) {
        const std::string name = c.ink.name().toStdString() + " on " + c.background.name().toStdString();
        // 3.0 is the least contrast ratio asked of the shown ink.
        const QColor shown = readable_on(c.ink, c.background, 3.0);
        EXPECT_GE(contrast_ratio(shown, c.background), 3.0) << name;
        if (c.kept) {
            EXPECT_EQ(shown, c.ink) << name;
            continue;
        }
        // Only lightness may move: the hue stays within 2 by hue_distance.
        EXPECT_LE(hue_distance(shown, c.ink), 2) << name << " " << shown.name().toStdString();
        // The least change: a little less would not do.
        const QColor hsl = shown.toHsl();
        // Step back toward the ink's own lightness: darker if the shown ink was made lighter,
        // lighter if it was made darker.
        const float back = hsl.lightnessF() + (hsl.lightnessF() > c.ink.lightnessF() ? -0.01f : 0.01f);
        const QColor less = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), back);
        // Changing one hundredth of lightness less must fall short of 3, so the shown ink lies
        // within that step of the least change.
        EXPECT_LT(contrast_ratio(less, c.background), 3.0) << name << " " << shown.name().toStdString();
    }
    // Where no lightness of the hue reaches the ratio, black or white does what it can.
    EXPECT_EQ(readable_on(QColor(128, 128, 128), QColor(120, 120, 120), 21.0), QColor(Qt::black));
}

} // namespace
} // namespace nimbrel::test
