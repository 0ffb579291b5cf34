/*
 * Tests the plugin's 354 host-automatable parameters. It checks their order, ids, names, ranges
 * and NRPN addresses, and that their starting values match the first factory preset. A program
 * change or state restore must update them before the call returns. Host changes leave through the
 * MIDI thread: WireRig feeds every sent MIDI message to an NrpnAssembler and hands out the
 * completed entries as module, number and two seven-bit value bytes. Values from the synthesizer
 * enter through setValueFromNRPN and must not be echoed back. The later tests set values from
 * several threads, check the audio-thread path for allocations and locks, and check a flood of
 * changes that piles up while the MIDI thread is held.
 */
#include <gtest/gtest.h>

#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/HostParameterTable.h"
#include "core/KelpoPluginParameter.h"
#include "core/FactoryBanks.h"
#include "core/Records.h"
#include "link/PatchParameterMap.h"
#include "support/AllocationCounter.h"
#include "support/LinkTestRig.h"
#include "support/NrpnAssembler.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace kelpo
{
namespace
{
using Entry = test::NrpnAssembler::Entry;

KelpoPluginParameter& parameterAt (KelpoEditPluginAudioProcessor& processor, int index)
{
    // Every registered parameter is taken to be a KelpoPluginParameter and the cast result is
    // dereferenced unchecked, so the index must lie among the 354 registered.
    return *dynamic_cast<KelpoPluginParameter*> (processor.getParameters()[index]);
}

KelpoPluginParameter& parameterNamed (KelpoEditPluginAudioProcessor& processor, const juce::String& name)
{
    // A linear search by display name, which getName limits to 100 characters. Throwing makes a
    // misspelt name fail the test instead of reaching a null dereference.
    for (auto* p : processor.getParameters())
        if (p->getName (100) == name)
            return *dynamic_cast<KelpoPluginParameter*> (p);

    throw std::runtime_error ("no parameter " + name.toStdString());
}

// What a host does when it automates a parameter.
void hostSets (KelpoPluginParameter& parameter, int value)
{
    // setValue is called through the base class, the way a host reaches it, after convertTo0to1
    // has turned the plain value into the 0..1 form a host sends.
    juce::AudioProcessorParameter& asSeenByTheHost = parameter;
    asSeenByTheHost.setValue (parameter.convertTo0to1 ((float) value));
}

// Host changes reach the synthesizer's port as NRPN through the MIDI thread.
struct WireRig
{
    // Connects the link test rig on construction, so the processor's MIDI output is captured from
    // the start.
    WireRig() { rig.connect(); }

    /** Waits until `count` more NRPN entries have arrived and returns everything new. */
    std::vector<Entry> waitForEntries (size_t count)
    {
        // The goal counts from all entries assembled so far, so entries already handed out cannot
        // satisfy it.
        const auto target = assembler.completed.size() + count;
        test::LinkTestRig::waitFor ([&]
        {
            // Each poll drains the MIDI messages sent since the last poll into the assembler,
            // which collects them into completed four-byte entries.
            for (const auto& message : rig.takeSent())
                assembler.feed (message);

            return assembler.completed.size() >= target;
        });

        // Returns everything past the entries already handed out, which can be more than count if
        // more arrived in the same poll; taken then moves to the end.
        std::vector<Entry> fresh (assembler.completed.begin() + (long) taken, assembler.completed.end());
        taken = assembler.completed.size();
        return fresh;
    }

    /** What has arrived since the last look, without waiting. */
    std::vector<Entry> takeEntries() { return waitForEntries (0); }

    test::LinkTestRig rig;
    KelpoEditPluginAudioProcessor& processor = rig.getProcessor();
    test::NrpnAssembler assembler;
    // Number of completed entries already handed out by waitForEntries.
    size_t taken = 0;
};

struct ValueRecorder : juce::AudioProcessorParameter::Listener
{
    // Keeps each value the listeners are notified of, in order, so a test sees exactly what a host
    // would be told.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};
} // namespace

TEST (HostParameters, RegisteredInOrderWithTheirIdsNamesRangesAndAddresses)
{
    KelpoEditPluginAudioProcessor processor;
    // 354 parameters in all. The cases sample the first, the last and points between, and check
    // that the NRPN lookup returns the very same object.
    ASSERT_EQ (processor.getParameters().size(), 354);

    struct Case { int index; const char* name; const char* id; int module, number, minimum, maximum; };
    // E.g. index 0 is MASTER Pitch at module 1, number 1, ranging from -4095 to 4095, while
    // indices from 330 on sit in module 0.
    const Case cases[] {
        { 0,   "MASTER Pitch", "MASTERPitch", 1, 1, -4095, 4095 },
        { 1,   "MASTER Pitch- LFOx mod depth", "MASTERPitch-LFOxmoddepth", 1, 20, -4095, 4095 },
        { 2,   "MASTER Pitch- LFO mod depth", "MASTERPitch-LFOmoddepth", 1, 26, -4095, 4095 },
        { 3,   "MASTER Pitch- LFO frequency", "MASTERPitch-LFOfrequency", 1, 25, 0, 4095 },
        { 4,   "MASTER Pitch- EG mod depth", "MASTERPitch-EGmoddepth", 1, 5, -4095, 4095 },
        { 9,   "MASTER Pitch- EG release", "MASTERPitch-EGrelease", 1, 14, 0, 4095 },
        { 10,  "OSC1 Level", "OSC1Level", 2, 1, 0, 4095 },
        { 11,  "OSC1 Level- LFOx mod depth", "OSC1Level-LFOxmoddepth", 2, 20, -4095, 4095 },
        { 20,  "OSC1 Pitch", "OSC1Pitch", 3, 1, 0, 12000 },
        { 96,  "OSC2 Pitch- EG attack", "OSC2Pitch-EGattack", 10, 11, 0, 4095 },
        { 160, "OSC3 Pitch", "OSC3Pitch", 17, 1, 0, 12000 },
        { 280, "FEEDBACK/EXTERN Input Level", "FEEDBACK/EXTERNInputLevel", 29, 1, 0, 4095 },
        { 290, "LPF2 Frequency", "LPF2Frequency", 31, 1, 0, 4095 },
        { 320, "OUTPUT Level", "OUTPUTLevel", 35, 1, 0, 4095 },
        { 328, "OUTPUT Level- EG sustain", "OUTPUTLevel-EGsustain", 35, 13, 0, 4095 },
        { 329, "OUTPUT Level- EG release", "OUTPUTLevel-EGrelease", 35, 14, 0, 4095 },
        { 330, "LFO1 Frequency", "LFO1Frequency", 0, 4, 0, 4095 },
        { 333, "LFO4 Frequency", "LFO4Frequency", 0, 7, 0, 4095 },
        { 334, "EG1 Delay", "EG1Delay", 0, 12, 0, 4095 },
        { 335, "EG1 Attack", "EG1Attack", 0, 20, 0, 4095 },
        { 339, "EG2 Delay", "EG2Delay", 0, 13, 0, 4095 },
        { 353, "EG4 Release", "EG4Release", 0, 47, 0, 4095 },
    };

    for (const auto& c : cases)
    {
        auto& p = parameterAt (processor, c.index);
        EXPECT_EQ (p.getName (100), c.name) << c.index;
        EXPECT_EQ (p.getParameterID(), c.id) << c.index;
        EXPECT_EQ (p.getModule(), c.module) << c.index;
        EXPECT_EQ (p.getParameterNumber(), c.number) << c.index;
        EXPECT_EQ (p.getRange().getStart(), c.minimum) << c.index;
        EXPECT_EQ (p.getRange().getEnd(), c.maximum) << c.index;
        EXPECT_EQ (processor.findParameterForNRPN (c.module, c.number), &p) << c.index;
    }
}

TEST (HostParameters, EveryParameterStartsAtTheFirstPresetsValueAndHasItsOwnAddressAndId)
{
    KelpoEditPluginAudioProcessor processor;
    std::set<int> keys;
    std::set<juce::String> ids;
    const auto* firstPreset = FactoryBanks::getPatch (0, 0);
    // A copy of the first factory preset's 4096 bytes, into which each parameter writes its own
    // value back.
    std::vector<juce::uint8> sentBack (firstPreset, firstPreset + 4096);

    for (auto* base : processor.getParameters())
    {
        auto& p = *dynamic_cast<KelpoPluginParameter*> (base);

        // The value shown, and the default hosts are told, is the sound: sent back to the
        // synthesizer it would change nothing of the first preset.
        const juce::AudioProcessorParameter& asSeenByTheHost = p;
        EXPECT_EQ (asSeenByTheHost.getDefaultValue(), asSeenByTheHost.getValue()) << p.getName (100);
        // The plain value becomes a wire value, split into high and low seven-bit bytes as an NRPN
        // entry and written into the copy. The copy must then still equal the preset byte for
        // byte.
        const auto wire = HostParameterTable::toWireValue (p.getModule(), p.getParameterNumber(), p.get());
        const juce::uint8 entry[4] { (juce::uint8) p.getModule(), (juce::uint8) p.getParameterNumber(),
                                     (juce::uint8) (wire / 128), (juce::uint8) (wire % 128) };
        PatchParameterMap::writeNrpn (sentBack.data(), entry);
        EXPECT_EQ (std::memcmp (sentBack.data(), firstPreset, 4096), 0) << p.getName (100);
        // The copy is reset, so one parameter's mismatch cannot show up again under the next
        // parameter's name.
        std::memcpy (sentBack.data(), firstPreset, 4096);

        EXPECT_EQ (p.getLabel(), "");
        // Numbers stay below 128, so module * 128 + number is a distinct key per address; 354
        // distinct keys and 354 distinct ids mean no two parameters share either.
        keys.insert (p.getModule() * 128 + p.getParameterNumber());
        ids.insert (p.getParameterID());
        // Modules 30 and 34 carry no parameters, and the lookup must find nothing at (30, 1) or at
        // (0, 8).
        EXPECT_NE (p.getModule(), 30);
        EXPECT_NE (p.getModule(), 34);
    }

    EXPECT_EQ (keys.size(), 354u);
    EXPECT_EQ (ids.size(), 354u);
    EXPECT_EQ (processor.findParameterForNRPN (30, 1), nullptr);
    EXPECT_EQ (processor.findParameterForNRPN (0, 8), nullptr);
}

TEST (HostParameters, AProgramChangeOrARestoreShowsTheNewSoundWhenItReturns)
{
    // On any thread and without waiting for the MIDI thread or the message thread.
    KelpoEditPluginAudioProcessor processor;
    auto& state = processor.pluginState;
    // Preset 9 is copied, changed by four NRPN writes, given a fresh patch header and stored back,
    // so program 9 holds these edits.
    std::vector<juce::uint8> record (state.getStoredPreset (9), state.getStoredPreset (9) + 4096);
    const juce::uint8 edits[][4] { { 2, 1, 64, 99 }, { 1, 1, 40, 0 }, { 0, 20, 70, 5 }, { 24, 11, 66, 1 } };

    for (const auto& e : edits)
        PatchParameterMap::writeNrpn (record.data(), e);

    Records::renewHeader (record.data(), Records::patch);
    ASSERT_TRUE (state.storePreset (9, record.data()));

    // Counts the parameters whose value differs from what valueForWire makes of the patch's wire
    // value at their address, given their range; zero means every parameter shows that patch.
    const auto showsPatch = [&] (const juce::uint8* patch)
    {
        int wrong = 0;

        for (auto* base : processor.getParameters())
        {
            auto& p = *dynamic_cast<KelpoPluginParameter*> (base);
            const auto wire = PatchParameterMap::wireValueOf (patch, p.getModule(), p.getParameterNumber());
            wrong += p.get() != KelpoPluginParameter::valueForWire (p.getModule(), p.getParameterNumber(),
                                                                   (int) p.getRange().getStart(), (int) p.getRange().getEnd(), wire);
        }

        return wrong;
    };

    // The program change runs on another thread and is joined, then the parameters are checked at
    // once, without waiting for the MIDI thread or the message thread.
    std::thread host ([&] { processor.setCurrentProgram (9); });
    host.join();
    EXPECT_EQ (showsPatch (record.data()), 0);
    // The edit {2, 1, 64, 99} put the wire value 64 * 128 + 99 = 8291 at OSC1 Level; less the 8192
    // offset, that is 99.
    EXPECT_EQ (processor.findParameterForNRPN (2, 1)->get(), 99);

    juce::MemoryBlock saved;
    KelpoEditPluginAudioProcessor other;
    // The state saved by a freshly made processor is restored, after which every parameter must
    // show the first factory preset.
    other.getStateInformation (saved);
    host = std::thread ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); });
    host.join();
    EXPECT_EQ (showsPatch (FactoryBanks::getPatch (0, 0)), 0);
}

