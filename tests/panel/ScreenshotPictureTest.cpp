/*
 * Checks how a 128 by 64 screenshot picture, packed as two 4-bit levels per byte, becomes one
 * level per pixel. It also checks how each level maps to a brightness and how a brightness and a
 * foreground colour give a pixel's colour.
 */
#include <gtest/gtest.h>

#include "panel/ScreenshotPicture.h"

#include <vector>

namespace kelpo
{
// Level 0 is black and level 15 full brightness. Any level outside 0 to 15 also gives 0.
TEST (ScreenshotPicture, BrightnessOfEachLevel)
{
    const int expected[16] { 0, 65, 93, 114, 131, 147, 161, 174, 186, 197, 208, 218, 228, 237, 246, 255 };

    for (int level = 0; level < 16; ++level)
        EXPECT_EQ (ScreenshotPicture::brightnessOf (level), expected[level]) << level;

    EXPECT_EQ (ScreenshotPicture::brightnessOf (-1), 0);
    EXPECT_EQ (ScreenshotPicture::brightnessOf (16), 0);
}

// The cases fit each of the foreground's red, green and blue being scaled by brightness/255 and
// rounded down, with alpha set to 0xFF. For example 0x5B (91) at 131 gives 46.7, shown as 0x2E.
// Only brightness 0 returns the background.
TEST (ScreenshotPicture, PixelColours)
{
    struct Case { const char* what; int brightness; juce::uint32 foreground, background, expected; };
    const Case cases[] {
        { "dark: the background as it is", 0, 0xFFFFFF00, 0xFF8080FF, 0xFF8080FF },
        { "yellow at level 1", 65, 0xFFFFFF00, 0xFF000000, 0xFF414100 },
        { "yellow at level 15", 255, 0xFFFFFF00, 0xFF000000, 0xFFFFFF00 },
        { "green at level 15", 255, 0xFF008000, 0xFF000000, 0xFF008000 },
        { "green at level 8", 186, 0xFF008000, 0xFF000000, 0xFF005D00 },
        { "the foreground's alpha is not used", 255, 0x20FF0000, 0xFF000000, 0xFFFF0000 },
        { "mono LCD at level 4", 131, 0xFF585B4F, 0xFF000000, 0xFF2D2E28 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScreenshotPicture::pixelColour (c.brightness, c.foreground, c.background), c.expected) << c.what;
}

// Each row takes 64 bytes, and each byte holds two neighbouring pixels with the left one in the
// low nibble. So byte 63 = 0x2E gives level 14 at x 126 and level 2 at x 127, and byte 64 starts
// row 1. Outside 128 by 64 the level is 0.
TEST (ScreenshotPicture, LevelsLowNibbleLeftRowsOf64Bytes)
{
    std::vector<juce::uint8> picture (4096, 0);
    picture[0] = 0xF1;
    picture[63] = 0x2E;
    picture[64] = 0x73;
    picture[4095] = 0x5A;

    struct Case { int x, y, level; };
    const Case cases[] {
        { 0, 0, 1 }, { 1, 0, 15 }, { 126, 0, 14 }, { 127, 0, 2 }, { 0, 1, 3 }, { 1, 1, 7 }, { 2, 1, 0 },
        { 126, 63, 10 }, { 127, 63, 5 },
        { -1, 0, 0 }, { 128, 0, 0 }, { 0, 64, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScreenshotPicture::levelAt (picture.data(), c.x, c.y), c.level) << c.x << ", " << c.y;

    std::vector<juce::uint8> levels (128 * 64, 99);
    // toLevels writes one byte per pixel in rows of 128, so pixel (0, 1) lands at index 128 and
    // (127, 63) at the last index.
    ASSERT_TRUE (ScreenshotPicture::toLevels (picture.data(), 4096, levels.data()));
    EXPECT_EQ (levels[0], 1);
    EXPECT_EQ (levels[1], 15);
    EXPECT_EQ (levels[128], 3);
    EXPECT_EQ (levels[128 * 64 - 1], 5);

    std::vector<juce::uint8> untouched (128 * 64, 99);
    // A picture one byte short of 4096 is refused, and the output keeps its earlier contents.
    EXPECT_FALSE (ScreenshotPicture::toLevels (picture.data(), 4095, untouched.data()));
    EXPECT_EQ (untouched, std::vector<juce::uint8> (128 * 64, 99));
}
} // namespace kelpo
