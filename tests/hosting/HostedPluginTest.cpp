#include <gtest/gtest.h>

#include "core/FactoryBanks.h"
#include "core/HostParameterTable.h"
#include "core/PatchLayout.h"
#include "core/PluginState.h"
#include "core/Records.h"
#include "link/PatchParameterMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// The built VST3 and LV2 loaded through JUCE's hosting, used as a DAW uses them: created
// and restored on the message thread, processed on an audio thread of their own, their
// parameters read through the host's side of each format.
namespace kelpo
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int programAfterTheFirst = 7;
const juce::String tweakedParameterName ("LPF1 Frequency");

//==============================================================================
/** One host parameter as the plug-in registers it: its name, its NRPN address and its range. */
struct TableParameter
{
    juce::String name;
    int module, parameterNumber, minimum, maximum;
};

std::vector<TableParameter> tableParameters()
{
    std::vector<TableParameter> parameters;

    for (const auto& module : HostParameterTable::modules)
    {
        for (int k = 0; k < HostParameterTable::parametersPerModule; ++k)
        {
            const auto& kind = HostParameterTable::moduleParameters[k];
            parameters.push_back ({ HostParameterTable::moduleParameterName (module, k), module.module, kind.parameterNumber,
                                    k == 0 ? module.minimum : kind.minimum, k == 0 ? module.maximum : kind.maximum });
        }
    }

    for (const auto& global : HostParameterTable::globals)
        parameters.push_back ({ global.name, 0, global.parameterNumber, 0, 4095 });

    return parameters;
}

/** The value a parameter shows for a patch: the NRPN value its field would be sent as,
    without the wire's offset (the oscillator pitches travel without one), in the
    parameter's range. */
int valueInPatch (const juce::uint8* patch, const TableParameter& parameter)
{
    const auto wire = PatchParameterMap::wireValueOf (patch, parameter.module, parameter.parameterNumber);

    if (wire < 0)
        ADD_FAILURE() << parameter.name << " names no field of the patch";

    const auto value = HostParameterTable::isOscillatorPitch (parameter.module, parameter.parameterNumber)
                           ? wire : wire - PatchLayout::wireOffset;
    return juce::jlimit (parameter.minimum, parameter.maximum, value);
}

std::vector<int> valuesOfFactoryPatch (int patch)
{
    const auto* record = FactoryBanks::getPatch (0, patch);
    std::vector<int> values;

    if (record == nullptr)
    {
        ADD_FAILURE() << "factory bank 0 has no patch " << patch;
        return values;
    }

    for (const auto& parameter : tableParameters())
        values.push_back (valueInPatch (record, parameter));

    return values;
}

juce::String nameOfFactoryPatch (int patch)
{
    return Records::getPatchName (FactoryBanks::getPatch (0, patch)).trimEnd();
}

//==============================================================================
/** Runs the host's message loop until the condition holds or the deadline passes. */
bool serviceMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // What is pending now, not what keeps coming (a timer would never let this end).
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }

        if (condition())
            return true;

        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::yield();
    }
}

/** Processes blocks on a thread of their own, as a DAW's audio thread does, while this
    thread goes on running the host's message loop. */
void processBlocks (juce::AudioPluginInstance& plugin, int numBlocks)
{
    std::atomic<bool> done { false };

    std::thread audioThread ([&plugin, &done, numBlocks]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                         blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < numBlocks; ++i)
        {
            buffer.clear();
            midi.clear();
            plugin.processBlock (buffer, midi);
        }

        done = true;
    });

    if (! serviceMessagesUntil ([&done] { return done.load(); }, 60000))
    {
        // A thread stuck in the plug-in can be neither joined nor left behind.
        std::cerr << "processBlock did not return within 60 s" << std::endl;
        std::abort();
    }

    audioThread.join();
}

//==============================================================================
/** The 354 host parameters of a hosted instance, found by name in the table's order, and
    their values read as the integers the plug-in holds. */