TEST (HostParameters, HostChangesGoOutAsNrpnEntries)
{
    WireRig wire;

    struct Case { const char* name; int value; Entry expected; };
    // OSC1 Pitch goes out unshifted, e.g. 6000 = 46 * 128 + 112, while the others add 8192. So
    // MASTER Pitch -4095 becomes 4097 = 32 * 128 + 1, and OSC1 Level 0 becomes 8192 = 64 * 128 +
    // 0.
    const Case cases[] {
        { "OSC1 Pitch", 6000, { 3, 1, 46, 112 } },
        { "OSC1 Pitch", 0, { 3, 1, 0, 0 } },
        { "OSC1 Pitch", 12000, { 3, 1, 93, 96 } },
        { "MASTER Pitch", -4095, { 1, 1, 32, 1 } },
        { "MASTER Pitch", 4095, { 1, 1, 95, 127 } },
        { "OSC1 Level", 4095, { 2, 1, 95, 127 } },
        { "OSC1 Level", 0, { 2, 1, 64, 0 } },
        { "OSC2 Level- LFOx mod depth", -4095, { 9, 20, 32, 1 } },
        { "EG1 Delay", 0, { 0, 12, 64, 0 } },
        { "LFO1 Frequency", 100, { 0, 4, 64, 100 } },
        { "EG4 Release", 4095, { 0, 47, 95, 127 } },
    };

    for (const auto& c : cases)
    {
        hostSets (parameterNamed (wire.processor, c.name), c.value);
        // waitForEntries returns everything new, so the comparison also fails if one change
        // produced more than one entry.
        EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { c.expected })) << c.name << " " << c.value;
    }
}

