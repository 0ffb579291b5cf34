// Writes the fuzzers' seed corpora into a folder: KelpoFuzzSeeds OUTPUT_FOLDER.
//
// state/    blocks of the product's getStateInformation, JUCE's copyXmlToBinary of the same
//           documents, and the hostile blocks of the restore tests
// replies/  a tab byte, then what the simulated synthesizer sends for each request, byte
//           for byte (the patch also with the librarian's tab in front)
// nrpn/     controller streams: a source byte, then NRPN from the synthesizer or the DAW
// records/  factory patches and a bank, and records of the other kinds

#include "core/FactoryBanks.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/PluginState.h"
#include "support/HostileStateBlocks.h"
#include "support/SimulatedKelpo6.h"
#include "support/VirtualMidiPortSystem.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Creates the folder on each call, so callers need not make the subfolders first; a folder that
// already exists is not a failure. Returns false when the folder or the file could not be written.
bool write (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    if (folder.createDirectory().failed())
        return false;

    return folder.getChildFile (name).replaceWithData (data, size);
}

// Overloads for a JUCE memory block and a byte vector, both ending in the raw write above.
bool write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
{
    return write (folder, name, block.getData(), block.getSize());
}

bool write (const juce::File& folder, const juce::String& name, const Bytes& bytes)
{
    return write (folder, name, bytes.data(), bytes.size());
}

bool writeStates (const juce::File& folder)
{
    // ok gathers failures while every file is still attempted: each write stands before && ok, so
    // one failure never skips the later writes.
    bool ok = true;
    kelpo::KelpoEditPluginAudioProcessor processor;

    // Writes the current state twice: the bytes getStateInformation produces, and the same state
    // XML wrapped by JUCE's copyXmlToBinary.
    auto both = [&] (const juce::String& name)
    {
        juce::MemoryBlock own, juces;
        processor.getStateInformation (own);
        juce::AudioProcessor::copyXmlToBinary (*processor.pluginState.createStateXml(), juces);
        ok = write (folder, name + "-product.bin", own) && ok;
        ok = write (folder, name + "-juce.bin", juces) && ok;
    };

    both ("fresh");

    // Then a state with changed settings, a path holding XML-special characters, whitespace
    // controls and escaped bytes, an unknown key, and a renamed preset made current.
    auto& state = processor.pluginState;
    state.setBoolSetting (kelpo::toolTips, false);
    state.setIntSetting (kelpo::MIDIsendRate, 6);
    state.setStringSetting (kelpo::defaultPath, juce::String::fromUTF8 ("/home/\xc3\xa9t\xc3\xa9 <&> \"'\t\r\n\xf0\x9f\x8e\xb9"));
    state.settings.setValue ("futureOption", "x");
    state.changePresetName (9, "Renamed");
    state.makePresetCurrent (9);
    both ("edited");

    int n = 0;
    // Hostile blocks over 65536 bytes are left out; n counts only the ones written, so the file
    // names run without gaps.
    for (const auto& c : kelpo::test::HostileStateBlocks::make())
        if (c.block.getSize() <= 65536)
            ok = write (folder, "hostile-" + juce::String (n++) + ".bin", c.block) && ok;

    return ok;
}

