/*
 * Tests the librarian tab against the simulated synthesizer over the MIDI link. Sending each kind
 * produces the SysEx codec's packets and the simulator takes the data. Requesting makes the
 * simulator see the request and its reply fill the slots. A patch bank survives a send and request
 * round trip, and a bank reply reaches the librarian whichever tab is in front. The fixture builds
 * a CountingWindow on the rig's processor with fake dialogs and puts the librarian tab in front.
 * Helpers collect the tapped packets of one command and step the rig's clock until every output
 * has drained.
 */
#include "librarian/LibrarianTestSupport.h"

#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"
#include "link/SysExCodec.h"
#include "link/SysExCommand.h"
#include "support/LinkTestRig.h"
#include "support/MessagePump.h"
#include "support/SimulatorLinkTest.h"

namespace kelpo
{
namespace
{
using namespace test;
// The shared simulator deadline, used for every wait in this file.
constexpr int deadlineMs = simulatorDeadlineMs;

/** The librarian in a window of the link on the simulated synthesizer, its tab in front. */
struct LibrarianLink : SimulatorLinkTest
{
    LibrarianLink()
    {
        // The window is built on the rig's processor, so its buttons drive the same link the
        // simulator listens to.
        window = std::make_unique<CountingWindow> (rig.getProcessor(), dialogs);
        window->setSize (840, 680);
        // The librarian tab goes in front, as a user would have it when clicking its buttons.
        window->getTabs().setCurrentTabIndex (HoldingWindowComponent::librarianTabIndex);
    }

    ~LibrarianLink() override { window.reset(); }

    // The window's librarian tab, reached through the window that owns it.
    PatchPatternSequence& tab() { return *window->getLibrarianTab(); }

    // Clicks the mode button, then Bank or Single. This is the same path a user takes.
    void show (LibrarianMode mode, bool bank)
    {
        click (mode == patches ? tab().patchesButton : mode == patterns ? tab().patternButton : tab().sequencesButton);
        click (bank ? tab().bankButton : tab().singleButton);
    }

    /** The SysEx data packets of one command the tap saw, end to end. */
    Bytes sentPacketsOf (int command)
    {
        Bytes joined;

        for (const auto& m : rig.takeSent())
            if (m.size() > 7 && m[0] == 0xF0 && m[7] == command)
                joined.insert (joined.end(), m.begin(), m.end());

        return joined;
    }

    /** Moves the clock on until every output has sent all it was given. */
    bool sendAll()
    {
        return LinkTestRig::waitFor ([&]
        {
            if (! rig.advance (1000))
                return false;

            auto& outputs = link().getEntries (false);
            // The output entries are read under their own lock.
            const juce::ScopedLock lock (outputs.getLock());

            for (auto* entry : outputs)
                if (entry->sender != nullptr && entry->sender->hasPendingMessages())
                    return false;

            return true;
        }, deadlineMs);
    }