TEST (HostParameters, SynthesizerValuesReachTheHostAtTheSynthesizersNumbers)
{
    WireRig wire;

    struct Case { const char* name; int wire; int expected; };
    // Wire values arrive as two seven-bit bytes, and the parameter must hold the plain value kept
    // within its range. E.g. OSC1 Level's 4096 is -4096 after the offset and ends at its minimum,
    // 0.
    const Case cases[] {
        { "MASTER Pitch", 8192 - 4095, -4095 },
        { "MASTER Pitch", 8192 + 4095, 4095 },
        { "MASTER Pitch", 8192, 0 },
        { "OSC1 Pitch", 0, 0 },
        { "OSC1 Pitch", 12000, 12000 },
        { "OSC2 Pitch", 13000, 12000 },          // beyond the range: the limit
        { "OSC1 Level- EG mod depth", 8192 - 4095, -4095 },
        { "OSC1 Level- EG mod depth", 8192 + 4095, 4095 },
        { "OSC1 Level", 8192, 0 },
        { "OSC1 Level", 8192 + 4095, 4095 },
        { "OSC1 Level", 4096, 0 },               // below the range
        { "LFO1 Frequency", 8192 + 100, 100 },
        { "EG3 Sustain", 8192 + 4095, 4095 },
    };

    for (const auto& c : cases)
    {
        auto& p = parameterNamed (wire.processor, c.name);
        p.setValueFromNRPN ((juce::uint8) (c.wire / 128), (juce::uint8) (c.wire % 128));
        EXPECT_EQ (p.get(), c.expected) << c.name << " " << c.wire;
    }

    // Nothing was sent back: the one change after them is the first thing on the wire.
    hostSets (parameterNamed (wire.processor, "EG1 Decay"), 77);
    // 77 goes out as 8192 + 77 = 64 * 128 + 77.
    EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { { 0, 28, 64, 77 } }));
}

