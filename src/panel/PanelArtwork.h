#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The panel's own drawings, compiled into the plug-in as SVG documents: the control icons
    in their three colourings, the toggle glyphs, the caption boxes and the logo.

    Each drawing is kept once; its colourings are made from that one source. An empty block
    means the drawing is not available, and the caller shows its fallback text instead.
*/
class PanelArtwork
{
public:
    /** The icon graphics of the panel controls. */
    enum class Icon
    {
        // module knobs 1..33
        masterPitchIcon, levelIcon, pitchIcon, triangleIcon, sawtoothIcon, pwmIcon, pwmLevelIcon,
        phaseModIcon, squareIcon, subIcon, noiseIcon, lowPassFrequencyIcon, resonanceIcon,
        highPassFrequencyIcon, feedbackIcon,
        // preset buttons 34..38
        preset1Icon, preset2Icon, preset3Icon, preset4Icon, preset5Icon,
        // active-module controls 39..56 (47, 50 and 56 use levelIcon)
        noteIcon, velocityIcon, m1Icon, m2Icon, m3Icon, m4Icon, lfoWaveformIcon, frequencyIcon,
        egDelayIcon, egAttackIcon, egDecayIcon, egSustainIcon, egReleaseIcon
    };

    /** The toggles' glyphs: single-shot (controls 45, 48), repeat (53), restart (54). */
    enum class Toggle { singleShotToggle, repeatToggle, restartToggle };

    /** normal: at rest (a toggle: off); over: under the mouse; down: pressed or on. The three
        documents of one drawing have the same length in bytes. */
    enum class Colouring { normal, over, down };

    static constexpr int numCaptions = 12;

    static juce::MemoryBlock iconDocument (Icon, Colouring);
    static juce::MemoryBlock toggleDocument (Toggle, Colouring);

    /** The caption boxes of the Edit tab, 0..numCaptions-1 in the order the tab creates them. */
    static juce::MemoryBlock captionDocument (int index);

    static juce::MemoryBlock logoDocument();
};
} // namespace kelpo
