#include "panel/PanelGraphic.h"

namespace kelpo
{
namespace
{
// Null data or a non-positive size gives an empty pointer without calling JUCE, and the
// constructor treats that the same as a failed parse.
std::unique_ptr<juce::Drawable> parse (const void* svgData, int size)
{
    if (svgData == nullptr || size <= 0)
        return {};

    return juce::Drawable::createFromImageData (svgData, (size_t) size);
}
} // namespace

std::unique_ptr<juce::Drawable> PanelGraphic::makeFallbackText (const juce::String& text)
{
    auto drawable = std::make_unique<juce::DrawableText>();
    drawable->setText (text);
    drawable->setColour (juce::Colours::black);
    drawable->setJustification (juce::Justification::centred);
    drawable->setFont (juce::Font (14.0f), true);
    // A text drawing shows only inside its bounding box.
    drawable->setBoundingBox (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 110.0f, 20.0f)));
    return drawable;
}

// Members are initialised in declaration order, so drawable and fallback are set before
// widthUnits. Its initialiser swaps in the fallback text when fallback is true, so drawable is
// never null afterwards and getDrawable may dereference it.
PanelGraphic::PanelGraphic (const void* svgData, int size, float x, float y)
    : drawable (parse (svgData, size)),
      fallback (drawable == nullptr),
      widthUnits ((float) (fallback ? (drawable = makeFallbackText ("Image not found!"))->getWidth() : drawable->getWidth()) * 0.5f),
      centreX (x),
      centreY (y)
{
}

juce::Rectangle<float> PanelGraphic::boxFor (float ux, float uy) const noexcept
{
    const auto cx = centreX * ux, cy = centreY * uy;
    // Example: widthUnits 30 and ux 0.1 give 30*20*0.1*0.75 = 45 px; heightUnits 7.5 and uy 0.1
    // give 7.5*20*0.1*1.1 = 16.5 px.
    const auto bw = widthUnits * 20.0f * ux * 0.75f;
    const auto bh = heightUnits * 20.0f * uy * 1.1f;
    return { cx - bw / 2.0f, cy - bh / 2.0f, bw, bh };
}

void PanelGraphic::paint (juce::Graphics& g, float ux, float uy, juce::Colour background) const
{
    const auto box = boxFor (ux, uy);
    g.setColour (background);
    g.fillRect (box);

    // As high as the box less its allowance, centred; the width never limits it.
    const auto cx = box.getCentreX(), cy = box.getCentreY();
    const auto bw = box.getWidth(), bh = box.getHeight();
    // With a box height of 16.5 px the target area is 15 px tall and starts 7.5 px above the
    // centre, which undoes the 1.1 allowance from boxFor.
    drawable->drawWithin (g, { cx - 50.0f * bw, cy - bh / 2.2f, 100.0f * bw, bh / 1.1f },
                          juce::RectanglePlacement::centred, 1.0f);
}
} // namespace kelpo