TEST (HostParameters, TheHostIsOnlyToldValuesFromZeroToOne)
{
    KelpoEditPluginAudioProcessor processor;
    auto& pitch = parameterNamed (processor, "OSC2 Pitch");
    auto& level = parameterNamed (processor, "OSC1 Level");
    // One recorder listens to both parameters, so the values arrive in call order: pitch first,
    // then level.
    ValueRecorder recorder;
    pitch.addListener (&recorder);
    level.addListener (&recorder);

    pitch.setValueFromNRPN (101, 72);   // 13000
    level.setValueFromNRPN (32, 0);     // 4096, that is -4096 after the offset

    pitch.removeListener (&recorder);
    level.removeListener (&recorder);

    ASSERT_EQ (recorder.values.size(), 2u);
    // A value beyond either end is reported as that end: 1 above the range and 0 below it.
    EXPECT_EQ (recorder.values[0], 1.0f);
    EXPECT_EQ (recorder.values[1], 0.0f);
}

TEST (HostParameters, OnlyTheEchoOfASynthesizerValueIsSwallowed)
{
    WireRig wire;
    auto& lfo = parameterNamed (wire.processor, "LFO1 Frequency");

    // The bytes 64 and 100 are wire value 8292, so the parameter holds 100, the value the host is
    // then told.
    lfo.setValueFromNRPN (64, 100);
    EXPECT_EQ (lfo.get(), 100);

    hostSets (lfo, 100);                    // the host echoing what it was told: not sent
    hostSets (lfo, 300);                    // the next genuine change: sent
    // 300 goes out as 8192 + 300 = 8492 = 66 * 128 + 44.
    EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { { 0, 4, 66, 44 } }));

    lfo.setValueFromNRPN (64, 7);
    hostSets (lfo, 8);                      // no echo came: a different value is the user's
    EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { { 0, 4, 64, 8 } }));
    hostSets (lfo, 7);                      // and the synthesizer's value after it is real too
    EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { { 0, 4, 64, 7 } }));
}

