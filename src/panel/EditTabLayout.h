#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** Where the Edit tab's own widgets go for a tab of a given size, and the panel's drawn
    geometry (section lines, caption centres) in panel units.

    The panel is the tab less a 10-pixel margin on each side: W = max(width - 20, 0) and
    H = max(height - 20, 0) pixels; x panel units are x * W / 10000 pixels, y units
    y * H / 10000. Sizes follow from W and H in single precision and are truncated toward
    zero, as the panel controls' own layout is, so that both line up.
*/
class EditTabLayout
{
public:
    struct Box
    {
        int x = 0, y = 0, width = 0, height = 0;

        bool operator== (const Box& other) const noexcept
        {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
    };

    struct Line { float x1, y1, x2, y2; };
    struct Centre { float x, y; };

    static constexpr int margin = 10;
    static constexpr float unitsPerSide = 10000.0f;
    static constexpr int numSectionLines = 15;
    static constexpr int numCaptions = 12;
    static constexpr int numControllerSliders = 4;
    /** Below this panel width the two toggles carry their short texts. */
    static constexpr int longToggleTextsFromPanelWidth = 1000;

    /** The section lines of the panel, in panel units. */
    static const Line sectionLines[numSectionLines];

    /** The centres of the caption boxes, in panel units, in the order they are created. */
    static const Centre captionCentres[numCaptions];

    /** Layout of a tab of width x height pixels. */
    EditTabLayout (int tabWidth, int tabHeight) noexcept;

    int panelWidth = 0, panelHeight = 0;

    Box patchChooser, storeButton, restoreButton, renameButton;
    Box sendButton, requestButton, plusButton, minusButton, plusPlusButton, minusMinusButton;
    Box parameterName, valueText, rawValue;
    Box resetButton, resetPageButton;
    Box screenshotView, screenCaptureButton, autoPageChangeButton, logoButton;
    Box controllerSliders[numControllerSliders];
    Box keyboard;

    /** "Screen capture" and "Auto page change", or "SC" and "APC" on a narrow panel. */
    bool longToggleTexts = false;

    /** A box of the size with its centre moved to (centreX, centreY), as a component's
        centre is placed: the top left is the centre less half the size, rounded down. */
    static Box centred (int width, int height, int centreX, int centreY) noexcept;
};
} // namespace kelpo