/** Collects what the simulator sends on its input port. */
class Recorder : public kelpo::MidiPortListener
{
public:
    // Runs on the MIDI input's callback, which may be a different thread from the one calling
    // take, hence the lock; each message's raw bytes are appended in arrival order.
    void handleIncomingMidi (const juce::MidiMessage& message) override
    {
        const juce::ScopedLock lock (bytesLock);
        bytes.insert (bytes.end(), message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    // Returns everything gathered since the last call and leaves the buffer empty, so each reply
    // starts clean.
    Bytes take()
    {
        const juce::ScopedLock lock (bytesLock);
        return std::exchange (bytes, {});
    }

private:
    juce::CriticalSection bytesLock;
    Bytes bytes;
};

bool writeReplies (const juce::File& folder)
{
    kelpo::test::VirtualMidiPortSystem ports;
    kelpo::test::SimulatedKelpo6 synth (ports);
    // The simulated synth is given a patch record first, so the patch request has a patch to send
    // back.
    synth.setPatch (kelpo::test::kelpo6::makePatchRecord (7));

    const auto name = juce::String (kelpo::test::SimulatedKelpo6::defaultPortName);
    Recorder recorder;
    // Both ports are found by the simulator's default port name; if either fails to open, nothing
    // is written and the function fails.
    auto input = ports.openInput (ports.getInputNames().indexOf (name), recorder);
    auto output = ports.openOutput (ports.getOutputNames().indexOf (name));

    if (input == nullptr || output == nullptr)
        return false;

    // Started before any request is sent, so no reply byte is missed.
    input->start();
    bool ok = true;

    // raw only switches the simulator's screenshot mode, giving two screenshot seeds from one
    // command.
    struct Request { const char* name; int command; int value; bool raw; };
    const Request requests[] {
        { "info", 0x0E, 0, false },
        { "setup", 0x0F, 0, false },
        { "screenshot", 0x10, 0, false },
        { "screenshot-raw", 0x10, 0, true },
        { "status", 0x11, 0, false },
        { "patch", 0x14, 0, false },
        { "patch-bank", 0x15, 1, false },
        { "pattern", 0x19, 0, false },
        { "pattern-bank", 0x1A, 0, false },
        { "sequence", 0x1E, 0, false },
    };

    for (const auto& r : requests)
    {
        synth.setScreenshotRaw (r.raw);
        // Counting replies before sending lets the wait below recognise this request's reply.
        const auto sentBefore = synth.getRepliesSent();
        const juce::uint8 request[] { 0xF0, 0x00, 0x2A, 0x5C, 0x06, 0x01, 0x00, (juce::uint8) r.command, (juce::uint8) r.value, 0xF7 };

        // A failed send, no new reply, or a reply not delivered to the recorder in time skips this
        // request's file and marks the run failed, while the remaining requests still run.
        if (! output->sendNow (request, (int) sizeof (request))
            || ! synth.waitUntil ([&] { return synth.getRepliesSent() > sentBefore; })
            || ! ports.waitUntilDelivered (10000))
        {
            std::fprintf (stderr, "KelpoFuzzSeeds: no reply to %s\n", r.name);
            ok = false;
            continue;
        }

        // The Edit tab in front; a patch goes to the librarian's tab too.
        auto reply = recorder.take();
        reply.insert (reply.begin(), 0);
        ok = write (folder, juce::String (r.name) + ".bin", reply) && ok;

        if (r.command == 0x14)
        {
            // Only the leading tab byte changes, to 2, for the librarian copy.
            reply[0] = 2;
            ok = write (folder, juce::String (r.name) + "-librarian.bin", reply) && ok;
        }
    }

    // Reached after every request, since a failed request continues rather than returning.
    input->stop();
    return ok;
}

bool writeNrpn (const juce::File& folder)
{
    // Each four-value entry becomes four control changes on channel 1 to controllers 99, 98, 6 and
    // 38, the NRPN address high and low, then data entry high and low. n entries make 1 + 12n
    // bytes: synth.bin has 4, so 49.
    auto stream = [] (juce::uint8 source, std::initializer_list<std::initializer_list<int>> entries)
    {
        Bytes bytes { source };

        for (const auto& entry : entries)
        {
            const auto* e = entry.begin();
            for (auto [controller, value] : { std::pair { 99, e[0] }, { 98, e[1] }, { 6, e[2] }, { 38, e[3] } })
                bytes.insert (bytes.end(), { 0xB0, (juce::uint8) controller, (juce::uint8) value });
        }

        return bytes;
    };

    bool ok = true;
    // Global section, an oscillator pitch, an envelope time, a module beyond the synth's.
    ok = write (folder, "synth.bin", stream (0, { { 0, 4, 64, 0 }, { 3, 1, 127, 127 }, { 5, 70, 0, 0 }, { 1, 20, 80, 5 } })) && ok;
    // The DAW stream starts with source byte 1 and ends with an entry at the top of every range.
    ok = write (folder, "daw.bin", stream (1, { { 10, 1, 64, 0 }, { 17, 1, 0, 1 }, { 127, 127, 127, 127 } })) && ok;

    // A lone data entry after a full address, and a note in between.
    Bytes partial = stream (0, { { 2, 3, 64, 0 } });
    // After the full entry come a note-on and then the two data entry controllers in reverse
    // order, low before high, with no new address.
    partial.insert (partial.end(), { 0x90, 60, 64, 0xB0, 38, 9, 0xB0, 6, 70 });
    ok = write (folder, "partial.bin", partial) && ok;
    return ok;
}

bool writeRecords (const juce::File& folder)
{
    namespace k6 = kelpo::test::kelpo6;
    bool ok = true;
    // The factory patch is written as its first 4096 bytes and the bank as bankSize bytes.
    ok = write (folder, "factory-patch.bin", kelpo::FactoryBanks::getPatch (0, 0), 4096) && ok;
    ok = write (folder, "factory-bank.bin", kelpo::FactoryBanks::getBank (1), kelpo::FactoryBanks::bankSize) && ok;
    ok = write (folder, "pattern.bin", k6::makeRecord (k6::patternMagic, k6::patternSize, 3, "Pattern")) && ok;
    ok = write (folder, "sequence.bin", k6::makeRecord (k6::sequenceMagic, k6::sequenceSize, 5, "Sequence")) && ok;
    // The name is written without its terminating zero, since strlen counts only the bytes before
    // it.
    const char* name = "Fl\xc3\xbbte \xe2\x82\xac \xf0\x9f\x8e\xb9 long name";
    ok = write (folder, "utf8-name.bin", name, std::strlen (name)) && ok;
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument is allowed; a wrong count prints usage and exits with 2, apart from 1
    // for a failed write.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: KelpoFuzzSeeds OUTPUT_FOLDER\n");
        return 2;
    }

    bool ok = true;
    {
        // JUCE is set up only inside this block, so it shuts down before main returns.
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        // The top folder is made first, and the four writers below each run even if an earlier one
        // failed.
        ok = out.createDirectory().wasOk();
        ok = writeStates (out.getChildFile ("state")) && ok;
        ok = writeReplies (out.getChildFile ("replies")) && ok;
        ok = writeNrpn (out.getChildFile ("nrpn")) && ok;
        ok = writeRecords (out.getChildFile ("records")) && ok;
    }

    return ok ? 0 : 1;
}
