/*
 * Checks the simulated synthesizer and the virtual MIDI port system it runs on. The helpers
 * rebuild the wire protocol independently: a bitwise CRC, 7-bit packing of transfers into 64-byte
 * packets, a reply decoder, a framing checker and a screen RLE decoder. The fixture opens the
 * link's side of the simulator's port pair, sends requests and transfers through the output, and
 * collects replies through a RecordingListener, using waitUntilDelivered so that every reply has
 * arrived before it is read. The last group of tests drives the port system alone: list order,
 * failing opens, start and stop, the single delivery thread, locking, synchronous sends and
 * removal.
 */
#include <gtest/gtest.h>

#include "support/SimulatedKelpo6.h"
#include "support/VirtualMidiPortSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <utility>

// The simulator is checked against bytes built here from the protocol's rules, never
// against the link's own encoder or decoder.
namespace kelpo::test
{
namespace
{
using Bytes = std::vector<juce::uint8>;

// One generous deadline for every wait, so a slow machine does not turn a pass into a failure.
constexpr int deadlineMs = 20000;

/** Waits (real time, generous deadline) for the condition. */
bool waitUntil (const std::function<bool()>& condition)
{
    // The deadline is fixed once at the start and compared against the unsigned millisecond
    // counter.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

    while (! condition())
    {
        // Once the deadline has passed, the condition is tested one last time, so a condition that
        // became true just as time ran out still reports true.
        if (juce::Time::getMillisecondCounter() > deadline)
            return condition();

        // A busy wait that yields instead of sleeping, so a condition that comes true is noticed
        // almost at once.
        std::this_thread::yield();
    }

    return true;
}

// Bit by bit, as published, each 4-byte group fed from its last byte.
juce::uint32 referenceCrc (const juce::uint8* data, size_t size)
{
    // The register starts at all ones and is never inverted at the end, so input with no whole
    // group returns 0xFFFFFFFF, as the empty-text case expects.
    juce::uint32 crc = 0xFFFFFFFFu;

    // Only whole 4-byte groups count: for 6 bytes, only bytes 0 to 3 enter the CRC and the last
    // two are ignored.
    for (size_t word = 0; word + 4 <= size; word += 4)
        for (size_t i = 4; i-- > 0;)
        {
            // Each byte enters the top of the register and is shifted out MSB first through the
            // polynomial 0x04C11DB7 in its non-reflected form.
            crc ^= (juce::uint32) data[word + i] << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }

    return crc;
}

juce::uint32 referenceCrc (const Bytes& data) { return referenceCrc (data.data(), data.size()); }

// Reads four bytes, low byte first. The caller must make sure that offset + 4 is within the
// vector.
juce::uint32 littleEndian32 (const Bytes& bytes, size_t offset)
{
    return (juce::uint32) bytes[offset] | ((juce::uint32) bytes[offset + 1] << 8)
           | ((juce::uint32) bytes[offset + 2] << 16) | ((juce::uint32) bytes[offset + 3] << 24);
}

// The same seed always gives the same bytes, so every case is reproducible.
Bytes randomBytes (size_t size, juce::int64 seed)
{
    juce::Random random (seed);
    Bytes bytes (size);

    for (auto& b : bytes)
        b = (juce::uint8) random.nextInt (256);

    return bytes;
}

// The terminating zero is left out.
Bytes textBytes (const char* text) { return { text, text + std::strlen (text) }; }

// A 10-byte request SysEx: command at byte 7, value at byte 8, each cast to one byte.
Bytes request (int command, int value = 0)
{
    return { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, (juce::uint8) value, 0xF7 };
}

/** A data transfer as the link frames it: 'J' alone, else 'G', 'H'..., 'I'; only 'G' and
    'J' carry p1 p2 p3. */
std::vector<Bytes> encodeTransfer (int command, const Bytes& data, int p1 = 0, int p2 = 0, int p3 = 0)
{
    // The stream is the data followed by its CRC, low byte first, so the receiver checks the last
    // four decoded bytes.
    auto stream = data;
    const auto crc = referenceCrc (data);

    for (int i = 0; i < 4; ++i)
        stream.push_back ((juce::uint8) (crc >> (8 * i)));

    // Packets are counted by rounding up: a 4096-byte patch plus 4 CRC bytes is 4100 bytes, which
    // needs 65 packets.
    const size_t count = (stream.size() + 63) / 64;
    std::vector<Bytes> packets;

    for (size_t p = 0; p < count; ++p)
    {
        // A single packet is 'J'. Otherwise the first is 'G', the last is 'I' and every one
        // between is 'H'.
        const juce::uint8 marker = count == 1 ? 'J' : (p == 0 ? 'G' : (p + 1 == count ? 'I' : 'H'));
        Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) command, marker };

        // Only the opening packet carries p1 p2 p3, so the payload of an 'H' or 'I' packet starts
        // right after the marker at byte 9.
        if (marker == 'G' || marker == 'J')
            packet.insert (packet.end(), { (juce::uint8) p1, (juce::uint8) p2, (juce::uint8) p3 });

        // Each packet takes at most 64 stream bytes, and the last packet takes whatever is left.
        const auto packetEnd = std::min (stream.size(), p * 64 + 64);

        // Groups of 7 restart at each packet boundary. 64 bytes make nine groups of 7 plus one
        // group of 1, which is 10 MSB bytes plus 64 data bytes, or 74 payload bytes. That is the
        // maximum replyFramingFault allows.
        for (auto group = p * 64; group < packetEnd; group += 7)
        {
            const auto groupEnd = std::min (group + 7, packetEnd);
            juce::uint8 msb = 0;

            // The top bit of the k-th byte in a group goes to bit 6 − k of the group's leading
            // byte, so the first byte's top bit lands in bit 6.
            for (auto j = group; j < groupEnd; ++j)
                msb |= (juce::uint8) ((stream[j] >> 7) << (6 - (j - group)));

            packet.push_back (msb);

            // Only the low 7 bits follow, which keeps every payload byte below 0x80 inside the
            // SysEx.
            for (auto j = group; j < groupEnd; ++j)
                packet.push_back ((juce::uint8) (stream[j] & 0x7F));
        }

        packet.push_back (0xF7);
        packets.push_back (std::move (packet));
    }

    return packets;
}

/** Raw 7-bit image bytes, 64 a packet: 'G' with three zero bytes, 'H'..., then 'I' for
    packet L / 64 (empty when L is a multiple of 64). */
std::vector<Bytes> firmwarePackets (const Bytes& image)
{
    // The firmware framing has no CRC and no 7-bit packing, so the image must already hold only
    // 7-bit bytes.
    std::vector<Bytes> packets;
    // Packets 0 to size / 64 are sent. For 1000 bytes that is 16 packets: 15 full ones and an 'I'
    // holding 40 bytes. For 1024 bytes it is 17 packets, with an empty 'I'.
    const size_t last = image.size() / 64;

    for (size_t p = 0; p <= last; ++p)
    {
        // 'G' is tested first, so an image under 64 bytes gives only a single 'G' packet and no
        // 'I'.
        const juce::uint8 marker = p == 0 ? 'G' : (p == last ? 'I' : 'H');
        Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x46, marker };

        // Only the first packet carries the three zero header bytes.
        if (p == 0)
            packet.insert (packet.end(), { 0, 0, 0 });

        packet.insert (packet.end(), image.begin() + (long) (p * 64),
                       image.begin() + (long) std::min (image.size(), p * 64 + 64));
        packet.push_back (0xF7);
        packets.push_back (std::move (packet));
    }

    return packets;
}

/** The receiving side's reading of a reply: the packets back to back, unpacked from byte
    12, and at each F7 the F7 and the next packet's 12 header bytes skipped. */
