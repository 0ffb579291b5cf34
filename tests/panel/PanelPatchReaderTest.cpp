/*
 * Checks PanelPatchReader against hand-built 4096-byte patch records. refreshValues must fill
 * exactly the roles each Edit-tab control shows, and restoreValues must give one role to send. The
 * static choicesOf and withModeFlagsOf must pull the LFO and EG choices and the envelope mode
 * flags from the record. Patch writes little-endian fields at block, LFO and EG offsets,
 * sharedControlsPatch gives every field a distinct value, and the expected tables repeat those
 * values after knob conversion and clamping. Records shorter than 4096 bytes, or a null pointer,
 * give nothing or leave the passed choices unchanged.
 */
#include <gtest/gtest.h>

#include "panel/PanelPatchReader.h"

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "link/MIDIProcessor.h"
#include "link/PatchParameterMap.h"

#include <array>
#include <climits>
#include <string>
#include <vector>

// What the Edit tab's controls show of a patch record, read from records built byte by byte
// at the offsets the synthesizer uses (typed out here, not taken from the product's table).

namespace kelpo
{
namespace
{
// Role slots of a control's value set, used as indices from 0 up to PanelPatchReader::numRoles.
constexpr int main = 0, second = 1, combo = 2, toggle = 3, combo2 = 4;
// Block k starts at byte 208 + 108 * k. Block 11 (module 12) starts at 1396 and block 12 at 1504,
// and the highest block used here, 32, ends at 3772, inside the 4096-byte record.
constexpr int firstBlock = 208, blockSize = 108;

struct Patch
{
    // Zero-filled, so every field a test does not write reads as 0. 4096 is the smallest size the
    // reader accepts in these tests, since 4095 bytes already count as too short below.
    std::vector<juce::uint8> bytes = std::vector<juce::uint8> (4096, 0);

    // Writes value little-endian into width bytes, keeping only the low bytes of its two's
    // complement: put (x, 2, -4000) stores 0x60 then 0xF0. The offset plus width must stay inside
    // the 4096 bytes.
    void put (int offset, int width, long long value)
    {
        for (int i = 0; i < width; ++i)
            bytes[(size_t) (offset + i)] = (juce::uint8) ((unsigned long long) value >> (8 * i));
    }

