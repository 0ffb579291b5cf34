#pragma once

#include "support/Kelpo6Codec.h"
#include "support/VirtualMidiPortSystem.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kelpo::test
{
/** A Kelpo-6 on a pair of virtual ports, answering the link as the device would.

    It adds an input and an output named like the device's ("Kelpo-6 MIDI 1"), reads what
    the link sends to the output and puts its replies into the input's delivery queue, so
    the link gets them on the port system's delivery thread. It answers every request,
    takes in every data transfer (checking its length and checksum), keeps the NRPN and
    channel messages it hears, and can be told to misbehave in the ways a real device or
    cable does.

    Every member may be called from any thread.
*/
class SimulatedKelpo6
{
public:
    using Bytes = kelpo6::Bytes;
    using PortId = VirtualMidiPortSystem::PortId;

    static constexpr const char* defaultPortName = "Kelpo-6 MIDI 1";

    /** One data transfer the device took in. */
    struct Transfer
    {
        int command = 0, p1 = 0, p2 = 0, p3 = 0;
        Bytes data;                 // without the checksum
        int packets = 0;
        bool complete = false;      // ended by its last packet (not cut off by a new 'G')
        bool checksumGood = false;  // firmware carries none: true
        bool lengthGood = false;

        bool isGood() const noexcept { return complete && checksumGood && lengthGood; }
    };

    struct Request
    {
        int command = 0, value = 0;
    };

    struct Nrpn
    {
        int module = 0, parameter = 0, msb = 0, lsb = 0;

        bool operator== (const Nrpn& other) const noexcept
        {
            return module == other.module && parameter == other.parameter && msb == other.msb && lsb == other.lsb;
        }
    };

    /** Faults for one reply: the next one (to the given request command, or to any when
        it is -1). Several may be combined. */
    struct ReplyFaults
    {
        int forRequest = -1;
        int dropPacket = -1;               // index of a packet left out
        bool corruptChecksum = false;
        int lengthChange = 0;              // data bytes added (> 0) or left out at the end (< 0)
        int foreignSysExAfterPacket = -1;  // another maker's SysEx after this packet
        bool silent = false;               // no reply at all
        int vanishAfterPackets = -1;       // the ports go away once this many packets got through
    };

    explicit SimulatedKelpo6 (VirtualMidiPortSystem& ports, const juce::String& portName = defaultPortName);
    ~SimulatedKelpo6();

    /** Plugs the device in (new ports at the end of the lists) or pulls it out. The
        constructor plugs it in. */
    void connect();
    void disconnect();
    bool isConnected() const;

    /** The ports as the link sees them: it reads replies from the input and sends to the
        output. 0 while disconnected. */
    PortId getInputPortId() const;
    PortId getOutputPortId() const;

    // What the device holds. Setters take whole blocks of the right size (others are ignored).
    void setPatch (const Bytes& record);
    Bytes getPatch() const;
    juce::uint32 getPatchBodyCrc() const;
    void setPatchBank (int bank, const Bytes& patches);
    Bytes getPatchBank (int bank) const;
    void setPattern (const Bytes& record);
    Bytes getPattern() const;
    void setPatternBank (int bank, const Bytes& patterns);
    Bytes getPatternBank (int bank) const;
    void setSequence (const Bytes& record);
    Bytes getSequence() const;
    void setSequenceBank (int bank, const Bytes& sequences);
    Bytes getSequenceBank (int bank) const;
    void setSetup (const Bytes& setup);
    Bytes getSetup() const;
    void setInfo (const Bytes& info);
    Bytes getInfo() const;
    void setScreen (const Bytes& picture);
    Bytes getScreen() const;
    void setMemory (const Bytes& memory);
    Bytes getMemory() const;
    Bytes getFirmware() const;

    /** While on, every NRPN heard is written into the patch, as the device's edit buffer
        takes it (the header renewed); off at first, so that the patch stays what was sent. */
    void setAppliesNrpnToPatch (bool shouldApply);

    /** Answers screenshot requests uncompressed (0x28) instead of compressed (0x2B). */
    void setScreenshotRaw (bool shouldSendRaw);

    // Faults.
    void setNextReplyFaults (const ReplyFaults& faults);
    /** While on, replies are kept back until releaseHeldReplies() sends them, in order. */
    void setHoldReplies (bool shouldHold);
    void releaseHeldReplies();
    int getHeldReplyCount() const;
    /** The ports go away once this many further data packets have come in. */
    void setVanishAfterReceivedPackets (int packets);

    // What it heard and said.
    std::vector<Request> getRequests() const;
    int getRequestCount (int command) const;
    std::vector<Transfer> getTransfers() const;
    std::optional<Transfer> getLastTransfer (int command) const;
    int getGoodTransferCount() const;
    int getBadTransferCount() const;
    /** Packets that belonged to no transfer under way. */
    int getStrayPacketCount() const;
    /** SysEx that is not the device's (other maker, other device, unknown command). */
    int getIgnoredSysExCount() const;
    std::vector<Nrpn> getNrpn() const;
    std::vector<int> getProgramChanges() const;
    /** Every message other than SysEx, NRPN controllers included, in arrival order. */
    std::vector<juce::MidiMessage> getChannelMessages() const;
    int getRepliesSent() const;
    void clearLog();

    /** Waits until the condition holds (it may call this object) or the deadline passes;
        returns the condition's last value. */
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000) const;
    bool waitForTransfers (int count, int timeoutMs = 10000) const;
    bool waitForRequests (int count, int timeoutMs = 10000) const;
    bool waitForNrpn (int count, int timeoutMs = 10000) const;
    bool waitForChannelMessages (int count, int timeoutMs = 10000) const;

private:
    struct PendingReply
    {
        std::vector<Bytes> messages;
        bool vanishAfter = false;
    };

    void receiveFromLink (const juce::uint8* bytes, int numBytes);
    void handleMessage (const Bytes& message, std::vector<PendingReply>& replies, bool& vanishNow);
    void handleSysEx (const Bytes& message, std::vector<PendingReply>& replies, bool& vanishNow);
    void handleChannelMessage (const Bytes& message);
    void handleRequest (int command, int value, std::vector<PendingReply>& replies);
    void handleDataPacket (const Bytes& message, bool& vanishNow);
    void finishTransfer (bool complete);
    void apply (const Transfer& transfer);
    bool replyData (int request, int value, int& replyCommand, Bytes& data) const;
    PendingReply buildReply (int request, int replyCommand, Bytes data);
    void send (const std::vector<PendingReply>& replies);
    void vanish();

    VirtualMidiPortSystem& ports;
    const juce::String portName;

    juce::CriticalSection stateLock;    // everything below
    juce::CriticalSection sendingLock;  // keeps replies whole on the input queue
    mutable juce::WaitableEvent changed;

    bool connected = false;
    PortId inputId = 0, outputId = 0;
    std::vector<PortId> everyOutputId;

    Bytes patch, pattern, sequence, setup, info, screen, memory, firmware;
    std::map<int, Bytes> patchBanks, patternBanks, sequenceBanks;
    bool screenshotRaw = false;
    bool appliesNrpnToPatch = false;

    std::optional<ReplyFaults> nextReplyFaults;
    bool holdReplies = false;
    std::vector<PendingReply> heldReplies;
    int vanishAfterReceivedPackets = -1;

    std::optional<Transfer> incoming;
    std::vector<Request> requests;
    std::vector<Transfer> transfers;
    int goodTransfers = 0, badTransfers = 0, strayPackets = 0, ignoredSysEx = 0, repliesSent = 0;
    Nrpn nrpnInProgress;
    std::vector<Nrpn> nrpn;
    std::vector<int> programChanges;
    std::vector<juce::MidiMessage> channelMessages;
    juce::uint8 runningStatus = 0;

    JUCE_DECLARE_NON_COPYABLE (SimulatedKelpo6)
};
} // namespace kelpo::test