class HostSideParameters
{
public:
    explicit HostSideParameters (juce::AudioPluginInstance& plugin)
        : table (tableParameters())
    {
        std::map<juce::String, juce::AudioProcessorParameter*> byName;

        for (auto* parameter : plugin.getParameters())
            byName.emplace (parameter->getName (1024), parameter);

        for (const auto& entry : table)
        {
            const auto found = byName.find (entry.name);
            parameters.push_back (found != byName.end() ? found->second : nullptr);

            if (found == byName.end())
                ADD_FAILURE() << "the host sees no parameter named \"" << entry.name << "\"";
        }
    }

    bool allFound() const
    {
        return std::find (parameters.begin(), parameters.end(), nullptr) == parameters.end();
    }

    std::vector<int> read() const
    {
        std::vector<int> values;

        for (size_t i = 0; i < table.size(); ++i)
            values.push_back (parameters[i] != nullptr ? toInteger (i, parameters[i]->getValue()) : INT_MIN);

        return values;
    }

    /** Moves one parameter as a host's automation or its generic editor does. */
    void setFromTheHost (const juce::String& name, int value)
    {
        const auto i = indexOf (name);
        auto* parameter = parameters[i];
        const auto& entry = table[i];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost ((float) (value - entry.minimum) / (float) (entry.maximum - entry.minimum));
        parameter->endChangeGesture();
    }

    size_t indexOf (const juce::String& name) const
    {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == name)
                return i;

        ADD_FAILURE() << "no parameter " << name << " in the table";
        return 0;
    }

    /** Whether the values read are the expected ones; if not, how many differ and which. */
    testing::AssertionResult match (const std::vector<int>& expected) const
    {
        const auto values = read();
        int differing = 0, atDefault = 0, atZero = 0;
        juce::String examples;

        for (size_t i = 0; i < table.size(); ++i)
        {
            if (values[i] == expected[i])
                continue;

            ++differing;
            atDefault += values[i] == HostParameterTable::defaultValue ? 1 : 0;
            atZero += parameters[i] != nullptr && parameters[i]->getValue() == 0.0f ? 1 : 0;

            if (differing <= 6)
                examples << "\n  " << table[i].name << ": the host reads " << values[i] << ", expected " << expected[i];
        }

        if (differing == 0)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << differing << " of " << table.size() << " parameters differ (" << atDefault
                                           << " read the default " << HostParameterTable::defaultValue << ", " << atZero
                                           << " read 0.0)" << examples;
    }

private:
    int toInteger (size_t i, float normalised) const
    {
        const auto& entry = table[i];
        return entry.minimum + juce::roundToInt (normalised * (float) (entry.maximum - entry.minimum));
    }

    std::vector<TableParameter> table;
    std::vector<juce::AudioProcessorParameter*> parameters;
};

//==============================================================================
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String identifier;                // what findAllTypesForFile takes
    juce::String folderToScan;              // where the host looks for it first; empty for none
    bool hostAsksThePluginForItsProgram;    // LV2 hosts keep the chosen preset themselves
    const char* library = nullptr;          // the loaded binary, where one is looked into
};

std::ostream& operator<< (std::ostream& stream, const HostedFormat& format)
{
    return stream << format.name;
}

const HostedFormat hostedFormats[] {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, KELPO_VST3_BUNDLE, {}, true },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, KELPO_LV2_URI, KELPO_LV2_BUNDLE_DIR, false },
};

