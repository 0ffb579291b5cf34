#include "core/KelpoEditPluginAudioProcessor.h"

// Where each plug-in format's wrapper makes an instance. A file of its own, so that a test
// build of the same code can make its instances on ports of its own.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kelpo::KelpoEditPluginAudioProcessor();
}
