/*
 * Computes the librarian tab's fixed layout and the row under a drop point, with plain integer
 * arithmetic. The left half holds the controls in columns a quarter of the width wide. The right
 * half holds the bank list and the presets list side by side, each with a caption above.
 */
#include "librarian/LibrarianLayout.h"

namespace kelpo
{
LibrarianLayout::Bounds LibrarianLayout::compute (int width, int height, LibrarianMode mode)
{
    // Keeps a 10-pixel margin on every side, and a tab smaller than the margins is treated as 0 by
    // 0.
    const int W = juce::jmax (0, width - 20);
    const int H = juce::jmax (0, height - 20);
    // Example for an 820 x 620 tab: W 800 and H 600, so q is 200 and colW is 200.
    const int q = W / 4;
    const int colW = (W - 2 * q) / 2;
    // Rows are a twelfth of the height from 240 pixels up, and 20 below that; captions are a
    // twenty-fifth from 500 up. For H 600 that gives 50, 24, and buttons of 40.
    const int rowH = H >= 240 ? H / 12 : 20;
    const int capH = H >= 500 ? H / 25 : 20;
    const int btnH = (int) (rowH * 0.8);
    // The three mode buttons share two quarter columns: 133 pixels each for q 200.
    const int third = 2 * q / 3;
    const bool withPresets = mode == patches;

    Bounds b;
    b.rowHeight = rowH;
    b.captionHeight = capH;
    b.patchesButton = { 10, 10, third, btnH };
    b.patternButton = { third + 10, 10, third, btnH };
    b.sequencesButton = { 2 * third + 10, 10, third, btnH };
    b.singleButton = { 10, rowH + 10, q, btnH };
    b.bankButton = { q + 10, rowH + 10, q, btnH };
    b.loadButton = { 10, 2 * rowH + 10, q, rowH };
    b.saveButton = { q + 10, 2 * rowH + 10, q, rowH };
    b.nameEditor = { 10, 3 * rowH + 10, 2 * q, rowH };
    b.factoryBankChooser = { 10, 3 * rowH + 10, q, rowH };
    b.requestButton = { 10, 4 * rowH + 10, q, rowH };
    b.sendButton = { q + 10, 4 * rowH + 10, q, rowH };
    b.destinationChooser = { 10, 5 * rowH + 10, 2 * q, rowH };
    b.clearSlotsButton = { 10, 6 * rowH + 10, q, rowH };
    b.bankCaption = { 2 * q + 10, 10, colW, capH };
    // Without the presets list, the bank list runs down to the bottom. With it, both lists stop
    // one caption height higher to leave room for the copy buttons below.
    b.bankList = { 2 * q + 10, capH + 10, colW, withPresets ? H - 2 * capH : H - capH };
    b.presetsCaption = { 2 * q + colW + 10, 10, colW, capH };
    b.presetList = { 2 * q + colW + 10, capH + 10, colW, H - 2 * capH };
    b.copyToPresetsButton = { 2 * q + 10, H - capH, q, rowH };
    b.copyFromPresetsButton = { 2 * q + colW + 10, H - capH, q, rowH };
    return b;
}

// Example: viewportTop 1, scrollY 100, y 41 and rowHeight 20 give offset 140 and row 7. With only
// 5 rows it gives row 4.
int LibrarianLayout::rowUnder (int x, int y, int listWidth, int viewportTop, int scrollY, int rowHeight, int numRows) noexcept
{
    if (! juce::isPositiveAndBelow (x, listWidth) || rowHeight <= 0 || numRows <= 0)
        return -1;

    const int offset = scrollY + y - viewportTop;

    if (offset < 0)
        return -1;

    return juce::jmin (numRows - 1, offset / rowHeight);
}
} // namespace kelpo