class HostedPlugin : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        auto format = GetParam().create();
        pluginFormat = format.get();

        // An LV2 host finds bundles by scanning folders; this one is not installed anywhere.
        if (GetParam().folderToScan.isNotEmpty())
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (GetParam().folderToScan), false, false);

        formats.addFormat (format.release());
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        pluginFormat->findAllTypesForFile (types, GetParam().identifier);

        if (types.size() != 1)
        {
            ADD_FAILURE() << GetParam().identifier << " holds " << types.size() << " plug-ins, not 1";
            return {};
        }

        juce::String error;
        auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void prepareAndProcess (juce::AudioPluginInstance& plugin)
    {
        plugin.enableAllBuses();
        plugin.prepareToPlay (sampleRate, blockSize);
        processBlocks (plugin, 8);
    }

    static void destroy (std::unique_ptr<juce::AudioPluginInstance>& plugin)
    {
        plugin->releaseResources();
        plugin.reset();
        serviceMessagesUntil ([] { return true; }, 0);
    }

    /** The program list's entry named after the factory patch: the host chooses by name. */
    static int programNamedAfter (juce::AudioPluginInstance& plugin, int patch)
    {
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            if (plugin.getProgramName (i) == nameOfFactoryPatch (patch))
                return i;

        ADD_FAILURE() << "no program is named \"" << nameOfFactoryPatch (patch) << "\"";
        return patch;
    }

    /** Chooses a program, and processes on while the change travels to the host's side of
        the parameters; false when it has not arrived after a generous deadline. */
    static bool changeProgram (juce::AudioPluginInstance& plugin, HostSideParameters& parameters, int program, int patch)
    {
        plugin.setCurrentProgram (program);
        const auto expected = valuesOfFactoryPatch (patch);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (std::chrono::steady_clock::now() < deadline)
        {
            processBlocks (plugin, 4);

            if (parameters.read() == expected)
                return true;
        }

        return false;
    }

    /** What a musician does before saving: another program, then one parameter moved from
        the host. Returns the values the host parameters then show. */
    static std::vector<int> changeProgramAndMoveAParameter (juce::AudioPluginInstance& plugin, int& program)
    {
        auto expected = valuesOfFactoryPatch (programAfterTheFirst);
        HostSideParameters parameters (plugin);
        EXPECT_TRUE (parameters.allFound());

        if (! parameters.allFound())
            return expected;

        program = programNamedAfter (plugin, programAfterTheFirst);

        // Whether the parameters follow is another test's; the saved state must hold the
        // program either way.
        changeProgram (plugin, parameters, program, programAfterTheFirst);

        // JUCE's VST3 host passes edits that a plug-in reports from a thread other than the
        // host's message thread on to the plug-in's controller at its next 60 Hz flush, and
        // the plug-in reports the new preset's values from its own message thread here. A
        // musician's next move comes after that flush; one made before it is overwritten by
        // the host itself, whatever the plug-in does.
        const auto flushed = std::chrono::steady_clock::now() + std::chrono::milliseconds (3 * 1000 / 60);
        serviceMessagesUntil ([flushed] { return std::chrono::steady_clock::now() >= flushed; }, 1000);

        const auto tweaked = parameters.indexOf (tweakedParameterName);
        expected[tweaked] = expected[tweaked] == 1000 ? 3000 : 1000;
        parameters.setFromTheHost (tweakedParameterName, expected[tweaked]);
        processBlocks (plugin, 4);
        EXPECT_EQ (parameters.read()[tweaked], expected[tweaked]) << "the host's own edit did not stay";
        return expected;
    }

    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat* pluginFormat = nullptr;
};

TEST_P (HostedPlugin, ListsTheFiftyPresetsOfFactoryBankZeroAsPrograms)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), FactoryBanks::patchesPerBank);
    juce::StringArray names, expected;

    for (int i = 0; i < FactoryBanks::patchesPerBank; ++i)
    {
        names.add (plugin->getProgramName (i));
        expected.add (nameOfFactoryPatch (i));
    }

    // An LV2 host may list the presets in an order of its own.
    if (! GetParam().hostAsksThePluginForItsProgram)
    {
        names.sort (false);
        expected.sort (false);
    }

    EXPECT_EQ (names, expected);
    destroy (plugin);
}