Bytes decodeReply (const std::vector<Bytes>& packets)
{
    // Decoding runs on the packets joined together, so the skip at each F7 can step straight into
    // the next packet's header.
    Bytes joined;

    for (const auto& p : packets)
        joined.insert (joined.end(), p.begin(), p.end());

    Bytes out;
    // Byte 12 is where the payload begins: 9 bytes up to and including the marker, plus three
    // header bytes. The device's replies carry the three header bytes in every packet, unlike the
    // link's 'H' and 'I' packets.
    size_t i = 12;
    int g = 0, k = 1;
    juce::uint8 msb = 0;

    while (i < joined.size())
    {
        if (joined[i] == 0xF7)
        {
            // Skips the F7 and the next packet's 12 header bytes. g is reset so that the next byte
            // is read as an MSB byte.
            i += 13;
            g = 0;

            if (i >= joined.size())
                break;
        }

        const auto b = joined[i];

        // Every eighth payload byte of a packet is an MSB byte. For the k-th byte after it, (msb
        // << k) & 0x80 picks bit 7 − k, which undoes the encoder's bit 6 − (k − 1).
        if (g % 8 == 0)
        {
            msb = b;
            k = 1;
        }
        else
        {
            // The restored top bit is ORed onto the 7-bit data byte.
            out.push_back ((juce::uint8) (((msb << k) & 0x80) | b));
            ++k;
        }

        ++i;
        ++g;
    }

    return out;
}

bool checksumHolds (const Bytes& decoded)
{
    // Holds when the last four bytes, read low byte first, equal the reference CRC of everything
    // before them. Fewer than four bytes never holds.
    return decoded.size() >= 4 && referenceCrc (decoded.data(), decoded.size() - 4) == littleEndian32 (decoded, decoded.size() - 4);
}

Bytes withoutChecksum (Bytes decoded)
{
    // Input shorter than four bytes becomes empty instead of wrapping around.
    decoded.resize (decoded.size() >= 4 ? decoded.size() - 4 : 0);
    return decoded;
}

/** Empty when every packet is in the device's reply framing, else what is wrong first. */
std::string replyFramingFault (const std::vector<Bytes>& packets, int command)
{
    if (packets.empty())
        return "no packets";

    for (size_t p = 0; p < packets.size(); ++p)
    {
        const auto& m = packets[p];
        // The expected marker puts the last-packet test first, so a one-packet reply must be
        // marked 'I', as the 20-byte status reply is, never 'J'.
        const juce::uint8 marker = p + 1 == packets.size() ? 'I' : (p == 0 ? 'G' : 'H');
        const auto where = "packet " + std::to_string (p) + ": ";

        // At least 13 bytes: a 12-byte header plus F7. At most 87 bytes: 12 + 74 + 1, where 74 is
        // 64 data bytes packed in groups of 7.
        if (m.size() < 13 || m.size() > 12 + 74 + 1)
            return where + "size " + std::to_string (m.size());

        // Only bytes 0 to 3 and the final F7 are checked here. Command and marker follow.
        if (m[0] != 0xF0 || m[1] != 0x00 || m[2] != 0x2A || m[3] != 0x5C || m.back() != 0xF7)
            return where + "frame";

        if (m[7] != command || m[8] != marker)
            return where + "command or marker";

        // Every reply packet, not just the first, must hold zeros in bytes 9 to 11.
        if (m[9] != 0 || m[10] != 0 || m[11] != 0)
            return where + "header bytes 9..11";
    }

    return {};
}

Bytes decodeScreenRle (const Bytes& payload)
{
    static constexpr juce::uint8 values[] { 0x00, 0xFF, 0x0F, 0xF0, 0x10, 0x01, 0x11 };
    // The payload is read as nibbles, low nibble of each byte first. Nibbles past the end read as
    // 0.
    const auto total = payload.size() * 2;
    auto nibble = [&] (size_t j) -> int
    {
        if (j >= total)
            return 0;

        return j % 2 == 0 ? payload[j / 2] & 0x0F : payload[j / 2] >> 4;
    };

    Bytes out;

    // Reading stops once 4096 bytes are out, so the zero padding that fills out the encoder's
    // 4-byte words is never read as more pixels.
    for (size_t i = 0; i < total && out.size() < 4096;)
    {
        const auto code = nibble (i);
        // The low 3 bits of a code pick a table value. The value 7 marks a literal whose byte is
        // spelled out in the next two nibbles, high nibble first.
        const bool isLiteral = (code & 7) == 7;
        const auto value = (juce::uint8) (isLiteral ? nibble (i + 2) * 16 + nibble (i + 3) : values[code & 7]);

        // Without bit 3, the code is a single byte and uses up only its own nibble.
        if ((code & 8) == 0)
        {
            // The failure is reported, but the nibble is still used up, so decoding goes on.
            if (isLiteral)
                ADD_FAILURE() << "an unrepeated literal, whose reading is not agreed, at nibble " << i;

            out.push_back (value);
            i += 1;
            continue;
        }

        // With bit 3 set, the next nibble plus one gives the count, from 1 to 16. For example
        // {0x0F, 0x5A} reads as nibbles F, 0, A, 5: a repeated literal with count 0 + 1 and value
        // 0xA5, using up 4 nibbles.
        for (int n = nibble (i + 1) + 1; n > 0 && out.size() < 4096; --n)
            out.push_back (value);

        i += isLiteral ? 4 : 2;
    }

    return out;
}

// Logs each delivered message's raw bytes and the id of the thread that delivered it. A lock is
// needed because delivery runs on the port system's thread while the test reads from its own.
class RecordingListener : public MidiPortListener
{
public:
    void handleIncomingMidi (const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
        threads.insert (std::this_thread::get_id());
    }

    std::vector<Bytes> take()
    {
        const juce::ScopedLock sl (lock);
        // Returns the log and empties it, so each ask() sees only what came back for its own
        // request.
        return std::exchange (messages, {});
    }

    std::set<std::thread::id> getThreads() const
    {
        const juce::ScopedLock sl (lock);
        return threads;
    }

private:
    juce::CriticalSection lock;
    std::vector<Bytes> messages;
    std::set<std::thread::id> threads;
};

// Passes on sendNow's result. Tests read false as a port that is gone.
bool sendTo (MidiOutputPort& output, const Bytes& message)
{
    return output.sendNow (message.data(), (int) message.size());
}

/** The link's side of the device's port pair. */
class SimulatedKelpo6Test : public ::testing::Test
{
protected:
    void SetUp() override { openLinkSide(); }

    void openLinkSide()
    {
        // The ports are found by name, because the simulator adds them at the end of the lists. An
        // ASSERT failure here returns only from this helper, not from the test.
        input = ports.openInput (ports.getInputNames().indexOf (SimulatedKelpo6::defaultPortName), fromSynth);
        output = ports.openOutput (ports.getOutputNames().indexOf (SimulatedKelpo6::defaultPortName));
        ASSERT_NE (input, nullptr);
        ASSERT_NE (output, nullptr);
        // An input that has not been started drops what reaches it, as DeliversOnlyWhileStarted
        // shows, so it must be started before any request.
        input->start();
    }

    bool send (const Bytes& message) { return sendTo (*output, message); }

    bool sendAll (const std::vector<Bytes>& messages)
    {
        bool allTaken = true;

        // The send is evaluated before &&, so one failure never stops the later messages from
        // being sent.
        for (const auto& m : messages)
            allTaken = send (m) && allTaken;

        return allTaken;
    }

    /** Sends a request and returns every message that came back for it. */
    std::vector<Bytes> ask (int command, int value = 0)
    {
        // The simulator runs on the sending thread and queues its replies before send returns.
        // Waiting for delivery then drains every reply packet before take().
        EXPECT_TRUE (send (request (command, value)));
        EXPECT_TRUE (ports.waitUntilDelivered (deadlineMs));
        return fromSynth.take();
    }

    VirtualMidiPortSystem ports;
    // Declared after ports, so it is built after ports and destroyed before them. Its constructor
    // adds the ports that SetUp looks up.
    SimulatedKelpo6 synth { ports };
    RecordingListener fromSynth;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

// Starts from the default faults, where nothing is wrong, and lets a lambda change only the fields
// a case needs.
SimulatedKelpo6::ReplyFaults faultsWhere (const std::function<void (SimulatedKelpo6::ReplyFaults&)>& set)
{
    SimulatedKelpo6::ReplyFaults faults;
    set (faults);
    return faults;
}

// A patch is 4096 bytes plus a 4-byte CRC, which is 4100 bytes, or 65 packets of 64.
constexpr size_t patchReplyLength = 4100;
constexpr size_t patchReplyPackets = 65;
} // namespace

