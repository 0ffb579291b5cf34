#pragma once

#include <juce_core/juce_core.h>

#include "link/JobSlot.h"

#include <atomic>

namespace kelpo
{
class EditBufferHandOver;
class KelpoEditPluginAudioProcessor;
class MIDITransceiver;

/** Runs the jobs on the MIDI thread: the requests, the transfers (firmware, bulk image,
    setup), the edit-buffer send and the jobs that change the current preset. A send that
    is refused ends its job all the same; it is not tried again.
*/
class JobRunner
{
public:
    static constexpr int encodeBufferSize = 1048576;
    static constexpr int bulkTransferSize = 393216;   // 96 sectors of 4096 bytes
    static constexpr int bulkTransferGap = 10000;     // byte times between two transfers

    JobRunner (MIDITransceiver& link, KelpoEditPluginAudioProcessor& processor, EditBufferHandOver& editBuffer);

    void dispatch (const JobSlot::Job& job);

    /** The current working preset as the single edit patch; false when refused because
        an earlier transfer is still going out. */
    bool sendCurrentPreset();

    /** Makes preset `index` current (when it is one of the 50). */
    void selectPreset (int index);

    /** selectPreset, then sendCurrentPreset, then the host is told. */
    void selectPresetAndSend (int index);

    /** The checksum of the patch that the synthesizer is expected to hold. */
    juce::uint32 getLastSentPatchCrc() const noexcept { return lastSentPatchCrc.load(); }

private:
    void sendProgram (juce::uint8 program);
    void resetModuleOfCurrentPreset (int module);
    void renameCurrentPreset (const juce::uint8* name16);
    void sendFirmwareImage (const juce::uint8* image, int length);
    void sendBulkImage (const juce::uint8* image, int length);
    void sendSetupBlock (const juce::uint8* setupBytes, int length);

    MIDITransceiver& link;
    KelpoEditPluginAudioProcessor& processor;
    EditBufferHandOver& editBuffer;

    std::atomic<juce::uint32> lastSentPatchCrc { 0 };
    int currentProgram = 0;

    // Made once: the area the jobs encode into.
    juce::HeapBlock<juce::uint8> encodeBuffer { (size_t) encodeBufferSize };

    JUCE_DECLARE_NON_COPYABLE (JobRunner)
};
} // namespace kelpo
