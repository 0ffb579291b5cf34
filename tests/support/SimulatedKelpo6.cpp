/*
 * Simulates a device on a pair of virtual MIDI ports. Bytes the link sends to the output are cut
 * into messages under the state lock. System exclusive packets become requests or multi-packet
 * data transfers, while channel messages are logged and their controllers assembled into NRPN
 * entries. A request builds a reply from the stored state, shaped by any pending faults, which is
 * injected into the input port outside the state lock or held until released. A finished transfer
 * is checked for its length and trailing CRC and, when good, replaces the stored record, bank or
 * memory sectors. Tests set state and faults through setters and wait on the changed event for the
 * logs to grow.
 */
#include "support/SimulatedKelpo6.h"

#include "core/PluginState.h"
#include "core/Records.h"
#include "link/PatchParameterMap.h"

#include <algorithm>
#include <array>

namespace kelpo::test
{
namespace
{
using kelpo6::Bytes;

// The byte after the command marks a packet's place in a transfer: first, middle, last or only.
// handleSysEx accepts the range from first to only, so the four must stay consecutive.
constexpr juce::uint8 markerFirst = 'G', markerMiddle = 'H', markerLast = 'I', markerOnly = 'J';
// These two commands have no fixed length in expectedDataLength: firmware data is kept unpacked
// and unchecked, and a bulk write is sized by the sector count in its header.
constexpr int firmwareCommand = 0x46, bulkWriteCommand = 0x0D;

bool isRequestCommand (int command)
{
    // Each command listed here has a reply in replyData.
    switch (command)
    {
        case 0x0C: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x14:
        case 0x15: case 0x19: case 0x1A: case 0x1E: case 0x1F:
            return true;
        default:
            return false;
    }
}

/** Data length a transfer must have, or -1 for commands the device does not take in. */
long expectedDataLength (int command)
{
    using namespace kelpo6;

    // Bank commands expect a whole bank, e.g. 0x33 needs patchSize * patchesPerBank bytes; the
    // length is compared after the trailing CRC has been stripped.
    switch (command)
    {
        case 0x2D: return setupSize;
        case 0x32: return patchSize;
        case 0x33: return (long) patchSize * patchesPerBank;
        case 0x37: return patternSize;
        case 0x38: return (long) patternSize * patternsPerBank;
        case 0x3C: return sequenceSize;
        case 0x3D: return (long) sequenceSize * sequencesPerBank;
        default:   return -1;
    }
}

bool isDataCommand (int command)
{
    // Any command with a fixed length, plus the two variable ones, may open a transfer; other
    // commands in a packet that carries a marker are counted as ignored.
    return expectedDataLength (command) > 0 || command == bulkWriteCommand || command == firmwareCommand;
}

int dataBytesAfterStatus (juce::uint8 status)
{
    // Counts follow the MIDI standard: note, aftertouch and controller (below 0xC0), pitch bend
    // and song position take two data bytes; program change, channel pressure, quarter frame and
    // song select take one; other system statuses take none.
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2)
        return 2;

    if (status < 0xE0 || status == 0xF1 || status == 0xF3)
        return 1;