//==============================================================================
TEST (SimulatedKelpo6Wire, ChecksumOfKnownTexts)
{
    struct Case { const char* text; juce::uint32 expected; };

    const Case cases[] {
        { "abcd", 0xA62F1C36u },
        { "abcdefgh", 0x18C4859Cu },
        { "", 0xFFFFFFFFu },
    };

    for (const auto& c : cases)
    {
        const auto bytes = textBytes (c.text);
        // The codec's CRC must match fixed values as well as the bitwise reference.
        EXPECT_EQ (kelpo6::crc32OfWords (bytes.data(), bytes.size()), c.expected) << c.text;
    }

    // A large random block checks the codec against the reference over many words.
    const auto block = randomBytes (4096, 5);
    EXPECT_EQ (kelpo6::crc32OfWords (block.data(), block.size()), referenceCrc (block));
}

TEST (SimulatedKelpo6Wire, RecordsAreValid)
{
    struct Case { juce::uint32 magic; int size; };

    for (const auto& c : { Case { kelpo6::patchMagic, kelpo6::patchSize },
                           Case { kelpo6::patternMagic, kelpo6::patternSize },
                           Case { kelpo6::sequenceMagic, kelpo6::sequenceSize } })
    {
        // A record holds its magic at byte 0, the CRC of bytes 8 onward at byte 4, and its name
        // padded with spaces to 16 bytes at bytes 8 to 23.
        const auto record = kelpo6::makeRecord (c.magic, c.size, 3, "Name");
        ASSERT_EQ (record.size(), (size_t) c.size);
        EXPECT_EQ (littleEndian32 (record, 0), c.magic);
        EXPECT_EQ (littleEndian32 (record, 4), referenceCrc (record.data() + 8, record.size() - 8));
        EXPECT_EQ (Bytes (record.begin() + 8, record.begin() + 24), textBytes ("Name            "));
    }

    // Records depend on the number passed in, and in nothing else.
    EXPECT_NE (kelpo6::makePatchRecord (1), kelpo6::makePatchRecord (2));
    EXPECT_EQ (kelpo6::makePatchRecord (1), kelpo6::makePatchRecord (1));
}

