/*
 * Unpacks the 4-bit screen dump into per-pixel levels, then maps a level to a brightness and a
 * brightness to an opaque ARGB colour; each step checks its own input range.
 */
#include "panel/ScreenshotPicture.h"

#include <cmath>

namespace kelpo
{
int ScreenshotPicture::levelAt (const juce::uint8* picture, int x, int y) noexcept
{
    if (picture == nullptr || ! juce::isPositiveAndBelow (x, width) || ! juce::isPositiveAndBelow (y, height))
        return 0;

    // A row takes 64 bytes, so pixel (5, 2) is the high nibble of byte 2 × 64 + 2 = 130.
    const auto pair = picture[y * (width / 2) + x / 2];
    return (x % 2 == 0) ? (pair & 0x0F) : (pair >> 4);
}

bool ScreenshotPicture::toLevels (const juce::uint8* picture, int size, juce::uint8* levels) noexcept
{
    // The size is checked before any write, so a short picture leaves levels untouched; levels
    // must have room for width × height bytes.
    if (picture == nullptr || levels == nullptr || size < numBytes)
        return false;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            levels[y * width + x] = (juce::uint8) levelAt (picture, x, y);

    return true;
}

int ScreenshotPicture::brightnessOf (int level) noexcept
{
    if (! juce::isPositiveAndBelow (level, numLevels))
        return 0;

    // Level 4 gives 2 / 3.873 × 255, truncated to 131; level 1 gives 65.
    return (int) (std::sqrt ((float) level) / 3.8729835f * 255.0f);
}

juce::uint32 ScreenshotPicture::pixelColour (int brightness, juce::uint32 foregroundArgb, juce::uint32 backgroundArgb) noexcept
{
    if (brightness <= 0)
        return backgroundArgb;

    const auto scaled = [brightness] (juce::uint32 component) -> juce::uint32
    {
        // Brightness 128 turns a channel of 255 into 128, and a channel of 0 stays 0.
        return (juce::uint32) juce::jlimit (0, 255, (int) ((float) component / 255.0f * (float) brightness));
    };

    return 0xFF000000u | (scaled ((foregroundArgb >> 16) & 0xFF) << 16)
                       | (scaled ((foregroundArgb >> 8) & 0xFF) << 8)
                       | scaled (foregroundArgb & 0xFF);
}
} // namespace kelpo
