#include <gtest/gtest.h>

#include "core/FactoryBanks.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "support/HostParameterCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <map>
#include <vector>

// The built LV2 bundle in hosts from Debian's packages. The test command starts the
// JACK dummy server that jalv needs and the X server of jalv's graphical host.
namespace kelpo
{
namespace
{
struct Run
{
    juce::String output;
    int exitCode = -1;
    bool finished = false;
};

Run runShell (const juce::String& script, int timeoutMs = 60000)
{
    juce::ChildProcess child;
    Run run;

    if (! child.start (juce::StringArray { "/bin/sh", "-c", script }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = child.readAllProcessOutput();
    run.finished = child.waitForProcessToFinish (timeoutMs);
    run.exitCode = run.finished ? (int) child.getExitCode() : -1;

    if (! run.finished)
        child.kill();

    return run;
}

juce::String withLv2Path (const juce::String& command)
{
    return "LV2_PATH='" + juce::String (KELPO_LV2_BUNDLE_DIR) + "' " + command;
}

std::vector<juce::String> factoryBankZeroNames()
{
    std::vector<juce::String> names;

    for (int i = 0; i < FactoryBanks::patchesPerBank; ++i)
        names.push_back (Records::getPatchName (FactoryBanks::getPatch (0, i)).trimEnd());

    std::sort (names.begin(), names.end());
    return names;
}

const juce::String uri (KELPO_LV2_URI);
} // namespace

TEST (PluginInRealHosts, Lv2infoListsThePluginWithFiftyPresetsNamedAfterFactoryBankZero)
{
    const auto run = runShell (withLv2Path ("timeout 50 lv2info '" + uri + "' 2>&1"));
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_TRUE (run.output.contains ("Name:              KelpoEditPlugin")) << run.output;
    EXPECT_TRUE (run.output.contains ("http://lv2plug.in/ns/ext/state#interface"));

    auto lines = juce::StringArray::fromLines (run.output);
    const auto first = lines.indexOf ("\tPresets: ") + 1;
    ASSERT_GT (first, 0) << run.output;

    std::vector<juce::String> presets;

    for (int i = first; i < lines.size() && lines[i].startsWith ("\t "); ++i)
        presets.push_back (lines[i].trimStart());

    std::sort (presets.begin(), presets.end());
    EXPECT_EQ (presets, factoryBankZeroNames());
}

TEST (PluginInRealHosts, Lv2infoNamesTheMakerWithAMailAddress)
{
    const auto run = runShell (withLv2Path ("timeout 50 lv2info '" + uri + "' 2>&1"));
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::String author, email;

    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        if (line.trim().startsWith ("Author:"))
            author = line.fromFirstOccurrenceOf (":", false, false).trim();
        else if (line.trim().startsWith ("Author Email:"))
            email = line.fromFirstOccurrenceOf (":", false, false).trim();
    }

    EXPECT_EQ (author, "KelpoEdit") << run.output;
    // An empty or plain address comes out as a file IRI of the bundle.
    EXPECT_TRUE (email.startsWith ("mailto:") && email.contains ("@")) << "Author Email: " << email;
}

namespace
{
/** The parameters the plug-in reported out of its blocks in a dump of jalv's (-d), by the
    property's IRI: the last value of each. */
std::map<juce::String, float> reportedParameters (const juce::String& dump)
{
    std::map<juce::String, float> values;
    bool fromPlugin = false;
    juce::String property;

    for (const auto& line : juce::StringArray::fromLines (dump))
    {
        if (line.startsWith ("## "))
        {
            fromPlugin = line.startsWith ("## Plugin => UI");
            property.clear();
        }
        else if (fromPlugin && line.contains ("patch:property <"))
        {
            property = line.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
        }
        else if (fromPlugin && property.isNotEmpty() && line.contains ("patch:value \""))
        {
            values[property] = line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false).getFloatValue();
            property.clear();
        }
    }