TEST (SimulatedKelpo6Wire, ScreenRleCodes)
{
    struct Case { const char* what; Bytes picture; Bytes expected; };

    // Every expected encoding is padded with zeros to a multiple of four bytes. The nine-nibble
    // case takes four and a half bytes and so grows to eight.
    const Case cases[] {
        { "16 bytes of FF: repeat code 9, count F", Bytes (16, 0xFF), { 0xF9, 0, 0, 0 } },
        { "17 bytes of 11: a full repeat, then one", Bytes (17, 0x11), { 0xFE, 0x06, 0, 0 } },
        { "a lone A5: repeated literal F, count 0, high then low nibble", { 0xA5 }, { 0x0F, 0x5A, 0, 0 } },
        { "three 33: one literal with count 2", { 0x33, 0x33, 0x33 }, { 0x2F, 0x33, 0, 0 } },
        { "single coded values, low nibble first", { 0x10, 0x01, 0xF0, 0x0F }, { 0x54, 0x23, 0, 0 } },
        { "whole words after nine nibbles", Bytes { 0x10, 0x01, 0x10, 0x01, 0x10, 0x01, 0x10, 0x01, 0x10 },
          { 0x54, 0x54, 0x54, 0x54, 0x04, 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kelpo6::encodeScreenRle (c.picture), c.expected) << c.what;
}

TEST (SimulatedKelpo6Wire, ScreenRleGivesBackEveryPicture)
{
    struct Case { const char* what; Bytes picture; };

    // Runs of 40 bytes are longer than one 16-byte repeat, so each run needs several repeat codes
    // (16 + 16 + 8).
    Bytes stripes (4096);

    for (size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = (i / 40) % 2 == 0 ? 0xF0 : 0x0F;

    const Case cases[] {
        { "blank", Bytes (4096, 0x00) },
        { "all literals", Bytes (4096, 0x5A) },
        { "random", randomBytes (4096, 17) },
        { "long runs", stripes },
    };

    for (const auto& c : cases)
    {
        const auto encoded = kelpo6::encodeScreenRle (c.picture);
        // The encoder emits whole 4-byte words only.
        EXPECT_EQ (encoded.size() % 4, 0u) << c.what;
        EXPECT_EQ (decodeScreenRle (encoded), c.picture) << c.what;
    }
}

//==============================================================================
TEST_F (SimulatedKelpo6Test, AnswersEveryRequestWithTheDataItHolds)
{
    // The expected status body is 16 bytes: zeros except the CRC of the patch's body, low byte
    // first, at bytes 4 to 7. With its own CRC added the reply is 20 bytes.
    auto statusOf = [] (const Bytes& patch)
    {
        Bytes status (16, 0);
        const auto crc = referenceCrc (patch.data() + 8, patch.size() - 8);

        for (size_t i = 0; i < 4; ++i)
            status[4 + i] = (juce::uint8) (crc >> (8 * i));

        return status;
    };

    struct Case { const char* what; int command, value, replyCommand; size_t length; Bytes held; };

    // Each expected length is the held size plus 4 CRC bytes. For example, a patch bank of 50 ×
    // 4096 = 204800 bytes becomes 204804.
    const Case cases[] {
        { "patch", 0x14, 0, 0x32, 4100, synth.getPatch() },
        { "patch bank 2", 0x15, 2, 0x33, 204804, synth.getPatchBank (2) },
        { "pattern", 0x19, 0, 0x37, 2052, synth.getPattern() },
        { "pattern bank 1", 0x1A, 1, 0x38, 16388, synth.getPatternBank (1) },
        { "sequence", 0x1E, 0, 0x3C, 53252, synth.getSequence() },
        { "sequence bank 3", 0x1F, 3, 0x3D, 425988, synth.getSequenceBank (3) },
        { "setup", 0x0F, 0, 0x2D, 260, synth.getSetup() },
        { "info", 0x0E, 0, 0x2A, 260, synth.getInfo() },
        { "status", 0x11, 1, 0x3E, 20, statusOf (synth.getPatch()) },
        { "bulk", 0x0C, 0, 0x0C, 3145732, synth.getMemory() },
    };

    for (const auto& c : cases)
    {
        // Cases are asked one after another, so the request log ends up in this order and index 1
        // is the patch-bank request with value 2.
        const auto packets = ask (c.command, c.value);
        EXPECT_EQ (replyFramingFault (packets, c.replyCommand), "") << c.what;

        const auto decoded = decodeReply (packets);
        EXPECT_EQ (decoded.size(), c.length) << c.what;
        EXPECT_TRUE (checksumHolds (decoded)) << c.what;
        EXPECT_TRUE (withoutChecksum (decoded) == c.held) << c.what;
    }

    EXPECT_EQ (synth.getRepliesSent(), (int) std::size (cases));
    ASSERT_EQ (synth.getRequests().size(), std::size (cases));
    EXPECT_EQ (synth.getRequests()[1].value, 2);
    EXPECT_EQ (synth.getRequestCount (0x11), 1);
}

TEST_F (SimulatedKelpo6Test, BanksHoldValidRecordsThatDifferByBank)
{
    struct Case { int command; juce::uint32 magic; size_t recordSize; size_t records; };

    // Records per bank: 50 patches of 4096 bytes, 8 patterns of 2048 bytes, 8 sequences of 53248
    // bytes.
    for (const auto& c : { Case { 0x15, kelpo6::patchMagic, 4096, 50 },
                           Case { 0x1A, kelpo6::patternMagic, 2048, 8 },
                           Case { 0x1F, kelpo6::sequenceMagic, 53248, 8 } })
    {
        const auto bank0 = withoutChecksum (decodeReply (ask (c.command, 0)));
        const auto bank1 = withoutChecksum (decodeReply (ask (c.command, 1)));
        ASSERT_EQ (bank0.size(), c.recordSize * c.records);
        // Bank 0 and bank 1 must differ, so a reply that ignored the bank number would fail.
        EXPECT_NE (bank0, bank1);

        for (size_t r = 0; r < c.records; ++r)
        {
            const Bytes record (bank0.begin() + (long) (r * c.recordSize), bank0.begin() + (long) ((r + 1) * c.recordSize));
            EXPECT_EQ (littleEndian32 (record, 0), c.magic) << c.command << " record " << r;
            EXPECT_EQ (littleEndian32 (record, 4), referenceCrc (record.data() + 8, record.size() - 8)) << c.command << " record " << r;
        }
    }
}

TEST_F (SimulatedKelpo6Test, ScreenshotsCompressedOrRaw)
{
    const auto picture = randomBytes (4096, 23);
    synth.setScreen (picture);

    // A random picture has few runs, so the compressed reply is mostly literals. The test only
    // needs the RLE to give the picture back.
    const auto compressed = ask (0x10);
    EXPECT_EQ (replyFramingFault (compressed, 0x2B), "");
    const auto decoded = decodeReply (compressed);
    EXPECT_TRUE (checksumHolds (decoded));
    EXPECT_EQ (decodeScreenRle (withoutChecksum (decoded)), picture);

    synth.setScreenshotRaw (true);
    const auto raw = ask (0x10);
    EXPECT_EQ (replyFramingFault (raw, 0x28), "");
    const auto rawDecoded = decodeReply (raw);
    // A raw screenshot is the 4096-byte picture plus 4 CRC bytes.
    EXPECT_EQ (rawDecoded.size(), 4100u);
    EXPECT_TRUE (checksumHolds (rawDecoded));
    EXPECT_EQ (withoutChecksum (rawDecoded), picture);
}

TEST_F (SimulatedKelpo6Test, StatusReportsTheChecksumOfThePatchItWasSent)
{
    const auto record = kelpo6::makePatchRecord (77);
    // Sends reach the simulator on this thread, so the patch is already stored when sendAll
    // returns, and the status request that follows needs no wait.
    ASSERT_TRUE (sendAll (encodeTransfer (0x32, record, 0x7E, 3, 0)));

    const auto status = decodeReply (ask (0x11, 0));
    ASSERT_EQ (status.size(), 20u);
    // 4088 is 4096 minus the 8-byte header of magic and CRC.
    EXPECT_EQ (littleEndian32 (status, 4), referenceCrc (record.data() + 8, 4088));
    EXPECT_EQ (synth.getPatchBodyCrc(), referenceCrc (record.data() + 8, 4088));
}

//==============================================================================
TEST_F (SimulatedKelpo6Test, TakesInEveryKindOfTransferAndRejectsACorruptOne)
{
    struct Case
    {
        const char* what;
        int command, p1, p2, p3;
        size_t size;
        std::function<Bytes()> held;
    };

    const Case cases[] {
        { "patch", 0x32, 0x7E, 5, 0, 4096, [this] { return synth.getPatch(); } },
        { "patch bank", 0x33, 2, 0, 0, 204800, [this] { return synth.getPatchBank (2); } },
        { "pattern", 0x37, 0x7E, 1, 0, 2048, [this] { return synth.getPattern(); } },
        { "pattern bank", 0x38, 1, 0, 0, 16384, [this] { return synth.getPatternBank (1); } },
        { "sequence", 0x3C, 0x7E, 4, 0, 53248, [this] { return synth.getSequence(); } },
        { "sequence bank", 0x3D, 3, 0, 0, 425984, [this] { return synth.getSequenceBank (3); } },
        { "setup", 0x2D, 0, 0, 0, 256, [this] { return synth.getSetup(); } },
    };

    int seed = 100;

    for (const auto& c : cases)
    {
        const auto before = c.held();
        const auto data = randomBytes (c.size, ++seed);

        // One byte of one packet's payload damaged on the way: counted bad, nothing applied.
        auto damaged = encodeTransfer (c.command, data, c.p1, c.p2, c.p3);
        // Packet 1 has no p1 to p3, so byte 20 is a data byte inside its second group. Flipping
        // bit 0 keeps it below 0x80 and the framing whole, but changes a decoded byte, so only the
        // checksum fails. Even the smallest case (260 bytes, 5 packets) has a packet 1.
        damaged[1][20] ^= 0x01;
        const auto badBefore = synth.getBadTransferCount();
        ASSERT_TRUE (sendAll (damaged));
        // The simulator works on the sending thread, so the count has changed when sendAll
        // returns.
        EXPECT_EQ (synth.getBadTransferCount(), badBefore + 1) << c.what;
        ASSERT_TRUE (synth.getLastTransfer (c.command).has_value()) << c.what;
        EXPECT_FALSE (synth.getLastTransfer (c.command)->checksumGood) << c.what;
        EXPECT_TRUE (synth.getLastTransfer (c.command)->lengthGood) << c.what;
        EXPECT_EQ (c.held(), before) << c.what;

        const auto goodBefore = synth.getGoodTransferCount();
        ASSERT_TRUE (sendAll (encodeTransfer (c.command, data, c.p1, c.p2, c.p3)));
        EXPECT_EQ (synth.getGoodTransferCount(), goodBefore + 1) << c.what;

        const auto last = synth.getLastTransfer (c.command);
        ASSERT_TRUE (last.has_value()) << c.what;
        EXPECT_TRUE (last->isGood()) << c.what;
        EXPECT_EQ (last->p1, c.p1) << c.what;
        EXPECT_EQ (last->p2, c.p2) << c.what;
        EXPECT_EQ (last->p3, c.p3) << c.what;
        // For example the 256-byte setup plus its CRC is 260 bytes, which is 5 packets.
        EXPECT_EQ (last->packets, (int) ((c.size + 4 + 63) / 64)) << c.what;
        EXPECT_TRUE (last->data == data) << c.what;
        EXPECT_TRUE (c.held() == data) << c.what;
    }

    // Both the damaged and the good transfer of each case are logged.
    EXPECT_EQ (synth.getTransfers().size(), 2 * std::size (cases));
}

TEST_F (SimulatedKelpo6Test, TransferOfTheWrongLengthIsBad)
{
    const auto before = synth.getPatch();
    // 4092 bytes carry a correct CRC but fall short of a patch's 4096, so only the length check
    // fails and nothing is applied.
    ASSERT_TRUE (sendAll (encodeTransfer (0x32, randomBytes (4092, 1), 0x7E, 0, 0)));

    const auto last = synth.getLastTransfer (0x32);
    ASSERT_TRUE (last.has_value());
    EXPECT_TRUE (last->checksumGood);
    EXPECT_FALSE (last->lengthGood);
    EXPECT_EQ (synth.getBadTransferCount(), 1);
    EXPECT_EQ (synth.getPatch(), before);
}

TEST_F (SimulatedKelpo6Test, ReadsAHandMadeOnlyPacket)
{
    // "abcd" and its check value 0xA62F1C36, lowest byte first: 61 62 63 64 36 1C 2F | A6.
    // The second group's one byte has its top bit in bit 6 of its MSB byte.
    Bytes packet { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x2D, 'J', 0x00, 0x00, 0x00,
                   0x00, 0x61, 0x62, 0x63, 0x64, 0x36, 0x1C, 0x2F,
                   0x40, 0x26, 0xF7 };
    const auto setupBefore = synth.getSetup();

    ASSERT_TRUE (send (packet));
    auto last = synth.getLastTransfer (0x2D);
    ASSERT_TRUE (last.has_value());
    EXPECT_EQ (last->data, textBytes ("abcd"));
    EXPECT_TRUE (last->complete);
    EXPECT_TRUE (last->checksumGood);
    EXPECT_FALSE (last->lengthGood); // a setup block has 256 bytes
    EXPECT_EQ (synth.getSetup(), setupBefore);

    packet[20] = 0x00; // the check value's top byte now reads 0x26
    ASSERT_TRUE (send (packet));
    last = synth.getLastTransfer (0x2D);
    ASSERT_TRUE (last.has_value());
    EXPECT_FALSE (last->checksumGood);
}

TEST_F (SimulatedKelpo6Test, BulkWritesFillMemoryAtTheirSectors)
{
    struct Case { int p1, p2; };
    // Each transfer is 393216 bytes, or 96 sectors of 4096. The pairs fit a start sector of p1 ×
    // 128 + p2: transfer 3 starts at sector 288, which is 2 × 128 + 32.
    const Case sectors[] { { 0, 0 }, { 0, 96 }, { 1, 64 }, { 2, 32 }, { 3, 0 }, { 3, 96 }, { 4, 64 }, { 5, 32 } };
    const auto image = randomBytes ((size_t) kelpo6::memorySize, 31);
    constexpr size_t transferSize = 393216;

    // The last transfer first, so a write to the wrong place cannot be hidden by a later one.
    for (int k = 7; k >= 0; --k)
    {
        const Bytes slice (image.begin() + (long) ((size_t) k * transferSize), image.begin() + (long) ((size_t) (k + 1) * transferSize));
        // p3 is 96 in every transfer, matching the sector count of each slice.
        ASSERT_TRUE (sendAll (encodeTransfer (0x0D, slice, sectors[k].p1, sectors[k].p2, 96)));
    }

    EXPECT_EQ (synth.getGoodTransferCount(), 8);
    EXPECT_TRUE (synth.getMemory() == image);

    // 96 sectors announced, 95 sent.
    ASSERT_TRUE (sendAll (encodeTransfer (0x0D, randomBytes (transferSize - 4096, 2), 0, 0, 96)));
    EXPECT_EQ (synth.getBadTransferCount(), 1);
    EXPECT_TRUE (synth.getMemory() == image);

    // Past the end of memory.
    ASSERT_TRUE (sendAll (encodeTransfer (0x0D, randomBytes (transferSize, 3), 6, 0, 96)));
    EXPECT_EQ (synth.getBadTransferCount(), 2);
    EXPECT_TRUE (synth.getMemory() == image);
}

TEST_F (SimulatedKelpo6Test, FirmwarePacketsMakeUpTheImage)
{
    // 1024 ends in an empty 'I'. 200 and 1000 end in partly filled ones.
    for (const size_t length : { (size_t) 1024, (size_t) 200, (size_t) 1000 })
    {
        auto image = randomBytes (length, (juce::int64) length);

        // Firmware bytes go raw into the SysEx, so each is cut to 7 bits.
        for (auto& b : image)
            b &= 0x7F;

        const auto packets = firmwarePackets (image);
        ASSERT_EQ (packets.size(), length / 64 + 1);
        ASSERT_TRUE (sendAll (packets));

        const auto last = synth.getLastTransfer (0x46);
        ASSERT_TRUE (last.has_value()) << length;
        EXPECT_TRUE (last->isGood()) << length;
        EXPECT_EQ (last->packets, (int) packets.size()) << length;
        EXPECT_EQ (synth.getFirmware(), image) << length;
    }
}

TEST_F (SimulatedKelpo6Test, AnUnfinishedTransferAndStrayPackets)
{
    // The two transfers differ in their data and in p2, so the second one's 'G' is a separate
    // transfer.
    const auto first = encodeTransfer (0x32, randomBytes (4096, 8), 0x7E, 0, 0);
    const auto second = encodeTransfer (0x32, randomBytes (4096, 9), 0x7E, 1, 0);

    // A middle packet with no transfer under way belongs to nothing.
    ASSERT_TRUE (send (first[5]));
    EXPECT_EQ (synth.getStrayPacketCount(), 1);
    EXPECT_TRUE (synth.getTransfers().empty());

    // Cut off by the next transfer's first packet.
    ASSERT_TRUE (sendAll ({ first[0], first[1], first[2] }));
    ASSERT_TRUE (sendAll (second));

    const auto transfers = synth.getTransfers();
    ASSERT_EQ (transfers.size(), 2u);
    EXPECT_FALSE (transfers[0].complete);
    EXPECT_EQ (transfers[0].packets, 3);
    EXPECT_TRUE (transfers[1].isGood());
    EXPECT_EQ (synth.getGoodTransferCount(), 1);
    EXPECT_EQ (synth.getBadTransferCount(), 1);
}

TEST_F (SimulatedKelpo6Test, IgnoresSysExThatIsNotItsOwn)
{
    // Each message matches a valid request except in one byte: byte 1, byte 4 or the command byte.
    const Bytes otherMaker { 0xF0, 0x7D, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x14, 0x00, 0xF7 };
    const Bytes otherDevice { 0xF0, 0x00, 0x2A, 0x5C, 0x07, 0x01, 0x00, 0x14, 0x00, 0xF7 };
    const Bytes unknownCommand { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, 0x60, 0x00, 0xF7 };

    for (const auto& m : { otherMaker, otherDevice, unknownCommand })
        ASSERT_TRUE (send (m));

    // Waiting for delivery makes sure no late reply could still arrive before the input is checked
    // for emptiness.
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    EXPECT_TRUE (fromSynth.take().empty());
    EXPECT_TRUE (synth.getRequests().empty());
    EXPECT_EQ (synth.getIgnoredSysExCount(), 3);
}

//==============================================================================
TEST_F (SimulatedKelpo6Test, AssemblesNrpnFromTheControllersThatChange)
{
    // Channels run 1 to 16, so channel 1 gives status 0xB0.
    auto cc = [] (int channel, int controller, int value) { return Bytes { (juce::uint8) (0xB0 + channel - 1), (juce::uint8) controller, (juce::uint8) value }; };

    // In the expected list, one NRPN is recorded at each controller 38 on channel 1, with the
    // latest values of 99, 98 and 6. The two channel-2 controllers record nothing.
    const std::vector<Bytes> messages {
        cc (1, 99, 1), cc (1, 98, 10), cc (1, 6, 64), cc (1, 38, 0),
        cc (1, 6, 65), cc (1, 38, 1),              // only the value changes
        cc (1, 38, 2),                             // only the fine value
        cc (2, 99, 9), cc (2, 38, 4),              // another channel is no NRPN
        cc (1, 98, 11), cc (1, 38, 3),
        { 0xC0, 0x05 },                            // program change
        { 0x90, 0x3C, 0x64 },                      // a note
    };

    ASSERT_TRUE (sendAll (messages));
    // Running status in one message: module 2, parameter 3, 16, 32.
    ASSERT_TRUE (send ({ 0xB0, 99, 2, 98, 3, 6, 16, 38, 32 }));

    using Nrpn = SimulatedKelpo6::Nrpn;
    const std::vector<Nrpn> expected { { 1, 10, 64, 0 }, { 1, 10, 65, 1 }, { 1, 10, 65, 2 }, { 1, 11, 65, 3 }, { 2, 3, 16, 32 } };
    EXPECT_EQ (synth.getNrpn(), expected);
    EXPECT_EQ (synth.getProgramChanges(), std::vector<int> { 5 });

    const auto logged = synth.getChannelMessages();
    ASSERT_EQ (logged.size(), messages.size() + 4);
    // Index 12 is the note, the last of the 13 separate messages.
    EXPECT_TRUE (logged[12].isNoteOn());
    EXPECT_EQ (logged[12].getNoteNumber(), 0x3C);
    EXPECT_TRUE (logged.back().isController());
    EXPECT_EQ (logged.back().getControllerValue(), 32);
}

//==============================================================================
TEST_F (SimulatedKelpo6Test, EachReplyFaultSpoilsOnlyTheNextReply)
{
    using Faults = SimulatedKelpo6::ReplyFaults;
    const auto patch = synth.getPatch();

    struct Case
    {
        const char* what;
        Faults faults;
        std::function<void (const std::vector<Bytes>&)> check;
    };

    const Case cases[] {
        { "a middle packet dropped", faultsWhere ([] (Faults& f) { f.dropPacket = 3; }),
          [&] (const std::vector<Bytes>& got)
          {
              // Packet 3 is a full middle packet, so exactly 64 decoded bytes go missing.
              EXPECT_EQ (got.size(), patchReplyPackets - 1);
              EXPECT_EQ (decodeReply (got).size(), patchReplyLength - 64);
          } },
        { "the last packet dropped", faultsWhere ([] (Faults& f) { f.dropPacket = 64; }),
          [&] (const std::vector<Bytes>& got)
          {
              ASSERT_EQ (got.size(), patchReplyPackets - 1);
              EXPECT_TRUE (std::none_of (got.begin(), got.end(), [] (const Bytes& m) { return m[8] == 'I'; }));
          } },
        { "a corrupt check value", faultsWhere ([] (Faults& f) { f.corruptChecksum = true; }),
          [&] (const std::vector<Bytes>& got)
          {
              const auto decoded = decodeReply (got);
              EXPECT_EQ (decoded.size(), patchReplyLength);
              EXPECT_FALSE (checksumHolds (decoded));
              EXPECT_EQ (withoutChecksum (decoded), patch);
          } },
        { "one data byte short", faultsWhere ([] (Faults& f) { f.lengthChange = -1; }),
          [&] (const std::vector<Bytes>& got) { EXPECT_EQ (decodeReply (got).size(), patchReplyLength - 1); } },
        { "three data bytes too many", faultsWhere ([] (Faults& f) { f.lengthChange = 3; }),
          [&] (const std::vector<Bytes>& got) { EXPECT_EQ (decodeReply (got).size(), patchReplyLength + 3); } },
        { "another maker's SysEx between packets", faultsWhere ([] (Faults& f) { f.foreignSysExAfterPacket = 2; }),
          [&] (const std::vector<Bytes>& got)
          {
              ASSERT_EQ (got.size(), patchReplyPackets + 1);
              // The foreign SysEx follows packet 2, so it is at index 3 of what arrived.
              const auto& foreign = got[3];
              EXPECT_GE (foreign.size(), 9u);
              EXPECT_EQ (foreign.front(), 0xF0);
              EXPECT_EQ (foreign.back(), 0xF7);
              // Bytes 1 to 3 must differ from the device's own header, so a receiver can tell the
              // foreign SysEx apart.
              EXPECT_NE (Bytes (foreign.begin() + 1, foreign.begin() + 4), (Bytes { 0x00, 0x2A, 0x5C }));

              // With the foreign message taken out, the remaining packets must form a whole,
              // correct reply.
              auto rest = got;
              rest.erase (rest.begin() + 3);
              EXPECT_EQ (replyFramingFault (rest, 0x32), "");
              EXPECT_EQ (withoutChecksum (decodeReply (rest)), patch);
          } },
        { "silence", faultsWhere ([] (Faults& f) { f.silent = true; }),
          [&] (const std::vector<Bytes>& got) { EXPECT_TRUE (got.empty()); } },
    };

    for (const auto& c : cases)
    {
        // Each fault is set just before its own request, and the clean request that follows shows
        // the fault was used up.
        synth.setNextReplyFaults (c.faults);
        // The trace lasts to the end of this loop iteration, so every failure names its case.
        SCOPED_TRACE (c.what);
        c.check (ask (0x14));

        const auto next = ask (0x14);
        EXPECT_EQ (replyFramingFault (next, 0x32), "");
        EXPECT_TRUE (checksumHolds (decodeReply (next)));
        EXPECT_EQ (withoutChecksum (decodeReply (next)), patch);
    }
}

TEST_F (SimulatedKelpo6Test, AFaultForOneRequestWaitsForIt)
{
    synth.setNextReplyFaults (faultsWhere ([] (SimulatedKelpo6::ReplyFaults& f)
    {
        f.forRequest = 0x14;
        f.corruptChecksum = true;
    }));

    // The fault is for command 0x14, so the status request passes untouched and does not use it
    // up.
    EXPECT_TRUE (checksumHolds (decodeReply (ask (0x11))));
    EXPECT_FALSE (checksumHolds (decodeReply (ask (0x14))));
    // Once used, the fault is gone.
    EXPECT_TRUE (checksumHolds (decodeReply (ask (0x14))));
}

TEST_F (SimulatedKelpo6Test, HeldRepliesComeOnlyWhenReleasedAndInOrder)
{
    synth.setHoldReplies (true);
    // While replies are held nothing arrives, but each request is still logged and its reply kept.
    EXPECT_TRUE (ask (0x11).empty());
    EXPECT_TRUE (ask (0x14).empty());
    EXPECT_EQ (synth.getHeldReplyCount(), 2);
    EXPECT_EQ (synth.getRequests().size(), 2u);

    synth.releaseHeldReplies();
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    const auto got = fromSynth.take();
    // Released in the order asked: one status packet first, then the 65 patch packets.
    ASSERT_EQ (got.size(), 1 + patchReplyPackets);
    EXPECT_EQ (got[0][7], 0x3E);
    EXPECT_EQ (decodeReply ({ got[0] }).size(), 20u);
    EXPECT_EQ (decodeReply (std::vector<Bytes> (got.begin() + 1, got.end())).size(), patchReplyLength);
    EXPECT_EQ (synth.getHeldReplyCount(), 0);

    // Still holding until switched off.
    EXPECT_TRUE (ask (0x11).empty());
    synth.setHoldReplies (false);
    // With holding off, the new reply comes at once, while the earlier held one stays until it is
    // released.
    EXPECT_EQ (ask (0x11).size(), 1u);
    synth.releaseHeldReplies();
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    EXPECT_EQ (fromSynth.take().size(), 1u);
}

TEST_F (SimulatedKelpo6Test, VanishesPartWayThroughAReply)
{
    const auto inputId = synth.getInputPortId();
    const auto outputId = synth.getOutputPortId();

    // Five of the 65 patch packets get through, then the ports are removed.
    synth.setNextReplyFaults (faultsWhere ([] (SimulatedKelpo6::ReplyFaults& f) { f.vanishAfterPackets = 5; }));
    EXPECT_EQ (ask (0x14).size(), 5u);

    EXPECT_FALSE (synth.isConnected());
    EXPECT_FALSE (ports.exists (inputId));
    EXPECT_FALSE (ports.exists (outputId));
    EXPECT_FALSE (ports.getInputNames().contains (SimulatedKelpo6::defaultPortName));
    EXPECT_FALSE (ports.getOutputNames().contains (SimulatedKelpo6::defaultPortName));
    // The link's output is still open but its port is gone, so sending fails.
    EXPECT_FALSE (send (request (0x11)));
    EXPECT_TRUE (ports.isOpen (outputId)); // the link still holds its ports

    // Plugged in again: new ports of the same name that work.
    synth.connect();
    EXPECT_NE (synth.getOutputPortId(), outputId);
    // The old handles point at the removed ports, so new ones are opened by name. Assigning them
    // closes the old ones.
    openLinkSide();
    EXPECT_EQ (decodeReply (ask (0x11)).size(), 20u);
}

TEST_F (SimulatedKelpo6Test, VanishesPartWayThroughATransfer)
{
    const auto packets = encodeTransfer (0x32, randomBytes (4096, 4), 0x7E, 0, 0);
    // After three more data packets the ports go away, so the fourth send fails.
    synth.setVanishAfterReceivedPackets (3);

    EXPECT_TRUE (send (packets[0]));
    EXPECT_TRUE (send (packets[1]));
    EXPECT_TRUE (send (packets[2]));
    EXPECT_FALSE (send (packets[3]));

    EXPECT_FALSE (synth.isConnected());
    EXPECT_FALSE (ports.getOutputNames().contains (SimulatedKelpo6::defaultPortName));
    // The cut-off transfer is never logged, because the ports were removed before it finished.
    EXPECT_TRUE (synth.getTransfers().empty());
}

TEST_F (SimulatedKelpo6Test, TakesSendsFromSeveralThreadsAtOnce)
{
    // A second handle on the same port, so requests and controllers can come from other threads
    // while the transfers use the first handle.
    auto secondOutput = ports.openOutput (ports.getOutputNames().indexOf (SimulatedKelpo6::defaultPortName));
    ASSERT_NE (secondOutput, nullptr);

    const auto patch = kelpo6::makePatchRecord (9);
    constexpr int nrpnCount = 300;

    std::thread transfers ([&]
    {
        // Controllers and requests arrive between the transfer's packets, and every transfer must
        // still come out good. Whole, non-overlapping sends are what make that possible.
        for (int round = 0; round < 5; ++round)
            for (const auto& packet : encodeTransfer (0x32, patch, 0x7E, round, 0))
                sendTo (*output, packet);
    });

    std::thread controllers ([&]
    {
        // i % 36, i % 128 and i / 128 (at most 2) all stay below 128. A single thread sends them,
        // so the NRPN order is known.
        for (int i = 0; i < nrpnCount; ++i)
            for (const auto& m : { Bytes { 0xB0, 99, (juce::uint8) (i % 36) }, Bytes { 0xB0, 98, (juce::uint8) (i % 128) },
                                   Bytes { 0xB0, 6, (juce::uint8) (i / 128) }, Bytes { 0xB0, 38, 7 } })
                sendTo (*secondOutput, m);
    });

    std::thread requests ([&]
    {
        for (int i = 0; i < 20; ++i)
            sendTo (*secondOutput, request (0x11));
    });

    transfers.join();
    controllers.join();
    requests.join();

    EXPECT_EQ (synth.getGoodTransferCount(), 5);
    EXPECT_EQ (synth.getBadTransferCount(), 0);
    EXPECT_EQ (synth.getPatch(), patch);

    const auto nrpn = synth.getNrpn();
    ASSERT_EQ (nrpn.size(), (size_t) nrpnCount);

    for (int i = 0; i < nrpnCount; ++i)
        EXPECT_EQ (nrpn[(size_t) i], (SimulatedKelpo6::Nrpn { i % 36, i % 128, i / 128, 7 })) << i;

    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    // Every status request is answered, 20 in all, on the one input.
    EXPECT_EQ (fromSynth.take().size(), 20u);
}

TEST_F (SimulatedKelpo6Test, WaitsForWhatAnotherThreadSends)
{
    // The sends run on another thread, so each waitFor must block until the simulator has logged
    // the matching item.
    std::thread sender ([this]
    {
        sendAll (encodeTransfer (0x2D, randomBytes (256, 6)));
        sendAll ({ { 0xB0, 99, 1 }, { 0xB0, 98, 2 }, { 0xB0, 6, 3 }, { 0xB0, 38, 4 } });
    });

    EXPECT_TRUE (synth.waitForTransfers (1, deadlineMs));
    EXPECT_TRUE (synth.waitForNrpn (1, deadlineMs));
    // The four controllers are the four channel messages.
    EXPECT_TRUE (synth.waitForChannelMessages (4, deadlineMs));
    sender.join();

    // A timeout of 0 returns false at once when nothing has been requested.
    EXPECT_FALSE (synth.waitForRequests (1, 0));
}

//==============================================================================
TEST (VirtualMidiPortSystem, ListsKeepTheOrderAddedAndAllowTheSameNameTwice)
{
    VirtualMidiPortSystem ports;
    const auto firstA = ports.addInput ("A");
    const auto b = ports.addInput ("B");
    const auto secondA = ports.addInput ("A");
    ports.addOutput ("Out");

    // Names keep the order they were added in, and a name may appear twice.
    EXPECT_EQ (ports.getInputNames(), juce::StringArray ({ "A", "B", "A" }));
    EXPECT_EQ (ports.getOutputNames(), juce::StringArray ({ "Out" }));

    ports.removePort (b);
    EXPECT_EQ (ports.getInputNames(), juce::StringArray ({ "A", "A" }));

    // Index 1 is now the second "A": only its own messages reach it.
    RecordingListener atIndex0, atIndex1;
    auto in0 = ports.openInput (0, atIndex0);
    auto in1 = ports.openInput (1, atIndex1);
    ASSERT_NE (in0, nullptr);
    ASSERT_NE (in1, nullptr);
    in0->start();
    in1->start();

    ASSERT_TRUE (ports.inject (secondA, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (ports.inject (firstA, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100)));
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    EXPECT_EQ (atIndex1.take(), (std::vector<Bytes> { { 0x90, 60, 100 } }));
    EXPECT_EQ (atIndex0.take(), (std::vector<Bytes> { { 0x90, 61, 100 } }));

    // After the removal, index 2 and output index 1 are past the ends of the lists. Injecting into
    // the removed port fails.
    EXPECT_EQ (ports.openInput (2, atIndex0), nullptr);
    EXPECT_EQ (ports.openOutput (1), nullptr);
    EXPECT_FALSE (ports.inject (b, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)));
}

TEST (VirtualMidiPortSystem, OpenFailsWhileSwitchedOn)
{
    VirtualMidiPortSystem ports;
    const auto in = ports.addInput ("In");
    const auto out = ports.addOutput ("Out");
    RecordingListener listener;

    ports.setOpenFails (in, true);
    ports.setOpenFails (out, true);
    // A refused open returns null and leaves the port marked closed.
    EXPECT_EQ (ports.openInput (0, listener), nullptr);
    EXPECT_EQ (ports.openOutput (0), nullptr);
    EXPECT_FALSE (ports.isOpen (in));

    ports.setOpenFails (in, false);
    ports.setOpenFails (out, false);
    auto input = ports.openInput (0, listener);
    auto output = ports.openOutput (0);
    EXPECT_NE (input, nullptr);
    EXPECT_NE (output, nullptr);
    EXPECT_TRUE (ports.isOpen (in));
    EXPECT_TRUE (ports.isOpen (out));

    // Destroying the handles is what closes the ports.
    input.reset();
    output.reset();
    EXPECT_FALSE (ports.isOpen (in));
    EXPECT_FALSE (ports.isOpen (out));
}

TEST (VirtualMidiPortSystem, DeliversOnlyWhileStarted)
{
    VirtualMidiPortSystem ports;
    const auto in = ports.addInput ("In");
    RecordingListener listener;
    auto input = ports.openInput (0, listener);
    ASSERT_NE (input, nullptr);

    auto note = [] (int n) { return juce::MidiMessage::noteOn (1, n, (juce::uint8) 1); };

    // A message injected before start is dropped, not kept for later, so only note 2 ever arrives.
    ASSERT_TRUE (ports.inject (in, note (1)));
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    EXPECT_FALSE (ports.isStarted (in));

    input->start();
    EXPECT_TRUE (ports.isStarted (in));
    ASSERT_TRUE (ports.inject (in, note (2)));
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));

    input->stop();
    EXPECT_FALSE (ports.isStarted (in));
    ASSERT_TRUE (ports.inject (in, note (3)));
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));

    EXPECT_EQ (listener.take(), (std::vector<Bytes> { { 0x90, 2, 1 } }));
}