    void putBlock (int block, int offset, int width, long long value) { put (firstBlock + blockSize * block + offset, width, value); }
    // The four global LFOs sit 8 bytes apart from byte 44, and the four global EGs sit 20 bytes
    // apart from byte 76, so EG3 (x = 2) starts at byte 116.
    void putLfo (int x, int offset, int width, long long value)       { put (44 + 8 * x + offset, width, value); }
    void putEg (int x, int offset, int width, long long value)        { put (76 + 20 * x + offset, width, value); }
};

// Only the two choices are set; egModeFlags keeps PanelEditChoices' default.
PanelEditChoices choicesWith (juce::uint8 lfo, juce::uint8 eg)
{
    PanelEditChoices c;
    c.lfoChoice = lfo;
    c.egChoice = eg;
    return c;
}

// Every field the shared controls read, different in each place: the active module 12
// (block 11), its neighbour 13 (block 12, which must never be read), four LFOs and four EGs.
Patch sharedControlsPatch()
{
    // Fields left unwritten stay 0, so any control reading an unexpected offset shows 0 rather
    // than one of these values.
    Patch p;

    for (int block : { 11, 12 })
    {
        const int k = block == 11 ? 0 : 7;   // the neighbour's values are off by 7
        p.putBlock (block, 4, 2, 0xFFF0 + k);       // EG delay, unsigned 16-bit
        p.putBlock (block, 6, 2, 40000 + k);        // EG sustain, unsigned 16-bit
        p.putBlock (block, 8, 4, 312076 + k);       // attack time → knob 0
        p.putBlock (block, 12, 4, 1 + k);           // decay time → knob 4095
        p.putBlock (block, 16, 4, -5 - k);          // release time, below 1 → knob 4095
        p.putBlock (block, 20, 1, 5 + k);           // EG trigger
        p.putBlock (block, 21, 1, 2 + k);           // EG shape
        p.putBlock (block, 22, 1, 0xF2 - 2 * k);    // EG mode flags: repeat only
        // EG choice 250 and LFOx choice 2 are the same in both blocks, and choicesOf reads them
        // back as 250 and 2.
        p.putBlock (block, 28, 1, 250);             // EG choice
        p.putBlock (block, 30, 2, -4000 - k);       // EG depth, signed
        p.putBlock (block, 44, 1, 2);               // LFOx choice
        p.putBlock (block, 46, 2, -1 - k);          // LFOx amount
        p.putBlock (block, 48, 1, 2 + k);           // LFO trigger
        p.putBlock (block, 49, 1, 49 + k);          // LFO waveform
        p.putBlock (block, 50, 2, -12 - k);         // LFO frequency: signed
        p.putBlock (block, 52, 2, 3000 + k);        // LFO amount
        p.putBlock (block, 54, 1, 1 + k);           // LFO cross modulation
        p.putBlock (block, 55, 1, 1 + k);           // LFO single-shot

        // Six slots of 6 bytes from offset 60. Slot s feeds control 39 + s, so control 41 (s = 2)
        // shows destination 3, amount -300 and alternate amount 150.
        for (int s = 0; s < 6; ++s)
        {
            p.putBlock (block, 60 + 6 * s, 1, s + 1 + k);                 // alternate destination
            p.putBlock (block, 60 + 6 * s + 2, 2, -100 * (s + 1) - k);    // amount
            p.putBlock (block, 60 + 6 * s + 4, 2, 50 * (s + 1) + k);      // alternate amount
        }
    }

    // Negative frequencies are the ones the restore test below sends on the combo. The 0xFFFF
    // delay, 2000000000 attack and INT_MIN release probe the unsigned and clamping limits.
    const int lfoFrequencies[4] { 4095, -12, 0, -33 };
    const int delays[4] { 100, 101, 102, 0xFFFF };
    const int attacks[4] { 100000, 5000, 24780, 2000000000 };
    const int decays[4] { 115027, 1742, 9, 311286 };
    const int releases[4] { 312077, 0, 1, INT_MIN };
    // Flag bytes 0 to 3 cover every repeat/restart pair: the panel shows repeat as flags & 2 and
    // restart as flags & 1.
    const int flags[4] { 0, 1, 2, 3 };

    for (int x = 0; x < 4; ++x)
    {
        p.putLfo (x, 0, 1, x);                          // trigger
        p.putLfo (x, 1, 1, 10 + x);                     // waveform
        p.putLfo (x, 2, 2, lfoFrequencies[x]);          // frequency, signed
        // x & 1 makes the single-shot toggles alternate 0, 1, 0, 1.
        p.putLfo (x, 5, 1, x & 1);                      // single-shot

        p.putEg (x, 0, 2, delays[x]);
        p.putEg (x, 2, 2, 200 + x);                     // sustain
        p.putEg (x, 4, 4, attacks[x]);
        p.putEg (x, 8, 4, decays[x]);
        p.putEg (x, 12, 4, releases[x]);
        p.putEg (x, 16, 1, 4 + x);                      // trigger
        p.putEg (x, 17, 1, x % 3);                      // shape
        p.putEg (x, 18, 1, flags[x]);                   // mode flags
    }

    return p;
}

// One role of one control that must be set to value; every role not listed must stay unset.
struct Expected
{
    int control, role, value;
};

void expectValues (const PanelPatchReader& reader, const std::vector<Expected>& expected, const std::string& where)
{
    // Controls 39-56: every role named is set to its value, every other role left alone.
    for (int control = 34; control <= 56; ++control)
    {
        // Module -1 and parameter 0 are the form used throughout for the shared controls, whose
        // values follow the reader's active module and choices.
        const auto values = reader.refreshValues (control, -1, 0);

        for (int role = 0; role < PanelPatchReader::numRoles; ++role)
        {
            const Expected* want = nullptr;

            // A later entry for the same control and role overrides an earlier one. Controls 34 to
            // 38 have no entries, so all their roles must stay empty.
            for (const auto& e : expected)
                if (e.control == control && e.role == role)
                    want = &e;

            // Labels each failure with the case, control and role so one run reports every
            // mismatch.
            const auto at = where + ", control " + std::to_string (control) + " role " + std::to_string (role);

            if (want == nullptr)
            {
                // The stray value is printed only to show what was wrongly set.
                EXPECT_FALSE (values.has (role)) << at << " is set to " << values.get (role);
            }
            else
            {
                EXPECT_TRUE (values.has (role)) << at << " is not set";
                EXPECT_EQ (values.get (role), want->value) << at;
            }
        }
    }
}

// Values block 11 holds with k = 0, whatever LFO or EG is chosen. Controls 39-44 are the six
// slots, 47-50 the module's LFO (47's combo is the stored LFOx choice 2), and 56 the envelope
// depth.
std::vector<Expected> moduleOwnValues()
{
    return {
        { 39, main, -100 }, { 39, second, 50 },  { 39, combo, 1 },
        { 40, main, -200 }, { 40, second, 100 }, { 40, combo, 2 },
        { 41, main, -300 }, { 41, second, 150 }, { 41, combo, 3 },
        { 42, main, -400 }, { 42, second, 200 }, { 42, combo, 4 },
        { 43, main, -500 }, { 43, second, 250 }, { 43, combo, 5 },
        { 44, main, -600 }, { 44, second, 300 }, { 44, combo, 6 },
        { 47, main, -1 },   { 47, combo, 2 },
        { 48, combo, 49 },  { 48, toggle, 1 },
        { 49, main, -12 },  { 49, combo, 2 },
        { 50, main, 3000 }, { 50, combo, 1 },
        { 56, main, -4000 },
    };
}

// LFO x as controls 45 and 46 show it: waveform 10 + x and single-shot x & 1 on 45, and on 46 the
// frequency on both knob and combo plus trigger x on combo2.
std::vector<Expected> lfoValues (int x)
{
    const int lfoFrequencies[4] { 4095, -12, 0, -33 };
    return { { 45, combo, 10 + x }, { 45, toggle, x & 1 },
             { 46, main, lfoFrequencies[x] }, { 46, combo, lfoFrequencies[x] }, { 46, combo2, x } };
}

// A choice above 3 shows the module's own envelope from block 11, and combo 56 then shows 4 for
// each such choice, whether 4, 9 or 255. Times go through the knob conversion: attack 312076 reads
// 0, while decay 1 and release -5 read 4095.
std::vector<Expected> envelopeValues (int c)
{
    if (c > 3)   // the module's own envelope
        return { { 51, main, 0xFFF0 }, { 51, combo, 5 }, { 52, main, 0 }, { 52, combo, 2 },
                 { 53, main, 4095 }, { 53, toggle, 2 }, { 54, main, 40000 }, { 54, toggle, 0 },
                 { 55, main, 4095 }, { 56, combo, 4 } };

    const int delays[4] { 100, 101, 102, 0xFFFF };
    // Knobs for the stored times: attack 100000 gives 449, 5000 gives 1631, 24780 gives 1000 and
    // 2000000000 gives 0. Release 312077 gives 0, while 0, 1 and INT_MIN give 4095.
    const int attackKnobs[4] { 449, 1631, 1000, 0 };
    const int decayKnobs[4] { 394, 2048, 4095, 1 };
    const int releaseKnobs[4] { 0, 4095, 4095, 4095 };
    const int flags[4] { 0, 1, 2, 3 };
    // Toggle 53 is the flags' bit value 2 and toggle 54 bit value 1, so EG4's flags 3 show 2 and
    // 1.
    return { { 51, main, delays[c] }, { 51, combo, 4 + c }, { 52, main, attackKnobs[c] }, { 52, combo, c % 3 },
             { 53, main, decayKnobs[c] }, { 53, toggle, flags[c] & 2 }, { 54, main, 200 + c }, { 54, toggle, flags[c] & 1 },
             { 55, main, releaseKnobs[c] }, { 56, combo, c } };
}

// Crosses six LFO choices with seven EG choices. LFO choices 4 and 255 leave controls 45 and 46
// empty, and every EG choice above 3 shows the module's own envelope.
TEST (PanelPatchReaderRefresh, TheSharedControlsShowTheChosenLfoAndEnvelope)
{
    const auto patch = sharedControlsPatch();

    for (const juce::uint8 lfo : { 0, 1, 2, 3, 4, 255 })
    {
        for (const juce::uint8 eg : { 0, 1, 2, 3, 4, 9, 255 })
        {
            // Active module 12 reads block 11. The choices come from the constructor, not from the
            // patch's own 2 and 250.
            const PanelPatchReader reader (patch.bytes.data(), patch.bytes.size(), 12, choicesWith (lfo, eg));
            auto expected = moduleOwnValues();

            if (lfo <= 3)
                for (const auto& e : lfoValues (lfo))
                    expected.push_back (e);

            for (const auto& e : envelopeValues (eg))
                expected.push_back (e);

            expectValues (reader, expected, "lfo " + std::to_string (lfo) + " eg " + std::to_string (eg));
        }
    }
}

TEST (PanelPatchReaderRefresh, TheChoicesAndEveryEnvelopesFlagsComeFromThePatch)
{
    // The stale choices hold values the patch never stores, so each field choicesOf leaves
    // unreplaced would show.
    auto patch = sharedControlsPatch();
    PanelEditChoices stale;
    stale.lfoChoice = 1;
    stale.egChoice = 3;
    stale.egModeFlags = { 3, 3, 3, 3, 3 };

    // choicesOf takes the LFO and EG choices from the patch and rebuilds all five flag entries:
    // EG1-EG4 from the global EG records, and entry 4 from the module's block, 0xF2 & 3 = 2.
    const auto choices = PanelPatchReader::choicesOf (patch.bytes.data(), patch.bytes.size(), 12, stale);
    EXPECT_EQ (choices.lfoChoice, 2);
    EXPECT_EQ (choices.egChoice, 250);
    // EG1..EG4 as stored, then the active module's 0xF2 with the bits that mean nothing dropped.
    EXPECT_EQ (choices.egModeFlags, (std::array<juce::uint8, 5> { 0, 1, 2, 3, 2 }));

    // The neighbour module reads its own block.
    const auto neighbour = PanelPatchReader::choicesOf (patch.bytes.data(), patch.bytes.size(), 13, stale);
    // Block 12 stores 0xF2 - 14 = 0xE4, whose low two bits are 0, unlike block 11's 2.
    EXPECT_EQ (neighbour.egModeFlags[4], (0xF2 - 14) & 3);

    // A record too short to be a patch changes nothing.
    EXPECT_EQ (PanelPatchReader::choicesOf (patch.bytes.data(), 4095, 12, stale), stale);
    // A null pointer counts as too short even with a full size.
    EXPECT_EQ (PanelPatchReader::choicesOf (nullptr, 4096, 12, stale), stale);
}

TEST (PanelPatchReaderRefresh, ModuleKnobsShowBasePlusOffsetWithinTheirRange)
{
    struct Case
    {
        const char* what;
        int control, module;
        long long base, baseOffset;
        int shown;
    };

    // base is the block's 32-bit field at offset 0 and baseOffset the signed 16-bit one at 58;
    // shown is their sum brought into range. Pitches 3, 10 and 17 divide by 3 and clamp to
    // 0..12000 (18002 / 3 = 6000, 297 / 3 = 99). Master pitch 1 clamps to -4095..4095 and levels
    // to 0..4095. The sum must not wrap: INT_MAX + 32767 still shows the cap 12000.
    const Case cases[] {
        { "OSC1 pitch: 18002 / 3",               3,  3,  18000, 2, 6000 },
        { "OSC2 pitch truncates",                10, 10, 35999, 0, 11999 },
        { "OSC3 pitch, offset negative",         17, 17, 300, -3, 99 },
        { "a pitch below 0",                     3,  3,  -5, 0, 0 },
        { "a pitch beyond 36000",                10, 10, 40000, 0, 12000 },
        { "a pitch whose sum overflows 32 bits", 17, 17, INT_MAX, 32767, 12000 },
        { "master pitch, signed",                1,  1,  100, -300, -200 },
        { "master pitch overflowing downward",   1,  1,  INT_MIN, -1, -4095 },
        { "master pitch overflowing upward",     1,  1,  INT_MAX, 1, 4095 },
        { "a level cannot be negative",          2,  2,  -200, 0, 0 },
        { "a level beyond 4095",                 2,  2,  5000, 0, 4095 },
        { "a level overflowing downward",        22, 22, INT_MIN, -32768, 0 },
        { "module 29's block",                   29, 29, 1111, 1, 1112 },
        { "LPF2 frequency: module 31, block 29", 30, 31, 2222, 0, 2222 },
        { "LPF2 output: module 33, block 31",    32, 33, 3333, 0, 3333 },
        { "OUTPUT level: module 35, block 32",   33, 35, 444, 0, 444 },
    };

    // Module number to block for the modules the cases use. -1 marks modules 0, 30 and 34, which
    // no case indexes.
    const int blocks[36] { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                           21, 22, 23, 24, 25, 26, 27, 28, -1, 29, 30, 31, -1, 32 };

    for (const auto& c : cases)
    {
        // A fresh zeroed patch per case, so no earlier case's fields leak into this one.
        Patch patch;
        const auto block = blocks[c.module];
        patch.putBlock (block, 0, 4, c.base);
        patch.putBlock (block, 58, 2, c.baseOffset);
        // The option and note-tracking bytes of a fixed knob's block show on its combo and combo2.
        patch.putBlock (block, 56, 1, 200);   // option
        patch.putBlock (block, 57, 1, 6);     // note tracking

        // The active module 5 and the choices play no part in a fixed knob, which is read at
        // c.module's block.
        const PanelPatchReader reader (patch.bytes.data(), patch.bytes.size(), 5, choicesWith (0, 0));
        const auto values = reader.refreshValues (c.control, c.module, 1);
        EXPECT_EQ (values.get (main), c.shown) << c.what;
        EXPECT_EQ (values.get (combo), 200) << c.what;
        EXPECT_EQ (values.get (combo2), 6) << c.what;
        EXPECT_FALSE (values.has (second) || values.has (toggle)) << c.what;

        // With true, as used here for the fixed controls 1 to 33, the restore returns only the
        // slider's value and names main as the role to send; the combos are not restored.
        const auto restored = reader.restoreValues (c.control, true, c.module, 1, false);
        EXPECT_EQ (restored.get (main), c.shown) << c.what;
        EXPECT_EQ (restored.roleToSend, main) << c.what;
        EXPECT_FALSE (restored.has (combo)) << c.what;

        // A fixed record of another parameter reads nothing.
        EXPECT_TRUE (reader.refreshValues (c.control, c.module, 64).isEmpty()) << c.what;
        EXPECT_TRUE (reader.restoreValues (c.control, true, c.module, 64, false).isEmpty()) << c.what;
    }
}

TEST (PanelPatchReaderRefresh, ModuleNumbersReadTheirBlocks)
{
    struct Case { int module, block; };
    // Modules 1-29 read block module - 1, and 30 shares block 28. Modules 31-33 read blocks 29-31,
    // 34 and 35 share block 32, and any number outside 1..35 falls back to block 32.
    const Case cases[] { { 1, 0 }, { 2, 1 }, { 29, 28 }, { 30, 28 }, { 31, 29 }, { 33, 31 }, { 34, 32 }, { 35, 32 },
                         { 0, 32 }, { -1, 32 }, { 36, 32 }, { 1000, 32 }, { INT_MIN, 32 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PanelPatchReader::blockIndexOf (c.module), c.block) << "module " << c.module;

        // The active module's envelope depth comes from that block.
        Patch patch;
        patch.putBlock (c.block, 30, 2, -1234);
        // EG choice 255 selects the module's own envelope, so control 56's depth must come from
        // the block blockIndexOf names.
        const PanelPatchReader reader (patch.bytes.data(), patch.bytes.size(), c.module, choicesWith (0, 255));
        EXPECT_EQ (reader.refreshValues (56, -1, 5).get (main), -1234) << "module " << c.module;
    }
}

TEST (PanelPatchReaderRefresh, EnvelopeKnobsShowWhatTheHostParametersShow)
{
    // Stored times from the longest to below the shortest, the short ones closely.
    struct Case { int time, knob; };
    // Times fall down the table while knobs rise: 312076 and above show 0, and 9 and below all
    // show 4095.
    const Case cases[] {
        { INT_MAX, 0 }, { 312076, 0 }, { 311286, 1 }, { 298922, 17 }, { 134249, 333 }, { 115027, 394 },
        { 24780, 1000 }, { 4973, 1633 }, { 1742, 2048 }, { 300, 2742 }, { 200, 2902 }, { 151, 3013 },
        { 120, 3104 }, { 75, 3289 }, { 40, 3537 }, { 25, 3723 }, { 14, 3952 }, { 11, 4047 }, { 10, 4085 },
        { 9, 4095 }, { 1, 4095 }, { 0, 4095 }, { INT_MIN, 4095 },
    };

    // The module's own envelope (LPF1 Frequency, module 24 in block 23) and EG3.
    struct Place { int control, moduleParameter, offset; };
    // Each place pairs a control with the module's own parameter number and the time's offset in
    // the block. The EG record holds the same field 4 bytes earlier.
    const Place places[] { { 52, 11, 8 }, { 53, 12, 12 }, { 55, 14, 16 } };
    constexpr int module = 24, block = 23, eg = 2;
    // EG3's attack, decay and release host parameters on module 0: 22, 30 and 46.
    const int globalParameters[] { 20 + eg, 28 + eg, 44 + eg };

    KelpoEditPluginAudioProcessor processor;
    processor.midiProcessor->stopMidiThread();

    for (const auto& c : cases)
    {
        Patch patch;

        for (const auto& place : places)
        {
            patch.putBlock (block, place.offset, 4, c.time);
            // The same time goes into the block and into EG3, so both envelopes must give the same
            // knob.
            patch.putEg (eg, place.offset - 4, 4, c.time);
        }

        for (size_t i = 0; i < std::size (places); ++i)
        {
            const auto& place = places[i];

            // Each time and control is checked twice: on the module's own envelope and on EG3.
            for (const bool global : { false, true })
            {
                const auto where = "time " + std::to_string (c.time) + ", control " + std::to_string (place.control)
                                 + (global ? " on EG3" : " on the module's envelope");
                // EG choice 2 reads EG3; 255 reads the module's envelope.
                const PanelPatchReader reader (patch.bytes.data(), patch.bytes.size(), module, choicesWith (0, global ? eg : 255));
                const auto knob = reader.refreshValues (place.control, -1, 0).get (main);
                EXPECT_EQ (knob, c.knob) << where;

                const auto parameterModule = global ? 0 : module;
                const auto parameterNumber = global ? globalParameters[i] : place.moduleParameter;
                auto* parameter = processor.findParameterForNRPN (parameterModule, parameterNumber);
                ASSERT_NE (parameter, nullptr) << where;

                // wire / 128 and wire % 128 split the wire value into the two 7-bit halves
                // setValueFromNRPN takes, so a wire of 9192 arrives as 71 and 104.
                const auto wire = PatchParameterMap::wireValueOf (patch.bytes.data(), parameterModule, parameterNumber);
                parameter->setValueFromNRPN ((juce::uint8) (wire / 128), (juce::uint8) (wire % 128));
                // The host parameter fed from the same record must land on the knob the panel
                // shows.
                EXPECT_EQ (parameter->get(), knob) << where << ", host parameter " << parameter->getName (100);
            }
        }
    }
}

TEST (PanelPatchReaderRefresh, ARecordTooShortShowsNothing)
{
    const auto patch = sharedControlsPatch();

    // Sizes 0, 208 and 4095 all fall short of 4096 bytes. Every control, fixed (1-33) or shared,
    // must then read and restore nothing.
    for (const size_t size : { (size_t) 0, (size_t) 208, (size_t) 4095 })
    {
        const PanelPatchReader reader (patch.bytes.data(), size, 12, choicesWith (0, 0));

        for (int control = 1; control <= 56; ++control)
        {
            EXPECT_TRUE (reader.refreshValues (control, control, 1).isEmpty()) << control;
            EXPECT_TRUE (reader.restoreValues (control, control <= 33, control, 1, false).isEmpty()) << control;
        }
    }
}

TEST (PanelPatchReaderRestore, ReadsTheStoredPatchAtTheChoicesThePanelShows)
{
    // The stored copy's own choices (EG1, LFO1) differ from the edit buffer's: the panel edits
    // EG3 and LFO2, so the restore must read those.
    auto stored = sharedControlsPatch();
    // Block 11's EG and LFOx choices are set to 0, so reading the patch's choices instead of the
    // panel's would show EG1 and LFO1 values.
    stored.putBlock (11, 28, 1, 0);
    stored.putBlock (11, 44, 1, 0);

    const PanelPatchReader reader (stored.bytes.data(), stored.bytes.size(), 12, choicesWith (1, 2));

    struct Case { int control; bool second; int role, value; };
    // Expected values are EG3's or block 11's. 102 is EG3's delay, 1000 its attack knob from 24780
    // and 202 its sustain, and release 1 shows 4095. The second flag picks the second slider of 39
    // and 44.
    const Case cases[] {
        { 39, false, main, -100 }, { 39, true, second, 50 }, { 44, false, main, -600 }, { 44, true, second, 300 },
        { 47, false, main, -1 }, { 49, false, main, -12 }, { 50, false, main, 3000 },
        { 51, false, main, 102 }, { 52, false, main, 1000 }, { 53, false, main, 4095 }, { 54, false, main, 202 },
        { 55, false, main, 4095 }, { 56, false, main, -4000 },
    };

    for (const auto& c : cases)
    {
        const auto values = reader.restoreValues (c.control, false, -1, 0, c.second);
        // Only the role to send may be set, which the loop after it checks.
        EXPECT_EQ (values.roleToSend, c.role) << c.control;
        EXPECT_EQ (values.get (c.role), c.value) << c.control;

        for (int role = 0; role < PanelPatchReader::numRoles; ++role)
            EXPECT_EQ (values.has (role), role == c.role) << c.control << " role " << role;
    }

    // The module's own envelope when the panel shows it.
    const PanelPatchReader moduleEg (stored.bytes.data(), stored.bytes.size(), 12, choicesWith (1, 4));
    EXPECT_EQ (moduleEg.restoreValues (51, false, -1, 0, false).get (main), 0xFFF0);
    EXPECT_EQ (moduleEg.restoreValues (54, false, -1, 0, false).get (main), 40000);

    // Controls without a restorable slider keep their value.
    for (int control : { 34, 35, 38, 45, 48 })
        EXPECT_TRUE (reader.restoreValues (control, false, -1, 0, false).isEmpty()) << control;
}

TEST (PanelPatchReaderRestore, TheFlagsComeFromThePatchAndTheChoicesStay)
{
    const auto editBuffer = sharedControlsPatch();
    PanelEditChoices shown;
    shown.lfoChoice = 3;
    shown.egChoice = 1;
    shown.egModeFlags = { 3, 3, 0, 0, 1 };

    // withModeFlagsOf keeps the shown LFO and EG choices and overwrites only the five flag entries
    // from the record. A 100-byte record returns the choices unchanged.
    const auto choices = PanelPatchReader::withModeFlagsOf (editBuffer.bytes.data(), editBuffer.bytes.size(), 12, shown);
    EXPECT_EQ (choices.lfoChoice, 3);
    EXPECT_EQ (choices.egChoice, 1);
    EXPECT_EQ (choices.egModeFlags, (std::array<juce::uint8, 5> { 0, 1, 2, 3, 2 }));

    EXPECT_EQ (PanelPatchReader::withModeFlagsOf (editBuffer.bytes.data(), 100, 12, shown), shown);
}

TEST (PanelPatchReaderRestore, AClockDivisionRestoresAsTheDivision)
{
    const auto stored = sharedControlsPatch();   // LFO1 4095, LFO2 -12 (1/4t), LFO3 0, LFO4 -33

    struct Case { juce::uint8 lfo; int frequency, roleToSend; };
    // Negative frequencies restore with combo as the role to send, and non-negative ones with
    // main; both roles carry the stored value.
    const Case cases[] { { 0, 4095, main }, { 1, -12, combo }, { 2, 0, main }, { 3, -33, combo } };

    for (const auto& c : cases)
    {
        const PanelPatchReader reader (stored.bytes.data(), stored.bytes.size(), 12, choicesWith (c.lfo, 255));
        const auto values = reader.restoreValues (46, false, -1, 1, false);
        EXPECT_EQ (values.roleToSend, c.roleToSend) << "LFO " << (int) c.lfo;
        EXPECT_EQ (values.get (main), c.frequency) << "LFO " << (int) c.lfo;
        EXPECT_EQ (values.get (combo), c.frequency) << "LFO " << (int) c.lfo;
    }

    // An LFO the panel cannot reach restores nothing.
    for (const juce::uint8 lfo : { 4, 255 })
    {
        // LFO choices 4 and 255 reach no global LFO, so control 46 has nothing to restore.
        const PanelPatchReader reader (stored.bytes.data(), stored.bytes.size(), 12, choicesWith (lfo, 255));
        EXPECT_TRUE (reader.restoreValues (46, false, -1, 1, false).isEmpty());
    }
}
} // namespace
} // namespace kelpo