TEST (HostParameters, APanelEditMovesItsHostParameterAndReachesTheSynthesizerOnce)
{
    WireRig wire;
    auto& level = parameterNamed (wire.processor, "OSC1 Level");
    const juce::uint8 nrpn[4] { 2, 1, 72, 0 };     // 1024 after the offset

    // The edit enters through the link's editor NRPN queue, and the parameter must already hold
    // 1024 when the call returns.
    wire.rig.link().sendParameterChange (MidiJob::queueEditorNrpn, nrpn);
    EXPECT_EQ (level.get(), 1024);
    EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { { 2, 1, 72, 0 } }));

    // The parameter did not send it a second time: the next thing on the wire is this.
    hostSets (parameterNamed (wire.processor, "EG1 Decay"), 77);
    EXPECT_EQ (wire.waitForEntries (1), (std::vector<Entry> { { 0, 28, 64, 77 } }));
}

TEST (HostParameters, ChangesFromSeveralThreadsAtOnceEndAtEachParametersLastValue)
{
    WireRig wire;
    constexpr int changesEach = 80;
    // Indices 10, 20 and 330 are OSC1 Level, OSC1 Pitch and LFO1 Frequency. Each thread sets its
    // own parameter to 1000 through 1079; offsetOf gives OSC1 Pitch's key no offset and the other
    // two 8192, matching how each goes out.
    const int indices[] { 10, 20, 330 };
    std::vector<std::thread> threads;

    for (auto index : indices)
        threads.emplace_back ([&wire, index]
        {
            auto& p = parameterAt (wire.processor, index);

            for (int i = 0; i < changesEach; ++i)
                hostSets (p, 1000 + i);
        });

    for (auto& t : threads)
        t.join();

    // Values the MIDI thread had no time for may be replaced by later ones, but each
    // parameter ends at its last value and never goes back to an older one.
    const auto offsetOf = [] (int key) { return key == 3 * 128 + 1 ? 0 : 8192; };
    std::map<int, std::vector<int>> valuesByParameter;

    const auto allAtTheirLastValue = [&]
    {
        for (const auto& e : wire.takeEntries())
            valuesByParameter[e[0] * 128 + e[1]].push_back (e[2] * 128 + e[3]);

        // All three parameters must have appeared, and each one's newest value must be 1079 plus
        // its offset; until then waitFor keeps polling.
        if (valuesByParameter.size() != 3)
            return false;

        for (const auto& [key, values] : valuesByParameter)
            if (values.back() != 1000 + changesEach - 1 + offsetOf (key))
                return false;

        return true;
    };

    EXPECT_TRUE (test::LinkTestRig::waitFor (allAtTheirLastValue));

    for (const auto& [key, values] : valuesByParameter)
    {
        // With less_equal as the comparison, is_sorted passes only when each value is strictly
        // above the one before, so a repeated or older value fails; no value may lie below the
        // first one set.
        EXPECT_TRUE (std::is_sorted (values.begin(), values.end(), std::less_equal<int>())) << key;
        EXPECT_GE (values.front(), 1000 + offsetOf (key)) << key;
    }
}

