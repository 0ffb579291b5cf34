#include <gtest/gtest.h>

#include "core/FactoryBanks.h"
#include "core/Records.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

// The built LV2 bundle in hosts from Debian's packages. The test command starts the
// JACK dummy server that jalv needs.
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
        names.push_back (Records::getPatchName (FactoryBanks::getPatch (0, i)));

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

TEST (PluginInRealHosts, JalvLoadsAndRunsThePluginInJack)
{
    // Commands go to jalv once its JACK client is up and its ports exist.
    const auto client = "kelpocheck" + juce::String (juce::Random::getSystemRandom().nextInt (100000));
    const auto script = "{ timeout 40 sh -c \"until jack_lsp " + client + " 2>/dev/null | grep -q '^" + client + ":'; do sleep 0.1; done\";"
                        " printf 'presets\\ncontrols\\n'; } | "
                      + withLv2Path ("timeout 50 jalv -x -n " + client + " '" + uri + "' 2>&1");
    const auto run = runShell (script);

    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("JACK Name:    " + client)) << run.output;
    EXPECT_FALSE (run.output.contains ("Failed")) << run.output;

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
}
} // namespace kelpo
