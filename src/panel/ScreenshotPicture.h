#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The synthesizer's screen as the link hands it over: 128 x 64 pixels of 16 grey levels,
    4096 bytes in rows of 64 from the top, two pixels a byte with the low nibble on the
    left. This turns it into levels, brightnesses and pixel colours (as ARGB words), for the
    Edit tab to paint.
*/
class ScreenshotPicture
{
public:
    static constexpr int width = 128;
    static constexpr int height = 64;
    static constexpr int numBytes = width * height / 2;
    static constexpr int numLevels = 16;

    /** The level (0..15) of pixel (x, y) of a whole picture; 0 outside the picture. */
    static int levelAt (const juce::uint8* picture, int x, int y) noexcept;

    /** Every level, row by row (width * height entries); false, and nothing written, when
        the picture is shorter than numBytes. */
    static bool toLevels (const juce::uint8* picture, int size, juce::uint8* levels) noexcept;

    /** How bright a level shows: the square root of the level against that of 15, times
        255, in single precision; 0 for a level outside 0..15. */
    static int brightnessOf (int level) noexcept;

    /** The colour of a pixel of the given brightness: the background when it is 0, else
        opaque, each of red, green and blue the foreground's scaled by brightness / 255
        (the foreground's alpha is not used). */
    static juce::uint32 pixelColour (int brightness, juce::uint32 foregroundArgb, juce::uint32 backgroundArgb) noexcept;
};
} // namespace kelpo