TEST (VirtualMidiPortSystem, DeliversOnOneThreadOfItsOwnInOrder)
{
    VirtualMidiPortSystem ports;
    const auto in1 = ports.addInput ("One");
    const auto in2 = ports.addInput ("Two");
    RecordingListener first, second;
    auto input1 = ports.openInput (0, first);
    auto input2 = ports.openInput (1, second);
    input1->start();
    input2->start();

    std::vector<Bytes> expected1, expected2;

    for (int i = 0; i < 200; ++i)
    {
        // i % 128 and i / 128 keep every data byte within 7 bits.
        const Bytes sysEx { 0xF0, 0x7D, (juce::uint8) (i % 128), (juce::uint8) (i / 128), 0xF7 };
        ASSERT_TRUE (ports.inject (i % 2 == 0 ? in1 : in2, sysEx.data(), (int) sysEx.size()));
        (i % 2 == 0 ? expected1 : expected2).push_back (sysEx);
    }

    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    EXPECT_EQ (first.take(), expected1);
    EXPECT_EQ (second.take(), expected2);

    auto threads = first.getThreads();
    const auto secondThreads = second.getThreads();
    threads.insert (secondThreads.begin(), secondThreads.end());
    // Both inputs are served by one thread, and it is not the test's thread.
    ASSERT_EQ (threads.size(), 1u);
    EXPECT_NE (*threads.begin(), std::this_thread::get_id());
}