    return values;
}
} // namespace

TEST (PluginInRealHosts, JalvLoadsAndRunsThePluginInJack)
{
    // Commands go to jalv once its JACK client is up and its ports exist. Before them,
    // JACK's own recorder takes a second of the plug-in's output: JACK runs a client
    // connected to those ports only after the plug-in's client has finished its cycle,
    // so whatever it records comes from blocks the plug-in processed. jalv's messages go
    // to a file of their own: written unbuffered, they would land inside its answers.
    const auto client = "kelpocheck" + juce::String (juce::Random::getSystemRandom().nextInt (100000));
    const auto recording = juce::File::createTempFile (".wav");
    const auto messages = juce::File::createTempFile (".txt");
    const auto script = "{ timeout 40 sh -c \"until jack_lsp " + client + " 2>/dev/null | grep -q '^" + client + ":audio_out_2'; do sleep 0.1; done\";"
                        " timeout 20 jack_rec -f '" + recording.getFullPathName() + "' -d 1 " + client + ":audio_out_1 " + client + ":audio_out_2 >/dev/null 2>&1;"
                        " printf 'presets\\ncontrols\\n'; } | "
                      + withLv2Path ("timeout 50 jalv -x -n " + client + " '" + uri + "' 2>'" + messages.getFullPathName() + "'");
    const auto run = runShell (script);
    const auto errors = messages.loadFileAsString();
    messages.deleteFile();

    ASSERT_TRUE (run.finished) << run.output << errors;
    EXPECT_EQ (run.exitCode, 0) << run.output << errors;
    EXPECT_TRUE (run.output.contains ("JACK Name:    " + client)) << run.output;
    EXPECT_FALSE (run.output.contains ("Failed") || errors.contains ("Failed")) << run.output << errors;

    const auto lines = juce::StringArray::fromLines (run.output);
    int presets = 0, controls = 0;

    for (const auto& line : lines)
    {
        if (line.contains (uri + ":preset"))
            ++presets;
        else if (line.trimCharactersAtStart ("> ").startsWith ("KelpoEditPlugin_"))
            ++controls;
    }

    EXPECT_EQ (presets, 50) << run.output;
    EXPECT_EQ (controls, 354) << run.output;

    // A second of both output channels, and nothing but silence in it.
    ASSERT_TRUE (recording.existsAsFile()) << "jack_rec recorded nothing";
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (recording.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << "jack_rec wrote no recording";
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_GE (reader->lengthInSamples, (juce::int64) reader->sampleRate / 2) << "too few frames came from the plug-in";

    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, true));

    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        EXPECT_EQ (samples.getMagnitude (channel, 0, samples.getNumSamples()), 0.0f) << "channel " << channel;

    reader.reset();
    recording.deleteFile();
}

TEST (PluginInRealHosts, InJalvTheBlocksReportThePresetsParametersAfterItLoads)
{
    // Silence is also what the ports of a plug-in that never ran give. A parameter the
    // plug-in changes itself reaches the host only as a patch:Set that the LV2 wrapper
    // writes into a block's output, and only jalv's graphical host passes those on (to its
    // generic controls, under the test command's X server), dumping each with -d. Loading
    // preset 8, which is program 7, sets every host parameter from factory patch 7.
    constexpr int program = 7;
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "jalv's graphical host needs an X server";
    const auto client = "kelpoblocks" + juce::String (juce::Random::getSystemRandom().nextInt (100000));
    const auto dump = juce::File::createTempFile (".txt");
    const auto messages = juce::File::createTempFile (".txt");
    const auto script = withLv2Path ("stdbuf -oL jalv.gtk3 -g -d -x --jack-name " + client + " -p '" + uri + ":preset" + juce::String (program + 1)
                                     + "' '" + uri + "' >'" + dump.getFullPathName() + "' 2>'" + messages.getFullPathName() + "' &")
                      + " host=$!;"
                        " timeout 40 sh -c \"until [ \\$(grep -c 'a patch:Set' '" + dump.getFullPathName() + "') -ge 354 ]; do sleep 0.1; done\";"
                        " kill $host; wait $host; exit 0";
    const auto run = runShell (script);
    const auto reported = reportedParameters (dump.loadFileAsString());
    const auto errors = messages.loadFileAsString();
    dump.deleteFile();
    messages.deleteFile();

    ASSERT_TRUE (run.finished) << run.output << errors;
    EXPECT_FALSE (errors.contains ("Failed")) << errors;

    KelpoEditPluginAudioProcessor processor;
    const auto* patch = FactoryBanks::getPatch (0, program);
    ASSERT_NE (patch, nullptr);
    int numParameters = 0;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<KelpoPluginParameter*> (p);

        if (parameter == nullptr)
            continue;

        ++numParameters;
        const auto property = uri + ":" + juce::URL::addEscapeChars (parameter->getParameterID(), true).replaceCharacter ('%', '_');
        const auto found = reported.find (property);

        if (found == reported.end())
            ADD_FAILURE() << parameter->getName (100) << " was never reported (" << property << ")";
        else
            EXPECT_EQ (juce::roundToInt (found->second), test::hostParameterValueFor (*parameter, patch)) << parameter->getName (100);
    }

    EXPECT_EQ (numParameters, 354);
    EXPECT_EQ ((int) reported.size(), numParameters) << errors;
}
} // namespace kelpo