    return 0;
}

/** Cuts what one sendNow carried into whole messages, allowing for running status. */
std::vector<Bytes> splitMessages (const juce::uint8* bytes, size_t numBytes, juce::uint8& runningStatus)
{
    std::vector<Bytes> messages;
    size_t i = 0;

    while (i < numBytes)
    {
        const auto b = bytes[i];

        if (b == 0xF0)
        {
            // System exclusive runs up to and including the next 0xF7. Without one in this buffer
            // it takes the rest unterminated, and handleSysEx then ignores it because its last
            // byte is not 0xF7.
            auto end = i + 1;

            while (end < numBytes && bytes[end] != 0xF7)
                ++end;

            end = juce::jmin (end + 1, numBytes);
            messages.emplace_back (bytes + i, bytes + end);
            // System exclusive cancels running status, so data bytes after it are dropped until a
            // new status byte arrives.
            runningStatus = 0;
            i = end;
            continue;
        }

        // Real-time bytes stand alone and leave running status as it was.
        if (b >= 0xF8)
        {
            messages.push_back ({ b });
            ++i;
            continue;
        }

        // A data byte reuses the running status, which the caller keeps between calls, so a
        // message whose status came in an earlier sendNow is still recognised.
        juce::uint8 status = runningStatus;

        if ((b & 0x80) != 0)
        {
            status = b;
            // Only channel statuses become running status; a system common status clears it, so
            // data bytes following one are dropped.
            runningStatus = b < 0xF0 ? b : 0;
            ++i;
        }
        else if (status == 0)
        {
            ++i; // a data byte with no status to belong to
            continue;
        }

        Bytes message { status };

        // Takes at most the status's count of data bytes and stops early at a status byte or the
        // buffer's end, e.g. 0xB0 0x63 0x90 yields a two-byte controller message, which
        // handleChannelMessage logs but does not use for NRPN.
        for (int k = dataBytesAfterStatus (status); k > 0 && i < numBytes && bytes[i] < 0x80; --k)
            message.push_back (bytes[i++]);

        messages.push_back (std::move (message));
    }

    return messages;
}

// A complete system exclusive message whose second byte differs from the one handleSysEx demands
// of the device's own messages; buildReply inserts it between reply packets.
Bytes foreignSysEx()
{
    return { 0xF0, 0x7D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF7 };
}

// Lays records out back to back, each seeded from magic XOR (bank * 1000 + index) and named after
// bank, kind and index; e.g. bank 2, record 5 of patches gets seed magic ^ 2005 and the name "B2
// Patch 5".
Bytes makeRecordBank (juce::uint32 magic, int recordSize, int records, int bank, const char* kind)
{
    Bytes bank_;

    for (int i = 0; i < records; ++i)
    {
        const auto seed = (juce::uint32) (magic ^ (juce::uint32) (bank * 1000 + i));
        const auto record = kelpo6::makeRecord (magic, recordSize, seed,
                                                "B" + juce::String (bank) + " " + kind + " " + juce::String (i));
        bank_.insert (bank_.end(), record.begin(), record.end());
    }

    return bank_;
}

Bytes makeDefaultInfo()
{
    // Offsets not written stay zero. The string at 132 is copied with its terminating zero, while
    // the name at 146 is copied as exactly 16 bytes without one.
    Bytes info ((size_t) kelpo6::infoSize, 0);
    auto put32 = [&info] (size_t offset, juce::uint32 value)
    {
        // Low byte first: put32 (12, 321) writes 0x41, 0x01, 0x00, 0x00 to offsets 12 to 15.
        for (size_t i = 0; i < 4; ++i)
            info[offset + i] = (juce::uint8) (value >> (8 * i));
    };

    put32 (0, 0x6B6C6F36u);
    put32 (4, 0x00C0FFEEu);
    put32 (8, 0x13572468u);
    put32 (12, 321);        // power cycles
    put32 (120, 0x39FA790Bu);
    info[124] = 2;          // layout version: the patch name is there
    put32 (128, 0x00010207u);
    const char date[] = "2023-11-04";
    std::copy (date, date + sizeof (date), info.begin() + 132);
    info[144] = 3;          // user-interface board
    const char name[] = "Sim Patch 0     ";
    std::copy (name, name + 16, info.begin() + 146);
    return info;
}

Bytes makeDefaultScreen()
{
    // A 64 by 64 grid stored row by row at y * 64 + x; rows 0 to 7 and 48 to 63 stay zero. In the
    // rows 24 to 39 band the value wraps, e.g. y = 24, x = 60 gives 264, stored as 8.
    Bytes screen ((size_t) kelpo6::screenSize);

    // Runs of every coded value, long runs, and values that need literals.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            juce::uint8 value = 0x00;

            if (y >= 8 && y < 16)
                value = 0xFF;
            else if (y >= 16 && y < 24)
                value = (x / 3) % 2 == 0 ? 0x0F : 0xF0;
            else if (y >= 24 && y < 40)
                value = (juce::uint8) (x * 4 + y);
            else if (y >= 40 && y < 48)
                value = x < 20 ? 0x10 : (x < 40 ? 0x01 : 0x11);

            screen[(size_t) (y * 64 + x)] = value;
        }

    return screen;
}
} // namespace

//==============================================================================
SimulatedKelpo6::SimulatedKelpo6 (VirtualMidiPortSystem& portSystem, const juce::String& name)
    : ports (portSystem),
      portName (name),
      patch (kelpo6::makePatchRecord (0)),
      pattern (kelpo6::makeRecord (kelpo6::patternMagic, kelpo6::patternSize, 7, "Sim Pattern")),
      sequence (kelpo6::makeRecord (kelpo6::sequenceMagic, kelpo6::sequenceSize, 8, "Sim Sequence")),
      setup (kelpo6::makeBytes (kelpo6::setupSize, 11)),
      info (makeDefaultInfo()),
      screen (makeDefaultScreen()),
      memory (kelpo6::makeBytes (kelpo6::memorySize, 99))
{
    // The device starts connected, so its ports exist as soon as it is constructed.
    connect();
}

SimulatedKelpo6::~SimulatedKelpo6()
{
    // disconnect handles only the current ports; outputs from earlier connections, recorded by
    // each connect, are reached by the loop below.
    disconnect();

    // Outputs that vanished may still be held by the link: make sure none can call back.
    for (auto id : everyOutputId)
        ports.setReceiver (id, nullptr);
}

