/*
 * Holds the fixed table from which the factory-bank generator draws its patches, one entry per
 * category, with recipeFor to look an entry up. Each entry gives the category, its name, value
 * ranges for its envelopes and other parameters, and a list of styles. Each style lists four named
 * uses paired with a tweak, up to three oscillator slots, and chained with… calls that change the
 * style's ranges or settings. The table is built once on first use and only read after that.
 */
#include "CategoryRecipe.h"

namespace kelpo::FactoryBankGenerator
{
// The sound table. Each category gives the ranges its patches are drawn from; each style
// its oscillators and what it adds; each use of a style a name and the tweak that makes
// it sound unlike the style's other uses. Envelope times are what the value display
// shows: attack, decay and release in milliseconds, sustain in percent.
const std::vector<CategoryRecipe>& categoryRecipes()
{
    // The values are brace-initialized, so they bind to the members of CategoryRecipe and Style in
    // declaration order; reordering those members would silently move every number here. In each
    // category the first envelope row follows the comment above it: pluck and bell hold sustain at
    // 0, organ at 100. An oscillator slot pairs waveform flags, combined with |, with an offset in
    // semitones, as the organ comment's 12 and 19 show, while {} leaves the slot empty. Tweaks
    // combine the same way, as in snappier | brighter. Every style has exactly four uses.
    static const std::vector<CategoryRecipe> recipes {
        { Category::bass, "bass",
          // A hard start, a short settle onto a firm sustain, a quick stop.
          { { 1, 4 },  { 250, 700 }, { 60, 85 }, { 40, 120 } },
          { { 1, 4 },  { 150, 500 }, { 10, 35 }, { 40, 120 } },
          { 700, 1500 }, { 300, 1400 }, { 1200, 2400 },
          { 2, 6 }, { 0, 0 }, { 5000, 6000 }, { 5, 20 }, { 300, 1500 }, { 15, 35 },
          { Style { { { { "Deep Sub Bass", plain }, { "Sub Floor", darker }, { "Round Sub Bass", snappier }, { "Sub Rumble", longer } } },
                    { triangle, -12 }, { triangle | sub, -12 }, {} }.withCutoff (-200),
            Style { { { { "Fat Saw Bass", plain }, { "Saw Bass", snappier }, { "Thick Saw Bass", wider }, { "Dirty Saw Bass", resonant } } },
                    { sawtooth, 0 }, { sawtooth | sub, 0 }, {} },
            Style { { { { "Acid Bass", plain }, { "Acid Squelch", resonant }, { "Rubber Acid", snappier }, { "Acid Line Bass", brighter } } },
                    { sawtooth, 0 }, {}, {} }.withCutoff (-300).withResonance (1600),
            Style { { { { "Pulse Bass", plain }, { "Hollow Bass", darker }, { "PWM Bass", longer }, { "Square Bass", brighter } } },
                    { pulse, 0 }, { sub, 0 }, {} },
            Style { { { { "Punch Bass", plain }, { "Funk Bass", snappier }, { "Slap Synth Bass", brighter }, { "Bounce Bass", resonant } } },
                    { sawtooth | pulse, 0 }, { pulse, -12 }, {} }.withCutoff (300),
            Style { { { { "FM Bass", plain }, { "Wood Bass", darker }, { "Knock Bass", snappier }, { "Glass Bass", brighter } } },
                    { triangle, 12 }, { triangle, 0 }, {} }.withPhaseModulation (44) } },

        { Category::lead, "lead",
          // Speaks at once, holds, and sings with a vibrato of a few hertz.
          { { 2, 12 }, { 300, 900 }, { 70, 95 }, { 100, 300 } },
          { { 3, 25 }, { 200, 800 }, { 40, 70 }, { 100, 300 } },
          { 1600, 2600 }, { 400, 1600 }, { 800, 1800 },
          { 4, 12 }, { 10, 25 }, { 5000, 6500 }, { 5, 15 }, { 500, 2000 }, { 10, 25 },
          { Style { { { { "Saw Lead", plain }, { "Bright Saw Lead", brighter }, { "Solo Saw", vibrato }, { "Hard Saw Lead", resonant } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, {} }.withCutoff (400),
            Style { { { { "Square Lead", plain }, { "Hollow Lead", darker }, { "Chip Lead", snappier }, { "Reed Lead", slower } } },
                    { pulse, 0 }, { pulse, 0 }, {} },
            Style { { { { "Scream Lead", plain }, { "Buzz Lead", brighter }, { "Edge Lead", resonant }, { "Razor Lead", snappier } } },
                    { sawtooth, 12 }, { sawtooth, 0 }, {} }.withPhaseModulation (54).withResonance (600),
            Style { { { { "Soft Lead", plain }, { "Flute Lead", slower }, { "Whistle Lead", brighter }, { "Ocarina Lead", darker } } },
                    { triangle, 0 }, {}, {} }.withNoise (12).withCutoff (-400),
            Style { { { { "Fifth Lead", plain }, { "Power Lead", brighter }, { "Fifths Solo", vibrato }, { "Quint Lead", wider } } },
                    { sawtooth, 0 }, { sawtooth, 7 }, {} },
            Style { { { { "Octave Lead", plain }, { "Mono Lead", snappier }, { "Fat Mono Lead", darker }, { "Wide Lead", wider } } },
                    { sawtooth, 0 }, { pulse | sub, 0 }, { sawtooth, 12 } } } },

        { Category::pad, "pad",
          // Swells in over a second or two and fades out slowly.
          { { 500, 2000 }, { 1000, 3000 }, { 70, 95 }, { 1200, 3500 } },
          { { 700, 2500 }, { 1500, 4000 }, { 45, 75 }, { 1200, 3500 } },
          { 1000, 2000 }, { 200, 1000 }, { 600, 1400 },
          { 8, 20 }, { 0, 6 }, { 3500, 5000 }, { 20, 45 }, { 200, 800 }, { 0, 10 },
          { Style { { { { "Warm Pad", plain }, { "Velvet Pad", darker }, { "Analog Pad", wider }, { "Soft Warm Pad", slower } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, { sawtooth, 0 } }.withCutoff (-200),
            Style { { { { "Glass Pad", plain }, { "Crystal Pad", brighter }, { "Ice Pad", snappier }, { "Frost Pad", resonant } } },
                    { triangle, 12 }, { triangle, 0 }, { triangle, 24 } }.withPhaseModulation (22).withHighPass (800).withCutoff (800),
            Style { { { { "Choir Pad", plain }, { "Vox Pad", darker }, { "Air Choir", brighter }, { "Ooh Pad", slower } } },
                    { triangle | pulse, 0 }, { triangle, 0 }, {} }.withNoise (7),
            Style { { { { "PWM Pad", plain }, { "Pulse Pad", brighter }, { "Wide PWM Pad", wider }, { "Moving Pad", longer } } },
                    { pulse, 0 }, {}, { pulse, 0 } },
            Style { { { { "Dark Pad", plain }, { "Night Pad", slower }, { "Deep Space Pad", longer }, { "Shadow Pad", darker } } },
                    { sawtooth, -12 }, { triangle | sub, 0 }, {} }.withCutoff (-500),
            // The filter opens over seconds: the sweep is the sound.
            Style { { { { "Sweep Pad", plain }, { "Slow Sweep Pad", slower }, { "Filter Sweep Pad", resonant }, { "Rising Pad", longer } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, {} }
                .withCutoff (-400).withResonance (1000)
                .withFilter ({ { 2000, 5000 }, { 3000, 6000 }, { 50, 80 }, { 1500, 3500 } }),
            Style { { { { "Fifth Pad", plain }, { "Open Fifths Pad", brighter }, { "Hollow Pad", darker }, { "Airy Pad", slower } } },
                    { triangle | sawtooth, 0 }, { sawtooth, 7 }, { triangle, 12 } } } },

        { Category::keys, "keys",
          // Struck: a hard start and a long fall onto a low sustain.
          { { 1, 4 }, { 1200, 3000 }, { 15, 40 }, { 200, 500 } },
          { { 1, 4 }, { 500, 1500 },  { 15, 40 }, { 200, 500 } },
          { 1400, 2400 }, { 100, 700 }, { 800, 1600 },
          { 2, 6 }, { 0, 0 }, { 5000, 6000 }, { 3, 10 }, { 500, 2000 }, { 35, 60 },
          { Style { { { { "Electric Piano", plain }, { "Tine Piano", brighter }, { "Soft E-Piano", darker }, { "Suitcase Keys", vibrato } } },
                    { triangle, 12 }, { triangle, 0 }, {} }.withPhaseModulation (29),
            Style { { { { "Synth Piano", plain }, { "Poly Keys", wider }, { "Bright Keys", brighter }, { "Stage Keys", longer } } },
                    { sawtooth, 0 }, { pulse, 0 }, {} }.withCutoff (200),
            Style { { { { "Funky Clav", plain }, { "Clav", snappier }, { "Pulse Clav", darker }, { "Wah Clav", resonant } } },
                    { pulse, 0 }, {}, { sawtooth, 12 } }.withResonance (800).withHighPass (500),
            Style { { { { "Vibes", plain }, { "Mallet Keys", snappier }, { "Soft Mallets", darker }, { "Wood Keys", snappier | brighter } } },
                    { triangle, 24 }, { triangle, 0 }, {} }.withPhaseModulation (15).withVibrato (12) } },

        { Category::pluck, "pluck",
          // Plucked: no sustain, gone within half a second or so.
          { { 1, 3 }, { 200, 600 }, { 0, 0 },  { 150, 400 } },
          { { 1, 3 }, { 80, 300 },  { 0, 10 }, { 150, 400 } },
          { 900, 1800 }, { 500, 1600 }, { 1600, 2600 },
          { 3, 10 }, { 0, 0 }, { 5000, 6000 }, { 0, 0 }, { 500, 2000 }, { 25, 50 },
          { Style { { { { "Synth Pluck", plain }, { "Tight Pluck", snappier }, { "Snap Pluck", snappier | brighter }, { "Round Pluck", darker } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, {} },
            Style { { { { "Harp Pluck", plain }, { "Soft Harp", darker }, { "Lyre", brighter }, { "Concert Harp", longer } } },
                    { triangle, 0 }, { triangle, 12 }, {} }.withCutoff (300),
            Style { { { { "Guitar Pluck", plain }, { "Nylon Pluck", darker }, { "Picked Synth", brighter }, { "Muted Guitar", snappier | darker } } },
                    { sawtooth | pulse, 0 }, { triangle, -12 }, {} },
            Style { { { { "Koto", plain }, { "Zither", brighter }, { "Dulcimer", longer }, { "Sitar Pluck", resonant } } },
                    { sawtooth, 0 }, { triangle, 12 }, {} }.withPhaseModulation (34).withResonance (600),
            Style { { { { "Arp Pluck", plain }, { "Sequence Pluck", snappier }, { "Bubble Pluck", resonant }, { "Blip Pluck", snappier | brighter } } },
                    { pulse, 0 }, {}, {} }.withResonance (1200) } },

        { Category::brass, "brass",
          // A blown start of a few tens of milliseconds, the filter opening just behind it.
          { { 30, 80 },  { 300, 800 }, { 70, 90 }, { 150, 350 } },
          { { 40, 120 }, { 300, 700 }, { 35, 60 }, { 150, 350 } },
          { 1100, 1900 }, { 200, 900 }, { 1400, 2400 },
          { 4, 10 }, { 6, 15 }, { 4500, 6000 }, { 0, 0 }, { 500, 2000 }, { 20, 40 },
          { Style { { { { "Brass Stab", plain }, { "Short Stab", snappier }, { "Hit Brass", brighter }, { "Stab Section", wider } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, {} }
                .withCutoff (200).withAmp ({ { 5, 15 }, { 150, 300 }, { 0, 20 }, { 80, 200 } }),
            Style { { { { "Synth Brass", plain }, { "Warm Brass", darker }, { "Soft Brass", slower }, { "Analog Brass", wider } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, { pulse, -12 } }.withCutoff (-200),
            Style { { { { "Horn Section", plain }, { "Big Horns", wider }, { "Fanfare", brighter }, { "Brass Section", slower } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, { sawtooth, 12 } },
            Style { { { { "Trumpet Lead", plain }, { "Solo Trumpet", vibrato }, { "Bright Brass", brighter }, { "Muted Trumpet", darker } } },
                    { sawtooth | pulse, 0 }, {}, {} }.withCutoff (400),
            Style { { { { "Low Brass", plain }, { "Trombone", slower }, { "Baritone Brass", brighter }, { "Dark Brass", darker } } },
                    { sawtooth, -12 }, { sawtooth | sub, 0 }, {} }.withCutoff (-400) } },

        { Category::strings, "strings",
          // Bowed: a few hundred milliseconds to full, a long release.
          { { 150, 400 }, { 800, 2000 }, { 85, 100 }, { 400, 1000 } },
          { { 150, 400 }, { 800, 2000 }, { 60, 85 },  { 400, 1000 } },
          { 1500, 2500 }, { 100, 600 }, { 300, 900 },
          { 6, 16 }, { 8, 18 }, { 5000, 6500 }, { 15, 35 }, { 300, 1000 }, { 5, 15 },
          { Style { { { { "String Ensemble", plain }, { "Full Strings", wider }, { "Orchestra", slower }, { "Chamber Strings", darker } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, { sawtooth, 0 } },
            Style { { { { "Slow Strings", plain }, { "Soft Strings", darker }, { "Lush Strings", wider }, { "Silk Strings", longer } } },
                    { sawtooth, 0 }, { sawtooth, 0 }, {} }
                .withCutoff (-300).withAmp ({ { 700, 1500 }, { 800, 2000 }, { 85, 100 }, { 600, 1500 } }),
            Style { { { { "Cello Section", plain }, { "Low Strings", darker }, { "Cellos", slower }, { "Viola Section", brighter } } },
                    { sawtooth, -12 }, { sawtooth, 0 }, {} },
            Style { { { { "Bright Strings", plain }, { "High Strings", slower }, { "Violins", vibrato }, { "Shimmer Strings", wider } } },
                    { sawtooth, 0 }, { sawtooth, 12 }, {} }.withHighPass (600).withCutoff (500),
            Style { { { { "Synth Strings", plain }, { "Vintage Strings", darker }, { "Poly Strings", brighter }, { "Machine Strings", snappier } } },
                    { pulse, 0 }, { sawtooth, 0 }, {} } } },

        { Category::organ, "organ",
          // On and off like a switch, full sustain, no filter envelope.
          { { 1, 3 }, { 200, 400 }, { 100, 100 }, { 15, 50 } },
          { { 1, 3 }, { 200, 400 }, { 100, 100 }, { 15, 50 } },
          { 2200, 3000 }, { 0, 300 }, { 0, 0 },
          { 0, 2 }, { 0, 0 }, { 5500, 7000 }, { 0, 0 }, { 500, 2000 }, { 0, 0 },
          // Drawbar-like stacks: the octave and the twelfth above.
          { Style { { { { "Drawbar Organ", plain }, { "Full Drawbars", brighter }, { "Jazz Organ", darker }, { "Gospel Organ", vibrato } } },
                    { triangle, 0 }, { triangle, 12 }, { triangle, 19 } },
            Style { { { { "Church Organ", plain }, { "Pipe Organ", brighter }, { "Cathedral Organ", longer }, { "Chapel Organ", darker } } },
                    { triangle | sawtooth, -12 }, { triangle | sub, 0 }, { triangle, 12 } },
            Style { { { { "Reed Organ", plain }, { "Harmonium", slower | longer }, { "Pump Organ", darker }, { "Accordion", wider } } },
                    { pulse, 0 }, { sawtooth, 12 }, {} }.withVibrato (8),
            Style { { { { "Rock Organ", plain }, { "Perc Organ", snappier }, { "Click Organ", brighter }, { "Vibrato Organ", vibrato } } },
                    { triangle | sawtooth, 0 }, { pulse, 12 }, { triangle, 24 } }.withCutoff (300),
            Style { { { { "Combo Organ", plain }, { "Sixties Combo", vibrato }, { "Square Organ", darker }, { "Pulse Organ", brighter } } },
                    { pulse, 0 }, { pulse, 12 }, {} } } },

        { Category::bell, "bell",
          // Struck metal: rings for seconds with nothing held.
          { { 1, 3 }, { 2000, 6000 }, { 0, 0 },   { 1500, 4000 } },
          { { 1, 3 }, { 1000, 3000 }, { 15, 40 }, { 1500, 4000 } },
          { 2400, 3200 }, { 0, 500 }, { 400, 1000 },
          { 1, 4 }, { 0, 0 }, { 5000, 6000 }, { 0, 0 }, { 500, 2000 }, { 20, 40 },
          // The modulator a twelfth, two octaves or an inharmonic interval above: bell partials.
          { Style { { { { "Tubular Bell", plain }, { "Church Bell", longer }, { "Big Bell", wider }, { "Gong Bell", darker } } },
                    { triangle, 19 }, { triangle, 0 }, { triangle, -12 } }.withPhaseModulation (59),
            Style { { { { "Glass Bell", plain }, { "Music Box", snappier }, { "Celesta", darker }, { "Chime", brighter } } },
                    { triangle, 24 }, { triangle, 12 }, {} }.withPhaseModulation (34).withHighPass (700),
            Style { { { { "FM Bell", plain }, { "Metal Bell", resonant }, { "Bright Bell", brighter }, { "Toy Bell", snappier } } },
                    { triangle, 27 }, { triangle, 0 }, {} }.withPhaseModulation (73) } },

        { Category::drum, "drum",
          // Hit: no attack, no sustain; each style sets how long it rings.
          { { 1, 1 }, { 150, 400 }, { 0, 0 }, { 100, 300 } },
          { { 1, 1 }, { 30, 150 },  { 0, 0 }, { 50, 150 } },
          { 1800, 3000 }, { 0, 800 }, { 600, 1600 },
          { 0, 0 }, { 0, 0 }, { 5000, 6000 }, { 0, 0 }, { 500, 2000 }, { 40, 65 },
          { Style { { { { "Analog Kick", plain }, { "Deep Kick", darker }, { "Punch Kick", snappier }, { "Boom Kick", longer } } },
                    { triangle, -24 }, {}, {} }
                .withPitchDrop (2600, { 40, 90 }).withCutoff (-800).withAmp ({ { 1, 1 }, { 250, 500 }, { 0, 0 }, { 150, 300 } }),
            Style { { { { "Synth Snare", plain }, { "Noise Snare", brighter }, { "Tight Snare", snappier }, { "Crack Snare", resonant } } },
                    { triangle, 0 }, {}, {} }
                .withNoise (83).withPitchDrop (900, { 20, 50 }).withAmp ({ { 1, 1 }, { 120, 250 }, { 0, 0 }, { 100, 200 } }),
            Style { { { { "Closed Hat", plain }, { "Tick Hat", snappier }, { "Noise Hat", longer }, { "Metal Hat", resonant } } },
                    {}, {}, {} }
                .withNoise (93).withHighPass (3200).withCutoff (1000).withAmp ({ { 1, 1 }, { 30, 80 }, { 0, 0 }, { 30, 80 } }),
            Style { { { { "Synth Tom", plain }, { "Electro Tom", brighter }, { "Disco Tom", longer }, { "Deep Tom", darker } } },
                    { triangle, -12 }, {}, {} }
                .withPitchDrop (1600, { 80, 200 }).withAmp ({ { 1, 1 }, { 250, 600 }, { 0, 0 }, { 150, 400 } }),
            Style { { { { "Hand Clap", plain }, { "Snap Clap", snappier }, { "Synth Clap", resonant }, { "Tight Clap", snappier | brighter } } },
                    {}, {}, {} }
                .withNoise (88).withHighPass (1400).withAmp ({ { 1, 1 }, { 80, 200 }, { 0, 0 }, { 80, 200 } }),
            Style { { { { "Zap Perc", plain }, { "Blip Perc", snappier }, { "Rim Shot", brighter }, { "Laser Zap", longer } } },
                    { pulse, 12 }, {}, {} }
                .withPitchDrop (3400, { 50, 150 }).withResonance (1000) } },

        { Category::effect, "effect",
          // Textures that move over seconds, and voices that talk.
          { { 500, 3000 }, { 1000, 4000 }, { 60, 100 }, { 1000, 4000 } },
          { { 700, 3000 }, { 1000, 4000 }, { 30, 80 },  { 1000, 4000 } },
          { 700, 1900 }, { 1400, 2800 }, { 1200, 2400 },
          { 10, 30 }, { 0, 30 }, { 500, 7000 }, { 30, 60 }, { 200, 4000 }, { 0, 8 },
          { Style { { { { "Noise Sweep", plain }, { "Wind", slower }, { "Surf", longer }, { "Storm", resonant } } },
                    {}, {}, {} }.withNoise (88).withResonance (600),
            Style { { { { "Riser", plain }, { "Up Lifter", brighter }, { "Tension Riser", resonant }, { "Sky Riser", slower } } },
                    { sawtooth, 0 }, { sawtooth, 7 }, {} }.withNoise (29).withPitchRise (2400, { 2000, 6000 }),
            // A vibrato of a dozen semitones is a wobble.
            Style { { { { "Alien Talk", plain }, { "Robot Voice", darker }, { "Sci-Fi Beeps", snappier }, { "Space Wobble", longer } } },
                    { pulse, 12 }, { triangle, 0 }, {} }
                .withPhaseModulation (63).withVibrato (1200).withAmp ({ { 5, 30 }, { 300, 800 }, { 70, 95 }, { 300, 800 } }),
            Style { { { { "Space Drone", plain }, { "Dark Drone", darker }, { "Deep Drone", longer }, { "Metal Drone", resonant } } },
                    { sawtooth, -12 }, { sawtooth, 7 }, { triangle, 19 } }.withPhaseModulation (20) } },
    };

    // A function-local static is initialized once, and that initialization is thread-safe in
    // C++11, so callers on any thread share the same vector.
    return recipes;
}

// A linear search is used over the table's eleven entries; if a category appeared twice, the first
// entry would win.
const CategoryRecipe& recipeFor (Category category)
{
    for (const auto& recipe : categoryRecipes())
        if (recipe.category == category)
            return recipe;

    // A category without a recipe trips the debug assertion.
    jassertfalse;
    // Builds without assertions fall back to the first entry, bass; the table is never empty, so
    // front() is valid.
    return categoryRecipes().front();
}
} // namespace kelpo::FactoryBankGenerator