TEST_P (HostedPlugin, ParametersShowPresetZeroAtOnceAndFollowAProgramChange)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    prepareAndProcess (*plugin);

    HostSideParameters parameters (*plugin);
    ASSERT_TRUE (parameters.allFound());

    // A host reads every parameter as soon as the instance runs, for its automation lanes
    // and its generic editor: they show the current preset from the start.
    EXPECT_TRUE (parameters.match (valuesOfFactoryPatch (0))) << "at load";

    if (GetParam().hostAsksThePluginForItsProgram)
    {
        EXPECT_EQ (plugin->getCurrentProgram(), 0);
    }

    const auto program = programNamedAfter (*plugin, programAfterTheFirst);
    const auto followed = changeProgram (*plugin, parameters, program, programAfterTheFirst);
    EXPECT_TRUE (followed) << "the parameters did not follow program " << program << " within 20 s";
    EXPECT_TRUE (parameters.match (valuesOfFactoryPatch (programAfterTheFirst))) << "after the program change";

    if (GetParam().hostAsksThePluginForItsProgram)
    {
        EXPECT_EQ (plugin->getCurrentProgram(), program);
    }

    destroy (plugin);
}

TEST_P (HostedPlugin, ARestoredInstanceHasTheSavedProgramAndEditAndSavesTheSameState)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    prepareAndProcess (*plugin);

    int program = 0;
    const auto expected = changeProgramAndMoveAParameter (*plugin, program);
    ASSERT_FALSE (testing::Test::HasFailure());

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);
    destroy (plugin);

    // The project is opened again: a new instance, the saved state, then audio.
    plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    prepareAndProcess (*plugin);

    HostSideParameters parameters (*plugin);
    ASSERT_TRUE (parameters.allFound());
    EXPECT_TRUE (parameters.match (expected)) << "after the restore: program " << program << " (\""
                                              << nameOfFactoryPatch (programAfterTheFirst) << "\") with "
                                              << tweakedParameterName << " at " << expected[parameters.indexOf (tweakedParameterName)];

    if (GetParam().hostAsksThePluginForItsProgram)
    {
        EXPECT_EQ (plugin->getCurrentProgram(), program);
    }

    juce::MemoryBlock savedAgain;
    plugin->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain.getSize(), saved.getSize());
    EXPECT_TRUE (savedAgain == saved) << "the restored instance saves a different state";

    destroy (plugin);
}

//==============================================================================
/** The simulated synthesizer inside a loaded build of the plug-in on simulated ports,
    reached through the functions that build exports. */
class SimulatedSynthesizer
{
public:
    explicit SimulatedSynthesizer (const char* library)
        : handle (dlopen (library, RTLD_NOW | RTLD_NOLOAD))
    {
        if (handle != nullptr)
        {
            copyPatch = reinterpret_cast<int (*) (unsigned char*, int)> (dlsym (handle, "kelpoSimulatedSynthesizerPatch"));
            forgetAll = reinterpret_cast<void (*)()> (dlsym (handle, "kelpoSimulatedSynthesizerForget"));
        }
    }

    ~SimulatedSynthesizer()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    bool isReachable() const { return copyPatch != nullptr && forgetAll != nullptr; }

    std::vector<juce::uint8> patch() const
    {
        std::vector<juce::uint8> bytes (65536);
        bytes.resize ((size_t) juce::jmax (0, copyPatch (bytes.data(), (int) bytes.size())));
        return bytes;
    }

    void forget() const { forgetAll(); }

private:
    void* handle = nullptr;
    int (*copyPatch) (unsigned char*, int) = nullptr;
    void (*forgetAll)() = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SimulatedSynthesizer)
};

const HostedFormat formatsOnASimulatedSynthesizer[] {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, KELPO_SIMULATED_VST3_BUNDLE, {}, true,
      KELPO_SIMULATED_VST3_LIBRARY },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, KELPO_SIMULATED_LV2_URI, KELPO_SIMULATED_LV2_BUNDLE_DIR,
      false, KELPO_SIMULATED_LV2_LIBRARY },
};

