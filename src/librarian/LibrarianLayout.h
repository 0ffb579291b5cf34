#pragma once

#include "librarian/LibrarianTypes.h"

namespace kelpo
{
/** Where the librarian tab's components go, and which row a drop lands on. Integer
    arithmetic only, truncating toward zero. */
class LibrarianLayout
{
public:
    /** A component's place: x, y, width, height (juce_core has no rectangle). */
    struct Box
    {
        int x = 0, y = 0, width = 0, height = 0;

        bool operator== (const Box& other) const noexcept
        {
            return x == other.x && y == other.y && width == other.width && height == other.height;
        }
    };

    struct Bounds
    {
        int rowHeight = 0, captionHeight = 0;
        Box patchesButton, patternButton, sequencesButton, singleButton, bankButton, loadButton, saveButton;
        Box nameEditor, factoryBankChooser, requestButton, sendButton, destinationChooser, clearSlotsButton;
        Box bankCaption, bankList, presetsCaption, presetList, copyToPresetsButton, copyFromPresetsButton;
    };

    /** Every component's place inside a tab of this size; the mode decides the list heights
        (whether a component shows is decided by the tab). */
    static Bounds compute (int width, int height, LibrarianMode mode);

    /** The row under a point of a list: the point's y is in the list's own coordinates,
        `viewportTop` the viewport's top in the list, `scrollY` the view's scroll position.
        A point below the last row gives the last row; -1 when the point lies outside the
        list's width, above the first row, or the list is empty. */
    static int rowUnder (int x, int y, int listWidth, int viewportTop, int scrollY, int rowHeight, int numRows) noexcept;
};
} // namespace kelpo