namespace
{
/** Holds each delivery inside the listener until the gate opens. */
struct GatedListener : public MidiPortListener
{
    void handleIncomingMidi (const juce::MidiMessage&) override
    {
        entered.signal();
        gate.wait (deadlineMs);
        ++count;
    }

    // gate is a manual-reset event, so once it is signalled it stays open for any later
    // deliveries. entered is signalled at each arrival.
    juce::WaitableEvent entered, gate { true };
    std::atomic<int> count { 0 };
};
} // namespace

TEST (VirtualMidiPortSystem, WaitUntilDeliveredWaitsForAListenerStillAtWork)
{
    VirtualMidiPortSystem ports;
    const auto in = ports.addInput ("In");
    GatedListener listener;
    auto input = ports.openInput (0, listener);
    input->start();

    // The only message is out of the queue and still in the listener's hands.
    ASSERT_TRUE (ports.inject (in, juce::MidiMessage::noteOff (1, 1)));
    ASSERT_TRUE (listener.entered.wait (deadlineMs));
    // A message that has left the queue but is still inside the listener counts as undelivered.
    EXPECT_FALSE (ports.waitUntilDelivered (0));

    listener.gate.signal();
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
    EXPECT_EQ (listener.count, 1);
}

TEST (VirtualMidiPortSystem, WithOneLockForAllPortsAnOutputsOpenAndCloseWaitForTheDeliveryUnderWay)
{
    struct Case { const char* what; bool oneLock, opening; };
    const Case cases[] {
        { "opening, a lock for the inputs only", false, true },
        { "closing, a lock for the inputs only", false, false },
        { "opening, one lock for all", true, true },
        { "closing, one lock for all", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VirtualMidiPortSystem ports;
        ports.setOneLockForAllPorts (c.oneLock);
        const auto in = ports.addInput ("In");
        const auto out = ports.addOutput ("Out");
        GatedListener listener;
        auto input = ports.openInput (0, listener);
        input->start();
        // The closing cases need an open output to close. The opening cases start with none.
        auto output = c.opening ? nullptr : ports.openOutput (0);

        ASSERT_TRUE (ports.inject (in, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1)));
        ASSERT_TRUE (listener.entered.wait (deadlineMs));   // the delivery is under way

        std::atomic<bool> changed { false };
        std::thread changer ([&]
        {
            if (c.opening)
                output = ports.openOutput (0);
            else
                output.reset();

            changed = true;
        });

        if (c.oneLock)
        {
            // With one lock, the open or close blocks behind the gated delivery and shows up as
            // one waiting change, while the port's state is still unchanged.
            EXPECT_TRUE (waitUntil ([&] { return ports.getNumPortChangesWaiting() == 1; }));
            EXPECT_FALSE (changed.load());
            EXPECT_EQ (ports.isOpen (out), ! c.opening);
        }
        else
        {
            // With a lock for the inputs only, the output changes while the delivery is still
            // blocked.
            EXPECT_TRUE (waitUntil ([&] { return changed.load(); }));
        }

        listener.gate.signal();
        changer.join();
        ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));
        EXPECT_EQ (ports.isOpen (out), c.opening);
        EXPECT_EQ (ports.getNumPortChangesWaiting(), 0);
        EXPECT_EQ (listener.count.load(), 1);
        output.reset();
        input.reset();
    }
}