void SimulatedKelpo6::connect()
{
    // Does nothing while connected, so a second call adds no ports.
    if (isConnected())
        return;

    // The ports are made outside the state lock: a send holds its port's lock and then
    // takes the state lock, so the state lock is never held while waiting for a port.
    const auto input = ports.addInput (portName);
    const auto output = ports.addOutput (portName);
    // The receiver is set before connected becomes true; anything delivered in between is dropped
    // by the connected check in receiveFromLink.
    ports.setReceiver (output, [this] (const juce::uint8* bytes, int numBytes) { receiveFromLink (bytes, numBytes); });

    {
        const juce::ScopedLock sl (stateLock);
        inputId = input;
        outputId = output;
        // Every output ever made is kept, because vanish removes ports without detaching their
        // receiver.
        everyOutputId.push_back (output);
        connected = true;
        // A new connection discards any half-received transfer and the running status, so bytes
        // from the previous connection cannot complete a message.
        incoming.reset();
        runningStatus = 0;
    }

    // Wakes waitUntil callers so their conditions are checked again.
    changed.signal();
}

void SimulatedKelpo6::disconnect()
{
    PortId input = 0, output = 0;
    {
        const juce::ScopedLock sl (stateLock);

        if (! connected)
            return;

        input = inputId;
        output = outputId;
        connected = false;
        inputId = outputId = 0;
    }

    // Unlike vanish, the receiver is detached here before the ports are removed.
    ports.setReceiver (output, nullptr);
    ports.removePort (input);
    ports.removePort (output);
    changed.signal();
}

bool SimulatedKelpo6::isConnected() const
{
    const juce::ScopedLock sl (stateLock);
    return connected;
}

SimulatedKelpo6::PortId SimulatedKelpo6::getInputPortId() const
{
    const juce::ScopedLock sl (stateLock);
    return inputId;
}

SimulatedKelpo6::PortId SimulatedKelpo6::getOutputPortId() const
{
    const juce::ScopedLock sl (stateLock);
    return outputId;
}

//==============================================================================
namespace
{
void setIfSized (juce::CriticalSection& lock, Bytes& target, const Bytes& source, long size)
{
    // A source of the wrong size is ignored silently and the old value stays.
    const juce::ScopedLock sl (lock);

    if ((long) source.size() == size)
        target = source;
}
} // namespace

void SimulatedKelpo6::setPatch (const Bytes& record) { setIfSized (stateLock, patch, record, kelpo6::patchSize); }
void SimulatedKelpo6::setPattern (const Bytes& record) { setIfSized (stateLock, pattern, record, kelpo6::patternSize); }
void SimulatedKelpo6::setSequence (const Bytes& record) { setIfSized (stateLock, sequence, record, kelpo6::sequenceSize); }
void SimulatedKelpo6::setSetup (const Bytes& block) { setIfSized (stateLock, setup, block, kelpo6::setupSize); }
void SimulatedKelpo6::setInfo (const Bytes& block) { setIfSized (stateLock, info, block, kelpo6::infoSize); }
void SimulatedKelpo6::setScreen (const Bytes& picture) { setIfSized (stateLock, screen, picture, kelpo6::screenSize); }
void SimulatedKelpo6::setMemory (const Bytes& image) { setIfSized (stateLock, memory, image, kelpo6::memorySize); }

void SimulatedKelpo6::setPatchBank (int bank, const Bytes& patches)
{
    const juce::ScopedLock sl (stateLock);

    // A bank must match the whole bank length of its command; any bank number is accepted as a
    // key.
    if ((long) patches.size() == expectedDataLength (0x33))
        patchBanks[bank] = patches;
}

void SimulatedKelpo6::setPatternBank (int bank, const Bytes& patterns)
{
    const juce::ScopedLock sl (stateLock);

    if ((long) patterns.size() == expectedDataLength (0x38))
        patternBanks[bank] = patterns;
}

void SimulatedKelpo6::setSequenceBank (int bank, const Bytes& sequences)
{
    const juce::ScopedLock sl (stateLock);

    if ((long) sequences.size() == expectedDataLength (0x3D))
        sequenceBanks[bank] = sequences;
}