    FakeDialogSeam dialogs;
    std::unique_ptr<CountingWindow> window;
};

// One send case: the slot and destination index to choose, and the command and first two
// parameters the SysEx must carry.
struct SendCase
{
    const char* name;
    LibrarianMode mode;
    bool bank;
    int slot, destination;
    int command, p1, p2;
};

// In the single cases p1 is 126 and p2 is the destination index; in the bank cases p1 is the
// destination index and p2 is 0. A bank starts at slot 0 in every case.
const SendCase sendCases[] {
    { "patch bank", patches, true, 0, 9, 0x33, 9, 0 },
    { "pattern bank", patterns, true, 0, 6, 0x38, 6, 0 },
    { "pattern", patterns, false, 0, 2, 0x37, 126, 2 },
    { "sequence bank", sequences, true, 0, 1, 0x3D, 1, 0 },
    { "sequence", sequences, false, 5, 0, 0x3C, 126, 0 },
    // Last: the synthesizer's edit patch then differs from the plug-in's, which the next
    // status reply has resent.
    { "patch", patches, false, 7, 4, 0x32, 126, 4 },
};

// One request case: the request command the simulator must see and the value byte sent with it.
struct RequestCase
{
    const char* name;
    LibrarianMode mode;
    bool bank;
    int slot, destination;
    int request, value;
};

// For banks the value is the chosen destination index; for single records it is 0 whatever
// destination is chosen.
const RequestCase requestCases[] {
    { "patch bank", patches, true, 0, 3, 0x15, 3 },
    { "patch", patches, false, 0, 4, 0x14, 0 },
    { "pattern bank", patterns, true, 0, 5, 0x1A, 5 },
    { "pattern", patterns, false, 0, 14, 0x19, 0 },
    { "sequence bank", sequences, true, 0, 1, 0x1F, 1 },
    { "sequence", sequences, false, 6, 0, 0x1E, 0 },
};
} // namespace

// Each case's send must equal the codec's own encoding of the same bytes, and the simulator must
// decode the same data and parameters.
TEST_F (LibrarianLink, SendOfEachModeAndBankStateGivesTheCodecsBytesAndTheSynthesizerTakesTheSlots)
{
    // The simulator counts transfers across all cases, so the wait is for the running total.
    int transfers = 0;

    for (const auto& c : sendCases)
    {
        SCOPED_TRACE (c.name);
        show (c.mode, c.bank);
        // Seeding with the command gives each case different bank contents.
        const auto bank = bankOf (c.mode, (juce::uint32) c.command);
        std::copy (bank.begin(), bank.end(), tab().getSlots().bank (c.mode));
        tab().bankListBox.selectRow (c.slot);
        tab().destinationChooser.setSelectedItemIndex (c.destination, juce::dontSendNotification);
        // Discards earlier traffic so only this send's packets are compared.
        rig.takeSent();

        click (tab().sendButton);
        ASSERT_TRUE (sendAll());
        ASSERT_TRUE (sim.waitForTransfers (++transfers, deadlineMs)) << status (synthOutput);

        // The sent data is the whole bank from slot 0 for banks, or one record at the chosen slot.
        // For example, the sequence case starts at 5 × recordSize.
        const auto size = c.bank ? RecordSlots::bankSize (c.mode) : RecordSlots::recordSize (c.mode);
        const Bytes data (bank.begin() + c.slot * RecordSlots::recordSize (c.mode),
                          bank.begin() + c.slot * RecordSlots::recordSize (c.mode) + size);

        // The buffer is sized by encodedSize, then cut to the length encodeSysEx returns.
        Bytes expected ((size_t) SysExCodec::encodedSize ((juce::uint32) size));
        expected.resize ((size_t) SysExCodec::encodeSysEx (expected.data(), data.data(), (juce::uint32) size, c.command, c.p1, c.p2,
                                                           0, 6, 1));
        // The tapped packets of this command, joined end to end, must match the encoding byte for
        // byte.
        EXPECT_TRUE (sentPacketsOf (c.command) == expected);

        const auto transfer = sim.getLastTransfer (c.command);
        ASSERT_TRUE (transfer.has_value());
        EXPECT_TRUE (transfer->isGood());
        EXPECT_EQ (transfer->p1, c.p1);
        EXPECT_EQ (transfer->p2, c.p2);
        EXPECT_EQ (transfer->p3, 0);
        // The simulator got a well-formed transfer whose data and parameters match what was sent.
        EXPECT_TRUE (transfer->data == data);
    }

    // Across every case the simulator saw no bad transfer, and no link job is left pending.
    EXPECT_EQ (sim.getBadTransferCount(), 0);
    EXPECT_FALSE (link().isJobPending());
}

// Each request case's value byte reaches the simulator, and its reply fills the bank or the
// selected slot.
TEST_F (LibrarianLink, RequestOfEachModeAndBankStatePostsItsJobAndTheReplyFillsTheSlots)
{
    for (const auto& c : requestCases)
    {
        SCOPED_TRACE (c.name);
        show (c.mode, c.bank);
        tab().bankListBox.selectRow (c.slot);
        tab().destinationChooser.setSelectedItemIndex (c.destination, juce::dontSendNotification);

        // Seeding from the request command gives each case its own content.
        const auto seed = (juce::uint32) c.request * 3;
        Bytes expected;

        // Loads the simulator with what the request will fetch; that content is also the expected
        // slot bytes. The default branch is the sequence bank case, 0x1F.
        switch (c.request)
        {
            case 0x14: sim.setPatch (expected = recordOf (patches, seed, "Sim patch")); break;
            case 0x15: sim.setPatchBank (c.value, expected = bankOf (patches, seed)); break;
            case 0x19: sim.setPattern (expected = recordOf (patterns, seed, "Sim pattern")); break;
            case 0x1A: sim.setPatternBank (c.value, expected = bankOf (patterns, seed)); break;
            case 0x1E: sim.setSequence (expected = recordOf (sequences, seed, "Sim sequence")); break;
            default: sim.setSequenceBank (c.value, expected = bankOf (sequences, seed)); break;
        }

        rig.takeSent();
        click (tab().requestButton);
        // Exactly one request of this command reaches the simulator.
        ASSERT_TRUE (LinkTestRig::waitFor ([&] { return sim.getRequestCount (c.request) == 1; }, deadlineMs));
        EXPECT_EQ (sim.getRequests().back().value, c.value);

        std::vector<Bytes> sent;
        // Every drained message is kept, because takeSent empties the tap on each poll. The wait
        // ends once the request's own bytes appear among them.
        EXPECT_TRUE (LinkTestRig::waitFor ([&]
        {
            for (auto& m : rig.takeSent())
                sent.push_back (m);

            return std::find (sent.begin(), sent.end(), requestBytes (c.request, c.value)) != sent.end();
        }, deadlineMs));

        // The reply lands when the timer runs, so the test pumps it until the slots match.
        ASSERT_TRUE (pumpTimer ([&] { return (c.bank ? bankBytes (tab(), c.mode) : slotBytes (tab(), c.mode, c.slot)) == expected; }));

        // A single record also puts its name in the name editor.
        if (! c.bank)
            EXPECT_EQ (tab().nameEditor.getText(), Records::getPatchName (expected.data()));
    }
}

// Bank 3 sent and then requested back must match byte for byte.
TEST_F (LibrarianLink, APatchBankSentAndRequestedBackIsByteIdentical)
{
    show (patches, true);
    const auto bank = bankOf (patches, 77);
    std::copy (bank.begin(), bank.end(), tab().getSlots().bank (patches));
    tab().destinationChooser.setSelectedItemIndex (3, juce::dontSendNotification);

    click (tab().sendButton);
    ASSERT_TRUE (sendAll());
    ASSERT_TRUE (sim.waitForTransfers (1, deadlineMs));
    // The simulator stored the bank under destination 3.
    EXPECT_TRUE (sim.getPatchBank (3) == bank);

    click (tab().clearSlotsButton);
    // 204800 bytes is 50 patch records of 4096 bytes, all zero after clearing.
    ASSERT_EQ (bankBytes (tab(), patches), Bytes (204800, 0));

    // The destination is still 3, so the request fetches the bank just stored there.
    click (tab().requestButton);
    ASSERT_TRUE (pumpTimer ([&] { return bankBytes (tab(), patches) == bank; }, true));
    // The last row shows the record's name from bankOf, padded with spaces to 16 characters.
    EXPECT_EQ (tab().getRowCaption (bankList, 49), LibrarianTables::rowCaption (49, "Rec 77-49       "));
}

// A patch bank reply updates the librarian's slots even when another tab is in front.
TEST_F (LibrarianLink, APatchBankReachesTheLibrarianWhicheverTabIsInFront)
{
    for (int front : { (int) HoldingWindowComponent::editTabIndex, (int) HoldingWindowComponent::settingsTabIndex,
                       (int) HoldingWindowComponent::firmwareTabIndex })
    {
        SCOPED_TRACE (front);
        // A different seed for each front tab, so bytes from the last round cannot satisfy this
        // one.
        const auto bank = bankOf (patches, 200 + (juce::uint32) front);
        sim.setPatchBank (0, bank);
        window->getTabs().setCurrentTabIndex (front);

        const juce::uint8 destination = 0;
        // Posts the job on the link directly, since the librarian's buttons are not in front.
        ASSERT_TRUE (link().postJob (MidiJob::requestPatchBank, &destination, 1));
        ASSERT_TRUE (pumpTimer ([&] { return bankBytes (tab(), patches) == bank; }));
        // The synthesizer input log reports the bank as received.
        EXPECT_TRUE (shows (synthInput, "Received patch bank"));
    }
}
} // namespace kelpo