// Hosts automate on the audio thread: our part of setting a value must neither allocate
// nor lock. The framework's own listener notification takes its listener lock; nothing
// more may be added to it.
TEST (HostParameters, HostAutomationOnTheAudioThreadNeitherAllocatesNorLocks)
{
    WireRig wire;   // the MIDI thread sends meanwhile; its work is counted on its own thread
    std::map<int, int> expected;
    // Totals per kind of call, over both rounds and all parameters.
    std::size_t setValueAllocations = 0, setValueLocks = 0;
    std::size_t notifyingAllocations = 0, notifyingLocks = 0, frameworkLocks = 0;

    for (int round = 0; round < 2; ++round)
        for (auto* base : wire.processor.getParameters())
        {
            auto& p = *dynamic_cast<KelpoPluginParameter*> (base);
            juce::AudioProcessorParameter& asSeenByTheHost = p;
            // The second round uses values one above the first round's, so each parameter gets
            // values that differ from the first round's.
            const auto value = (int) p.getRange().getStart() + 10 + round;
            const auto first = p.convertTo0to1 ((float) value);
            const auto second = p.convertTo0to1 ((float) value + 100.0f);

            {
                // Each counter is scoped to a single call, so only that call's allocations and
                // locks are counted.
                test::AllocationCounter counter;
                asSeenByTheHost.setValue (first);
                setValueAllocations += counter.getAllocations();
                setValueLocks += counter.getLocks();
            }
            {
                test::AllocationCounter counter;
                asSeenByTheHost.setValueNotifyingHost (second);
                notifyingAllocations += counter.getAllocations();
                notifyingLocks += counter.getLocks();
            }
            {
                test::AllocationCounter counter;
                // Calling the framework's listener notification directly counts the locks it alone
                // takes; the notifying call's count must equal this.
                asSeenByTheHost.sendValueChangedMessageToListeners (second);
                frameworkLocks += counter.getLocks();
            }

            // The last value each address should receive is the notifying call's value + 100,
            // turned into a wire value.
            expected[p.getModule() * 128 + p.getParameterNumber()]
                = HostParameterTable::toWireValue (p.getModule(), p.getParameterNumber(), value + 100);
        }

    EXPECT_EQ (setValueAllocations, 0u);
    EXPECT_EQ (notifyingAllocations, 0u);

    // Lock counts are compared only when the counter can observe every lock; the allocation counts
    // above are checked regardless.
    if (test::AllocationCounter::seesEverything())
    {
        EXPECT_EQ (setValueLocks, 0u);
        EXPECT_EQ (notifyingLocks, frameworkLocks);
    }

    // The calls did their work: each parameter's last value reached the synthesizer.
    std::map<int, int> lastReceived;
    // The final values must all reach the wire, keyed as module * 128 + number, showing the calls
    // still handed their changes on.
    EXPECT_TRUE (test::LinkTestRig::waitFor ([&]
    {
        for (const auto& e : wire.takeEntries())
            lastReceived[e[0] * 128 + e[1]] = e[2] * 128 + e[3];

        return lastReceived == expected;
    }));
}