SimulatedKelpo6::Bytes SimulatedKelpo6::getPatch() const { const juce::ScopedLock sl (stateLock); return patch; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getPattern() const { const juce::ScopedLock sl (stateLock); return pattern; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getSequence() const { const juce::ScopedLock sl (stateLock); return sequence; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getSetup() const { const juce::ScopedLock sl (stateLock); return setup; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getInfo() const { const juce::ScopedLock sl (stateLock); return info; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getScreen() const { const juce::ScopedLock sl (stateLock); return screen; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getMemory() const { const juce::ScopedLock sl (stateLock); return memory; }
SimulatedKelpo6::Bytes SimulatedKelpo6::getFirmware() const { const juce::ScopedLock sl (stateLock); return firmware; }

juce::uint32 SimulatedKelpo6::getPatchBodyCrc() const
{
    const juce::ScopedLock sl (stateLock);
    // Skips the first 8 bytes of the patch, the same computation replyData uses for the 0x11
    // status reply.
    return kelpo6::crc32OfWords (patch.data() + 8, patch.size() - 8);
}

SimulatedKelpo6::Bytes SimulatedKelpo6::getPatchBank (int bank) const
{
    const juce::ScopedLock sl (stateLock);
    auto stored = patchBanks.find (bank);
    // A bank that was never stored is generated on each call and is not added to the map by the
    // read.
    return stored != patchBanks.end() ? stored->second
                                      : makeRecordBank (kelpo6::patchMagic, kelpo6::patchSize, kelpo6::patchesPerBank, bank, "Patch");
}

SimulatedKelpo6::Bytes SimulatedKelpo6::getPatternBank (int bank) const
{
    const juce::ScopedLock sl (stateLock);
    auto stored = patternBanks.find (bank);
    return stored != patternBanks.end() ? stored->second
                                        : makeRecordBank (kelpo6::patternMagic, kelpo6::patternSize, kelpo6::patternsPerBank, bank, "Pattern");
}

SimulatedKelpo6::Bytes SimulatedKelpo6::getSequenceBank (int bank) const
{
    const juce::ScopedLock sl (stateLock);
    auto stored = sequenceBanks.find (bank);
    return stored != sequenceBanks.end() ? stored->second
                                         : makeRecordBank (kelpo6::sequenceMagic, kelpo6::sequenceSize, kelpo6::sequencesPerBank, bank, "Sequence");
}

void SimulatedKelpo6::setAppliesNrpnToPatch (bool shouldApply)
{
    const juce::ScopedLock sl (stateLock);
    appliesNrpnToPatch = shouldApply;
}

void SimulatedKelpo6::setScreenshotRaw (bool shouldSendRaw)
{
    const juce::ScopedLock sl (stateLock);
    screenshotRaw = shouldSendRaw;
}

//==============================================================================
void SimulatedKelpo6::setNextReplyFaults (const ReplyFaults& faults)
{
    const juce::ScopedLock sl (stateLock);
    // The faults apply once, to the next reply whose request matches forRequest (any request if it
    // is negative); buildReply then clears them.
    nextReplyFaults = faults;
}

void SimulatedKelpo6::setHoldReplies (bool shouldHold)
{
    const juce::ScopedLock sl (stateLock);
    // While holding, handleRequest queues replies in heldReplies. Turning the hold off sends
    // nothing by itself; releaseHeldReplies does.
    holdReplies = shouldHold;
}

void SimulatedKelpo6::releaseHeldReplies()
{
    std::vector<PendingReply> released;
    {
        const juce::ScopedLock sl (stateLock);
        // Taken under the lock and sent outside it, since send takes the locks it needs itself.
        released.swap (heldReplies);
    }

    send (released);
}

int SimulatedKelpo6::getHeldReplyCount() const
{
    const juce::ScopedLock sl (stateLock);
    return (int) heldReplies.size();
}

void SimulatedKelpo6::setVanishAfterReceivedPackets (int packets)
{
    const juce::ScopedLock sl (stateLock);
    // Counts down in handleDataPacket; 0 means off. When it fires it is set to -1, so it fires
    // only once.
    vanishAfterReceivedPackets = packets;
}

//==============================================================================
std::vector<SimulatedKelpo6::Request> SimulatedKelpo6::getRequests() const
{
    const juce::ScopedLock sl (stateLock);
    return requests;
}

int SimulatedKelpo6::getRequestCount (int command) const
{
    const juce::ScopedLock sl (stateLock);
    return (int) std::count_if (requests.begin(), requests.end(), [command] (const Request& r) { return r.command == command; });
}

std::vector<SimulatedKelpo6::Transfer> SimulatedKelpo6::getTransfers() const
{
    const juce::ScopedLock sl (stateLock);
    return transfers;
}

std::optional<SimulatedKelpo6::Transfer> SimulatedKelpo6::getLastTransfer (int command) const
{
    const juce::ScopedLock sl (stateLock);

    // Searches from the end, so the most recent transfer with that command is returned, whether
    // good or bad.
    for (auto t = transfers.rbegin(); t != transfers.rend(); ++t)
        if (t->command == command)
            return *t;

    return std::nullopt;
}

int SimulatedKelpo6::getGoodTransferCount() const { const juce::ScopedLock sl (stateLock); return goodTransfers; }
int SimulatedKelpo6::getBadTransferCount() const { const juce::ScopedLock sl (stateLock); return badTransfers; }
int SimulatedKelpo6::getStrayPacketCount() const { const juce::ScopedLock sl (stateLock); return strayPackets; }
int SimulatedKelpo6::getIgnoredSysExCount() const { const juce::ScopedLock sl (stateLock); return ignoredSysEx; }
int SimulatedKelpo6::getRepliesSent() const { const juce::ScopedLock sl (stateLock); return repliesSent; }

std::vector<SimulatedKelpo6::Nrpn> SimulatedKelpo6::getNrpn() const
{
    const juce::ScopedLock sl (stateLock);
    return nrpn;
}

std::vector<int> SimulatedKelpo6::getProgramChanges() const
{
    const juce::ScopedLock sl (stateLock);
    return programChanges;
}

std::vector<juce::MidiMessage> SimulatedKelpo6::getChannelMessages() const
{
    const juce::ScopedLock sl (stateLock);
    return channelMessages;
}

void SimulatedKelpo6::clearLog()
{
    const juce::ScopedLock sl (stateLock);
    requests.clear();
    transfers.clear();
    // Clears only logs and counters: stored records, banks, pending faults, held replies and any
    // open transfer stay.
    goodTransfers = badTransfers = strayPackets = ignoredSysEx = repliesSent = 0;
    nrpn.clear();
    programChanges.clear();
    channelMessages.clear();
}

bool SimulatedKelpo6::waitUntil (const std::function<bool()>& condition, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        // A signed difference keeps the test right across counter wrap, e.g. a deadline passed by
        // 5 ms gives -5, not a huge unsigned value.
        const auto left = (juce::int32) (deadline - juce::Time::getMillisecondCounter());

        // On timeout the condition is checked once more and its value returned.
        if (left <= 0)
            return condition();

        // Woken by every change; the cap only lets a second waiter look again.
        changed.wait (juce::jmin (left, 100));
    }

    return true;
}

bool SimulatedKelpo6::waitForTransfers (int count, int timeoutMs) const
{
    // Counts every transfer logged since the last clearLog, good or bad, and succeeds once at
    // least count are there.
    return waitUntil ([this, count] { return (int) getTransfers().size() >= count; }, timeoutMs);
}

bool SimulatedKelpo6::waitForRequests (int count, int timeoutMs) const
{
    return waitUntil ([this, count] { return (int) getRequests().size() >= count; }, timeoutMs);
}

bool SimulatedKelpo6::waitForNrpn (int count, int timeoutMs) const
{
    return waitUntil ([this, count] { return (int) getNrpn().size() >= count; }, timeoutMs);
}

bool SimulatedKelpo6::waitForChannelMessages (int count, int timeoutMs) const
{
    return waitUntil ([this, count] { return (int) getChannelMessages().size() >= count; }, timeoutMs);
}

//==============================================================================
void SimulatedKelpo6::receiveFromLink (const juce::uint8* bytes, int numBytes)
{
    // Replies are gathered under the lock and sent after it is released; vanishNow is set by a
    // data packet that reaches the vanishAfterReceivedPackets count.
    std::vector<PendingReply> replies;
    bool vanishNow = false;
    {
        const juce::ScopedLock sl (stateLock);

        if (! connected)
            return;

        // Once vanishNow is set, the remaining messages in this buffer are neither handled nor
        // logged.
        for (const auto& message : splitMessages (bytes, (size_t) numBytes, runningStatus))
            if (! vanishNow)
                handleMessage (message, replies, vanishNow);
    }

    // Outside the state lock: the input queue has its own, and a reader of the state
    // must never wait behind a queue.
    send (replies);

    // Runs after send, while connected is still true, so replies produced earlier in the same
    // buffer still get through before the ports go.
    if (vanishNow)
        vanish();

    changed.signal();
}

void SimulatedKelpo6::handleMessage (const Bytes& message, std::vector<PendingReply>& replies, bool& vanishNow)
{
    // front() is always valid: every message from splitMessages has at least its first byte.
    if (message.front() == 0xF0)
        handleSysEx (message, replies, vanishNow);
    else
        handleChannelMessage (message);
}

void SimulatedKelpo6::handleSysEx (const Bytes& message, std::vector<PendingReply>& replies, bool& vanishNow)
{
    // Requires at least 10 bytes, a final 0xF7 and the device's header in bytes 1 to 5, checking
    // only the low nibble of byte 5; anything else is counted as ignored.
    const bool isOurs = message.size() >= 10 && message.back() == 0xF7
                        && message[1] == 0x00 && message[2] == 0x2A && message[3] == 0x5C
                        && message[4] == 0x06 && (message[5] & 0x0F) == 0x01;

    if (! isOurs)
    {
        ++ignoredSysEx;
        return;
    }

    // Byte 7 is the command, and byte 8 is a request's value or a data packet's marker.
    const int command = message[7];

    // A request must be exactly 10 bytes long; a request command with any other length is ignored.
    if (isRequestCommand (command) && message.size() == 10)
        handleRequest (command, message[8], replies);
    else if (isDataCommand (command) && message[8] >= markerFirst && message[8] <= markerOnly)
        handleDataPacket (message, vanishNow);
    else
        ++ignoredSysEx;
}

void SimulatedKelpo6::handleChannelMessage (const Bytes& message)
{
    // Every message that is not system exclusive is logged here, real-time bytes included, even
    // when it also becomes a program change or an NRPN entry.
    channelMessages.emplace_back (message.data(), (int) message.size());

    const auto status = message.front();

    // Program changes count on any channel, but NRPN is assembled only from three-byte controllers
    // on channel 1.
    if ((status & 0xF0) == 0xC0 && message.size() == 2)
        programChanges.push_back (message[1]);

    if (status != 0xB0 || message.size() != 3)
        return;

    // Each 38 completes an entry from the bytes last set, so a repeated 38 reuses the earlier
    // module, parameter and MSB.
    switch (message[1])
    {
        case 99: nrpnInProgress.module = message[2]; break;
        case 98: nrpnInProgress.parameter = message[2]; break;
        case 6:  nrpnInProgress.msb = message[2]; break;
        case 38:
        {
            nrpnInProgress.lsb = message[2];
            nrpn.push_back (nrpnInProgress);

            if (! appliesNrpnToPatch)
                break;

            // The device's edit buffer follows every parameter it hears.
            const juce::uint8 entry[4] { (juce::uint8) nrpnInProgress.module, (juce::uint8) nrpnInProgress.parameter,
                                         (juce::uint8) nrpnInProgress.msb, (juce::uint8) nrpnInProgress.lsb };

            // The patch changes only if it has the plugin's patch size and the map accepts the
            // entry; its header is then renewed to match the changed body.
            if (patch.size() == (size_t) PluginState::patchSize && PatchParameterMap::writeNrpn (patch.data(), entry))
                Records::renewHeader (patch.data(), Records::patch);
            break;
        }
        default: break;
    }
}

void SimulatedKelpo6::handleDataPacket (const Bytes& message, bool& vanishNow)
{
    const int command = message[7];
    const auto marker = message[8];
    // An opening packet carries three more bytes (p1 to p3), so its payload starts at 12 instead
    // of 9; the extra byte in the size check is the final 0xF7, e.g. a 13-byte only packet has an
    // empty payload.
    const bool opens = marker == markerFirst || marker == markerOnly;
    const size_t headerSize = opens ? 12 : 9;

    if (message.size() < headerSize + 1)
    {
        ++ignoredSysEx;
        return;
    }

    if (opens)
    {
        // A new opener while a transfer is still open closes the old one with complete false, and
        // it is logged before the new one starts.
        if (incoming)
            finishTransfer (false);

        incoming = Transfer {};
        incoming->command = command;
        incoming->p1 = message[9];
        incoming->p2 = message[10];
        incoming->p3 = message[11];
    }

    // A continuation with no open transfer, or for another command, is counted as stray and
    // changes nothing.
    if (incoming && incoming->command == command)
    {
        const auto* payload = message.data() + headerSize;
        const auto* end = message.data() + message.size() - 1;

        // Firmware payload is taken raw; other payloads go through kelpo6::unpackGroups.
        if (command == firmwareCommand)
            incoming->data.insert (incoming->data.end(), payload, end);
        else
            kelpo6::unpackGroups (payload, end, incoming->data);

        ++incoming->packets;

        if (marker == markerLast || marker == markerOnly)
            finishTransfer (true);
    }
    else
    {
        ++strayPackets;
    }

    // Counts every data packet that gets this far, stray ones included, but not those rejected as
    // too short; e.g. with 2 set, the second such packet sets vanishNow.
    if (vanishAfterReceivedPackets > 0 && --vanishAfterReceivedPackets == 0)
    {
        vanishAfterReceivedPackets = -1;
        vanishNow = true;
    }
}

void SimulatedKelpo6::finishTransfer (bool complete)
{
    // Both callers call this only while incoming holds a transfer.
    auto transfer = std::move (*incoming);
    incoming.reset();
    transfer.complete = complete;

    if (transfer.command == firmwareCommand)
    {
        // Firmware data carries no CRC here, so only emptiness is checked.
        transfer.checksumGood = true;
        transfer.lengthGood = ! transfer.data.empty();
    }
    else
    {
        auto& data = transfer.data;

        // The last four bytes are the CRC, low byte first, and are stripped before the length
        // check; the body must be whole 4-byte words. With fewer than four bytes, checksumGood
        // keeps the value Transfer gives it.
        if (data.size() >= 4)
        {
            const auto tail = data.size() - 4;
            const auto sent = (juce::uint32) data[tail] | ((juce::uint32) data[tail + 1] << 8)
                              | ((juce::uint32) data[tail + 2] << 16) | ((juce::uint32) data[tail + 3] << 24);
            data.resize (tail);
            transfer.checksumGood = data.size() % 4 == 0 && kelpo6::crc32OfWords (data.data(), data.size()) == sent;
        }

        if (transfer.command == bulkWriteCommand)
        {
            // p1 and p2 are the high and low 7-bit halves of the first sector and p3 the sector
            // count; e.g. p1 = 1, p2 = 5, p3 = 2 needs 2 * sectorSize bytes and sectors 133 and
            // 134 inside memory.
            const long firstSector = transfer.p1 * 128 + transfer.p2;
            transfer.lengthGood = transfer.p3 > 0 && (long) data.size() == (long) transfer.p3 * kelpo6::sectorSize
                                  && (firstSector + transfer.p3) * kelpo6::sectorSize <= kelpo6::memorySize;
        }
        else
        {
            transfer.lengthGood = (long) data.size() == expectedDataLength (transfer.command);
        }
    }

    // Only a good transfer changes state, but every transfer is logged.
    if (transfer.isGood())
    {
        apply (transfer);
        ++goodTransfers;
    }
    else
    {
        ++badTransfers;
    }

    transfers.push_back (std::move (transfer));
}

void SimulatedKelpo6::apply (const Transfer& transfer)
{
    // A single-record transfer replaces the current record only when p1 is this value; with any
    // other p1 it is logged and counted good but changes nothing.
    constexpr int single = 0x7E;
    const auto& data = transfer.data;

    switch (transfer.command)
    {
        case 0x32: if (transfer.p1 == single) patch = data; break;
        case 0x37: if (transfer.p1 == single) pattern = data; break;
        case 0x3C: if (transfer.p1 == single) sequence = data; break;
        // A stored bank is returned by the getXBank readers from then on instead of the generated
        // one.
        case 0x33: patchBanks[transfer.p1] = data; break;
        case 0x38: patternBanks[transfer.p1] = data; break;
        case 0x3D: sequenceBanks[transfer.p1] = data; break;
        case 0x2D: setup = data; break;
        case firmwareCommand: firmware = data; break;
        case bulkWriteCommand:
            // lengthGood has already checked that the sectors fit in memory.
            std::copy (data.begin(), data.end(),
                       memory.begin() + (long) (transfer.p1 * 128 + transfer.p2) * kelpo6::sectorSize);
            break;
        default: break;
    }
}

//==============================================================================
bool SimulatedKelpo6::replyData (int request, int value, int& replyCommand, Bytes& data) const
{
    // Runs under the state lock from handleRequest; value is used only by the bank requests.
    switch (request)
    {
        case 0x0C: replyCommand = 0x0C; data = memory; return true;
        case 0x0E: replyCommand = 0x2A; data = info; return true;
        case 0x0F: replyCommand = 0x2D; data = setup; return true;
        case 0x10:
            // The raw picture and the run-length encoded one go out under different reply
            // commands.
            replyCommand = screenshotRaw ? 0x28 : 0x2B;
            data = screenshotRaw ? screen : kelpo6::encodeScreenRle (screen);
            return true;
        case 0x11:
        {
            replyCommand = 0x3E;
            // The status block is zeros except bytes 4 to 7, which hold the patch CRC low byte
            // first.
            data.assign ((size_t) kelpo6::statusSize, 0);
            const auto crc = kelpo6::crc32OfWords (patch.data() + 8, patch.size() - 8);

            for (size_t i = 0; i < 4; ++i)
                data[4 + i] = (juce::uint8) (crc >> (8 * i));

            return true;
        }
        case 0x14: replyCommand = 0x32; data = patch; return true;
        case 0x15: replyCommand = 0x33; data = getPatchBank (value); return true;
        case 0x19: replyCommand = 0x37; data = pattern; return true;
        case 0x1A: replyCommand = 0x38; data = getPatternBank (value); return true;
        case 0x1E: replyCommand = 0x3C; data = sequence; return true;
        case 0x1F: replyCommand = 0x3D; data = getSequenceBank (value); return true;
        default: return false;
    }
}

void SimulatedKelpo6::handleRequest (int command, int value, std::vector<PendingReply>& replies)
{
    // Every request is logged, even one that a silent fault leaves without a reply.
    requests.push_back ({ command, value });

    int replyCommand = 0;
    Bytes data;

    if (! replyData (command, value, replyCommand, data))
        return;

    auto reply = buildReply (command, replyCommand, std::move (data));

    // A reply with no packets is dropped unless it vanishes: with vanishAfterPackets 0 the loop
    // breaks at once, and the empty reply is still sent so that its sending removes the ports.
    if (reply.messages.empty() && ! reply.vanishAfter)
        return;

    if (holdReplies)
        heldReplies.push_back (std::move (reply));
    else
        replies.push_back (std::move (reply));
}

SimulatedKelpo6::PendingReply SimulatedKelpo6::buildReply (int request, int replyCommand, Bytes data)
{
    ReplyFaults faults;

    // Matched against the request command, not the reply command; the first matching reply takes
    // the faults even if it is then held.
    if (nextReplyFaults && (nextReplyFaults->forRequest < 0 || nextReplyFaults->forRequest == request))
    {
        faults = *nextReplyFaults;
        nextReplyFaults.reset();
    }

    PendingReply reply;

    if (faults.silent)
        return reply;

    // The checksum is the device's own over what it meant to send; a length fault loses
    // or adds bytes after that, as a broken transfer would.
    auto crc = kelpo6::crc32OfWords (data.data(), data.size());

    // Flips one bit, so the receiver's CRC check must fail.
    if (faults.corruptChecksum)
        crc ^= 0x00000100u;

    // Pads with 0x55 or truncates, never below zero bytes; e.g. 100 bytes with lengthChange -3
    // leave 97 bytes, while the CRC still covers the original 100.
    if (faults.lengthChange != 0)
        data.resize ((size_t) juce::jmax (0, (int) data.size() + faults.lengthChange), 0x55);

    for (int i = 0; i < 4; ++i)
        data.push_back ((juce::uint8) (crc >> (8 * i)));

    const auto packets = kelpo6::frameReply (replyCommand, data);
    int passed = 0;

    // E.g. four packets with dropPacket 1 and vanishAfterPackets 2: packets 0 and 2 pass and the
    // loop breaks at 3. The foreign message follows index foreignSysExAfterPacket even when that
    // packet was dropped.
    for (size_t p = 0; p < packets.size(); ++p)
    {
        if (faults.vanishAfterPackets >= 0 && passed == faults.vanishAfterPackets)
            break;

        if ((int) p != faults.dropPacket)
        {
            reply.messages.push_back (packets[p]);
            ++passed;
        }

        if ((int) p == faults.foreignSysExAfterPacket)
            reply.messages.push_back (foreignSysEx());
    }

    reply.vanishAfter = faults.vanishAfterPackets >= 0;
    return reply;
}

void SimulatedKelpo6::send (const std::vector<PendingReply>& replies)
{
    if (replies.empty())
        return;

    std::vector<PortId> vanishing;
    {
        // The sending lock keeps each batch of replies whole in the input port, while the state
        // lock is taken only per reply to read the connection.
        const juce::ScopedLock sending (sendingLock);

        for (const auto& reply : replies)
        {
            PortId input = 0;
            {
                const juce::ScopedLock sl (stateLock);

                // Stops the batch once the device is gone, including when an earlier reply in this
                // batch made it vanish.
                if (! connected)
                    break;

                input = inputId;
                // Counts each reply sent, including an empty vanishing one.
                ++repliesSent;

                if (reply.vanishAfter)
                {
                    // The device counts as gone before this reply's packets are injected, so later
                    // replies in the batch are not sent.
                    vanishing = { inputId, outputId };
                    connected = false;
                    inputId = outputId = 0;
                    incoming.reset();
                }
            }

            for (const auto& message : reply.messages)
                ports.inject (input, message.data(), (int) message.size());
        }
    }

    // Queued behind the packets, so exactly those get through; nothing else is sent once
    // the device counts as gone.
    for (auto port : vanishing)
        ports.removePortAfterPendingDeliveries (port);

    changed.signal();
}

void SimulatedKelpo6::vanish()
{
    PortId input = 0, output = 0;
    {
        const juce::ScopedLock sl (stateLock);

        // Does nothing if the device is already disconnected; like send, it also drops any open
        // transfer.
        if (! connected)
            return;

        input = inputId;
        output = outputId;
        connected = false;
        inputId = outputId = 0;
        incoming.reset();
    }

    // Called while the link's send to the output is under way: the receiver stays in
    // place (it is running), the removal alone stops further sends.
    ports.removePort (input);
    ports.removePort (output);
}
} // namespace kelpo::test