TEST (VirtualMidiPortSystem, SendsReachTheReceiverWholeOnTheSendingThread)
{
    VirtualMidiPortSystem ports;
    const auto out = ports.addOutput ("Out");
    auto output = ports.openOutput (0);
    ASSERT_NE (output, nullptr);

    // A send with no receiver set is still accepted and goes nowhere.
    EXPECT_TRUE (sendTo (*output, { 0x90, 1, 2 })); // no receiver: goes nowhere, still taken

    juce::CriticalSection lock;
    std::vector<Bytes> received;
    std::set<std::thread::id> threads;
    std::atomic<int> inside { 0 };
    std::atomic<bool> overlapped { false };

    // The receiver runs synchronously on the sending thread, so the result can be checked right
    // after the send with no waiting.
    ports.setReceiver (out, [&] (const juce::uint8* bytes, int numBytes)
    {
        // Counts how many receiver calls are active at once. Any count above one means two sends
        // overlapped.
        if (inside.fetch_add (1) != 0)
            overlapped = true;

        {
            const juce::ScopedLock sl (lock);
            received.emplace_back (bytes, bytes + numBytes);
            threads.insert (std::this_thread::get_id());
        }

        inside.fetch_sub (1);
    });

    EXPECT_TRUE (sendTo (*output, { 0xC0, 7 }));
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0], (Bytes { 0xC0, 7 }));
    EXPECT_EQ (threads, std::set<std::thread::id> { std::this_thread::get_id() });

    constexpr int threadCount = 4, perThread = 500;
    std::vector<std::thread> senders;

    for (int t = 0; t < threadCount; ++t)
        senders.emplace_back ([&, t]
        {
            for (int i = 0; i < perThread; ++i)
                sendTo (*output, Bytes (20, (juce::uint8) (t * 16 + i % 16)));
        });

    for (auto& s : senders)
        s.join();

    EXPECT_FALSE (overlapped);
    ASSERT_EQ (received.size(), 1u + threadCount * perThread);

    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_EQ (received[i], Bytes (20, received[i][0])) << i;
}