TEST (HostParameters, RestoringEveryParameterAtOnceSendsEachOnesLastValue)
{
    WireRig wire;
    const auto& parameters = wire.processor.getParameters();
    ASSERT_GT (parameters.size(), 256);

    const auto valueFor = [] (KelpoPluginParameter& p, int round)
    {
        // Each parameter gets its range start + 1 + its index modulo 97, plus 200 in the second
        // round. E.g. index 0, MASTER Pitch starting at -4095, gets -4094 and then -3894.
        return (int) p.getRange().getStart() + 1 + (p.getParameterIndex() % 97) + 200 * round;
    };

    std::map<int, int> expected;   // NRPN address → last wire value

    {
        // The MIDI thread stops at its first write into the preset: all changes of a host
        // restoring automation for every parameter pile up before it sends them.
        const juce::ScopedLock holdTheMidiThread (wire.processor.pluginState.getPresetLock());

        for (int round = 0; round < 2; ++round)
            for (auto* base : parameters)
            {
                auto& p = *dynamic_cast<KelpoPluginParameter*> (base);
                // Both rounds are set while the lock is held, and the map keeps only the
                // second-round value for each address, so that value is the one expected to
                // arrive.
                hostSets (p, valueFor (p, round));
                expected[p.getModule() * 128 + p.getParameterNumber()]
                    = HostParameterTable::toWireValue (p.getModule(), p.getParameterNumber(), valueFor (p, round));
            }
    }

    std::map<int, int> lastReceived;

    const auto everyLastValueArrived = [&]
    {
        for (const auto& e : wire.takeEntries())
            lastReceived[e[0] * 128 + e[1]] = e[2] * 128 + e[3];

        return lastReceived == expected;
    };

    EXPECT_TRUE (test::LinkTestRig::waitFor (everyLastValueArrived));
    // If waitFor timed out, this and the count below show how far the results fell short.
    EXPECT_EQ (lastReceived.size(), expected.size());

    int wrong = 0;

    // Counting the addresses whose last value is missing or wrong gives one failure with a total,
    // instead of one failure per parameter.
    for (const auto& [key, value] : expected)
        wrong += lastReceived.count (key) == 0 || lastReceived[key] != value ? 1 : 0;

    EXPECT_EQ (wrong, 0) << "parameters whose last value did not reach the synthesizer";
}
} // namespace kelpo
