#pragma once

#include <memory>

namespace kelpo
{
class HoldingWindowComponent;
class KelpoEditPluginAudioProcessor;

namespace test
{
/** The editor window the host would get from the processor, owned by the caller. */
std::unique_ptr<HoldingWindowComponent> openEditorWindow (KelpoEditPluginAudioProcessor& processor);
} // namespace test
} // namespace kelpo