TEST (VirtualMidiPortSystem, RemovedPortsFailSafelyWhileTheLinkHoldsThem)
{
    VirtualMidiPortSystem ports;
    const auto in = ports.addInput ("In");
    const auto out = ports.addOutput ("Out");
    RecordingListener listener;
    auto input = ports.openInput (0, listener);
    auto output = ports.openOutput (0);
    input->start();

    // The ports are removed while the link still holds them open.
    ports.removePort (in);
    ports.removePort (out);

    EXPECT_FALSE (sendTo (*output, { 0x90, 1, 2 }));
    EXPECT_FALSE (ports.inject (in, juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1)));
    EXPECT_TRUE (ports.getInputNames().isEmpty());
    // A removed port stays open until its handle is destroyed, and stop and start on it must still
    // work.
    EXPECT_TRUE (ports.isOpen (in));
    EXPECT_TRUE (ports.isOpen (out));

    input->stop();
    input->start();
    input.reset();
    output.reset();
    EXPECT_FALSE (ports.isOpen (in));
    EXPECT_FALSE (ports.isOpen (out));
}

TEST (VirtualMidiPortSystem, PortObjectsMayOutliveTheSystem)
{
    RecordingListener listener;
    auto ports = std::make_unique<VirtualMidiPortSystem>();
    ports->addInput ("In");
    ports->addOutput ("Out");
    auto input = ports->openInput (0, listener);
    auto output = ports->openOutput (0);
    input->start();

    // The system is destroyed before the port handles. The handles then refuse sends and can still
    // be stopped and destroyed.
    ports.reset();

    EXPECT_FALSE (sendTo (*output, { 0x90, 1, 2 }));
    input->stop();
    input.reset();
    output.reset();
}

TEST (VirtualMidiPortSystem, RemovalAfterPendingDeliveriesLetsThemThrough)
{
    VirtualMidiPortSystem ports;
    const auto in = ports.addInput ("In");
    RecordingListener listener;
    auto input = ports.openInput (0, listener);
    input->start();

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (ports.inject (in, juce::MidiMessage::noteOn (1, i, (juce::uint8) 1)));

    // Messages queued before the call are still delivered. The inject after it is not, and its
    // result is left unchecked.
    ports.removePortAfterPendingDeliveries (in);
    ports.inject (in, juce::MidiMessage::noteOn (1, 9, (juce::uint8) 1));
    ASSERT_TRUE (ports.waitUntilDelivered (deadlineMs));

    EXPECT_EQ (listener.take().size(), 3u);
    EXPECT_FALSE (ports.exists (in));
}
} // namespace kelpo::test
