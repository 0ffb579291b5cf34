#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelpo
{
/** One caption box of the Edit tab's panel: a drawing centred on a section line over a
    filled box as wide as the drawing. The tab paints it; it is no component itself. */
class PanelGraphic
{
public:
    static constexpr float defaultHeightUnits = 7.5f;

    /** The drawing is parsed from SVG data; when that fails (or there is none) the text
        "Image not found!" stands in for it. Centre in panel units. */
    PanelGraphic (const void* svgData, int size, float centreX, float centreY);

    /** The text drawing that stands in for a drawing that cannot be parsed. */
    static std::unique_ptr<juce::Drawable> makeFallbackText (const juce::String& text);

    /** Fills the box with `background` and draws the drawing in it; ux and uy are pixels
        per panel unit. */
    void paint (juce::Graphics& g, float ux, float uy, juce::Colour background) const;

    /** The filled box for the given pixels per panel unit. */
    juce::Rectangle<float> boxFor (float ux, float uy) const noexcept;

    const juce::Drawable& getDrawable() const noexcept { return *drawable; }
    bool isFallback() const noexcept { return fallback; }

private:
    std::unique_ptr<juce::Drawable> drawable;
    bool fallback = false;

public:
    const float heightUnits = defaultHeightUnits;
    /** Half the drawing's width in pixels. */
    const float widthUnits;
    const float centreX, centreY;
};
} // namespace kelpo