/** The same code built with a simulated Kelpo-6 among its MIDI ports: what a hosted
    instance sends the synthesizer is heard there. */
class HostedOnASimulatedSynthesizer : public HostedPlugin
{
protected:
    /** Processes and runs the host's message loop until the synthesizer plays a patch
        that meets the condition (the link finds the synthesizer by itself, within a few
        of its once-a-second rescans); the patch it plays in the end. */
    std::vector<juce::uint8> processUntilTheSynthesizerPlays (juce::AudioPluginInstance& plugin,
                                                              const std::function<bool (const std::vector<juce::uint8>&)>& condition)
    {
        const SimulatedSynthesizer synth (GetParam().library);
        EXPECT_TRUE (synth.isReachable()) << GetParam().library << " exports no simulated synthesizer";

        if (! synth.isReachable())
            return {};

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        auto patch = synth.patch();

        while (! condition (patch) && std::chrono::steady_clock::now() < deadline)
        {
            processBlocks (plugin, 4);
            patch = synth.patch();
        }

        return patch;
    }

    void forgetWhatTheSynthesizerHeard()
    {
        const SimulatedSynthesizer synth (GetParam().library);
        ASSERT_TRUE (synth.isReachable());
        synth.forget();
    }
};

TEST_P (HostedOnASimulatedSynthesizer, AReopenedProjectSendsTheSynthesizerTheSoundItWasSavedWith)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    prepareAndProcess (*plugin);

    int program = 0;
    const auto expected = changeProgramAndMoveAParameter (*plugin, program);
    ASSERT_FALSE (testing::Test::HasFailure());

    // What the musician heard: the program's patch with the moved parameter.
    const auto table = tableParameters();
    const auto tweaked = HostSideParameters (*plugin).indexOf (tweakedParameterName);
    const auto isTheEditedProgram = [&] (const std::vector<juce::uint8>& patch)
    {
        return patch.size() == (size_t) PluginState::patchSize
            && Records::getPatchName (patch.data()).trimEnd() == nameOfFactoryPatch (programAfterTheFirst)
            && valueInPatch (patch.data(), table[tweaked]) == expected[tweaked];
    };

    const auto heard = processUntilTheSynthesizerPlays (*plugin, isTheEditedProgram);
    ASSERT_TRUE (isTheEditedProgram (heard)) << "the synthesizer never played the edited program";

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    destroy (plugin);

    // The project is opened again, on a synthesizer that has played something else since.
    plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    forgetWhatTheSynthesizerHeard();
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    prepareAndProcess (*plugin);

    const auto reopened = processUntilTheSynthesizerPlays (*plugin, [&] (const std::vector<juce::uint8>& patch) { return patch == heard; });
    EXPECT_TRUE (reopened == heard) << "the reopened project did not send the synthesizer the sound it was saved with";

    HostSideParameters parameters (*plugin);
    ASSERT_TRUE (parameters.allFound());
    EXPECT_TRUE (parameters.match (expected)) << "after the restore";

    if (GetParam().hostAsksThePluginForItsProgram)
    {
        EXPECT_EQ (plugin->getCurrentProgram(), program);
    }

    destroy (plugin);
}

INSTANTIATE_TEST_SUITE_P (EachFormat, HostedOnASimulatedSynthesizer, testing::ValuesIn (formatsOnASimulatedSynthesizer),
                          [] (const testing::TestParamInfo<HostedFormat>& format) { return std::string (format.param.name); });

INSTANTIATE_TEST_SUITE_P (EachFormat, HostedPlugin, testing::ValuesIn (hostedFormats),
                          [] (const testing::TestParamInfo<HostedFormat>& format) { return std::string (format.param.name); });
} // namespace
} // namespace kelpo
