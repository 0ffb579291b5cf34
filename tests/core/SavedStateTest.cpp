/*
 * Checks that the processor's saved state is a framed block (a four-byte magic, a little-endian
 * 32-bit length, the XML text and a closing zero byte) and that restoring it follows fixed rules.
 * The helpers save and restore through getStateInformation and setStateInformation, build framed
 * blocks from XML text with SavedStateBlock::write, and cut the text back out of a block. The
 * tests cover the document layout, byte-identical save-restore-save, edits held only in working
 * copies, host changes still queued for the MIDI thread, malformed or hostile blocks, and the
 * per-element restore rules. Each test builds its own processors, so no state carries over from
 * one test to the next.
 */
#include <gtest/gtest.h>

#include "core/FactoryBanks.h"
#include "core/KelpoEditPluginAudioProcessor.h"
#include "core/KelpoPluginParameter.h"
#include "core/Records.h"
#include "core/SavedStateBlock.h"
#include "link/MIDIProcessor.h"
#include "link/PatchParameterMap.h"
#include "support/HostileStateBlocks.h"
#include "support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kelpo
{
namespace
{
// Each call serializes the processor's state as it is at that moment into a new block.
juce::MemoryBlock saveState (KelpoEditPluginAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The size is narrowed to int, which the small blocks built in these tests allow.
void restoreState (KelpoEditPluginAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// The text must parse, because the parsed element is dereferenced unchecked; cases that need
// non-XML text build their bytes by hand instead.
juce::MemoryBlock blockWithText (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock block;
    SavedStateBlock::write (*xml, block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    // Skips the 4-byte magic and the 4-byte length and drops the closing zero, so a block of N
    // bytes yields N - 9 text bytes; a 100-byte block gives bytes 8 to 98, which is 91 bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// Builds a 4096-byte record of one fill byte with a renewed patch header, encoded in JUCE's
// "size.characters" form, so the result starts with "4096.".
juce::String encodedPatch (juce::uint8 fill)
{
    std::vector<juce::uint8> record (4096, fill);
    Records::renewHeader (record.data(), Records::patch);
    return juce::MemoryBlock (record.data(), record.size()).toBase64Encoding();
}

// Copies the full 4096 bytes of stored preset n, so comparisons see the record and not just a
// pointer.
std::vector<juce::uint8> storedCopy (KelpoEditPluginAudioProcessor& p, int n)
{
    const auto* bytes = p.pluginState.getStoredPreset (n);
    return { bytes, bytes + 4096 };
}
} // namespace

TEST (SavedState, BlockHasTheFrameworkLayoutWithoutAnXmlDeclaration)
{
    KelpoEditPluginAudioProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // The block must be larger than the 9 framing bytes before any offset into it is read.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string ((const char*) bytes, 4), "VC2!");
    // The length counts only the text: the total minus the 8 header bytes and the closing zero.
    EXPECT_EQ (Records::readLittleEndian32 (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith ("<KelpoEditPluginSettings>"));
    // No line breaks, and no zero byte before the terminator, so the whole document is a single
    // line of text.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_EQ (text.length(), (int) std::strlen (text.toRawUTF8()));
}

TEST (SavedState, DocumentHoldsTheSettingsTheFiftyStoredPresetsAndTheEditedWorkingCopies)
{
    KelpoEditPluginAudioProcessor processor;
    processor.pluginState.setBoolSetting (toolTips, false);
    processor.pluginState.setStringSetting (defaultPath, "/home/a&b \"music\"");
    // Flipping one bit makes preset 4 the only working copy that differs from its stored copy, so
    // exactly one WORKING element is expected.
    processor.pluginState.getWorkingPreset (4)[600] ^= 1;   // an edit that was not stored

    // Two saves of unchanged state are taken for the data and the size; this relies on them being
    // equal, and both temporaries live until the end of the statement.
    auto xml = SavedStateBlock::read (saveState (processor).getData(), (int) saveState (processor).getSize());
    ASSERT_NE (xml, nullptr);
    // Three settings, fifty PATCH elements, then one WORKING element for the single edited preset.
    ASSERT_EQ (xml->getNumChildElements(), 3 + 50 + 1);

    // After the stored presets, where a reader that takes only those passes over it.
    const auto* working = xml->getChildElement (3 + 50);
    EXPECT_EQ (working->getTagName(), "WORKING_4");
    juce::MemoryBlock workingBytes;
    workingBytes.fromBase64Encoding (working->getStringAttribute ("binaryDataEncoded"));
    EXPECT_EQ (workingBytes, juce::MemoryBlock (processor.pluginState.getWorkingPreset (4), 4096));

    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "presetPatchNumber");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("name"), "toolTips");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("val"), "0");
    // The ampersand and the quotes come back unchanged, so attribute escaping round-trips.
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("val"), "/home/a&b \"music\"");

    for (int n = 0; n < 50; ++n)
    {
        const auto* patch = xml->getChildElement (3 + n);
        ASSERT_EQ (patch->getTagName(), "PATCH_" + juce::String (n));
        EXPECT_EQ (patch->getStringAttribute ("name"), "patch_" + juce::String (n));

        const auto encoded = patch->getStringAttribute ("binaryDataEncoded");
        // The prefix is the byte count, then a full stop, then the characters; 32768 bits at 6
        // bits per character needs 5462 characters, the last one only partly filled.
        ASSERT_TRUE (encoded.startsWith ("4096."));
        const auto characters = encoded.fromFirstOccurrenceOf (".", false, false);
        ASSERT_EQ (characters.length(), 5462);
        // JUCE's own alphabet, starting with '.' and ending with '+', rather than standard Base64.
        EXPECT_TRUE (characters.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"));

        // 4096 bytes are 32768 bits: the last character carries two of them.
        const auto lastValue = juce::String (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+").indexOfChar (characters.getLastCharacter());
        // 5461 full characters carry 32766 bits, so the final character holds the last 2 bits in
        // its low positions, and its bits 2 to 5 (mask 0x3C) must be zero.
        EXPECT_EQ (lastValue & 0x3C, 0);

        juce::MemoryBlock decoded;
        decoded.fromBase64Encoding (encoded);
        // A fresh processor stores the patches of factory bank 0 as its fifty presets.
        EXPECT_EQ (decoded, juce::MemoryBlock (FactoryBanks::getPatch (0, n), 4096));
    }
}

TEST (SavedState, SaveRestoreSaveIsByteIdentical)
{
    KelpoEditPluginAudioProcessor fresh;
    const auto freshBlock = saveState (fresh);

    KelpoEditPluginAudioProcessor other;
    restoreState (other, freshBlock);
    // A restored default state saves back to exactly the bytes it came from.
    EXPECT_EQ (saveState (other), freshBlock);

    // With settings set, a preset replaced and another preset current.
    other.pluginState.setIntSetting (pluginGUIsize, 5);
    other.pluginState.setStringSetting (bgColour, "ff336699");
    other.pluginState.changePresetName (9, "Renamed");
    other.pluginState.makePresetCurrent (9);
    const auto edited = saveState (other);

    KelpoEditPluginAudioProcessor third;
    restoreState (third, edited);
    EXPECT_EQ (saveState (third), edited);
    EXPECT_EQ (third.getCurrentProgram(), 9);
    EXPECT_EQ (third.getProgramName (9), "Renamed");
    // The stored name is padded with spaces to 16 characters ("Renamed" plus 9 spaces), while
    // getProgramName gives it trimmed.
    EXPECT_EQ (third.pluginState.getPresetName (9), "Renamed         ");
    EXPECT_EQ (third.pluginState.getIntSetting (pluginGUIsize), 5);
}

TEST (SavedState, EditsThatWereNotStoredReopenAsTheyWereHeard)
{
    // Edits of the panel and the host land in the working copies; the project keeps them.
    KelpoEditPluginAudioProcessor processor;
    auto& state = processor.pluginState;
    state.makePresetCurrent (3);
    // XOR with a nonzero value always changes the byte, so presets 3 and 12 both differ from their
    // stored copies.
    state.getWorkingPreset (3)[900] ^= 0x21;
    state.getWorkingPreset (12)[1500] ^= 0x42;
    // Kept to show that saving and restoring does not turn the working edits into stored presets.
    const auto storedThree = storedCopy (processor, 3);
    const auto block = saveState (processor);

    KelpoEditPluginAudioProcessor reopened;
    restoreState (reopened, block);
    auto& restored = reopened.pluginState;

    EXPECT_EQ (reopened.getCurrentProgram(), 3);
    EXPECT_EQ (storedCopy (reopened, 3), storedThree) << "store and restore keep their meaning";

    for (int n = 0; n < 50; ++n)
    {
        // The working copies are read under the preset lock, the same lock the MIDI thread takes
        // when it changes them.
        const juce::ScopedLock lock (restored.getPresetLock());
        EXPECT_EQ (std::memcmp (restored.getWorkingPreset (n), state.getWorkingPreset (n), 4096), 0) << n;
    }

    // The chooser shows both as modified; restoring the working copy gives the stored one.
    bool modified[50] {};
    // Fills one flag per preset; only presets whose working copy differs from the stored one are
    // expected to be set.
    restored.findModifiedPresets (modified);

    for (int n = 0; n < 50; ++n)
        EXPECT_EQ (modified[n], n == 3 || n == 12) << n;

    EXPECT_EQ (saveState (reopened), block) << "save, restore, save is not byte-identical";

    // Returns true here, and afterwards the working copy of preset 12 equals its stored copy
    // again.
    ASSERT_TRUE (restored.restoreWorkingPreset (12));
    EXPECT_EQ (std::memcmp (restored.getWorkingPreset (12), restored.getStoredPreset (12), 4096), 0);
}

TEST (SavedState, AReaderThatTakesOnlyTheStoredPresetsRestoresThemAsBefore)
{
    // An older build ignores the working copies; a state written without them, as older
    // builds write it, gives working copies equal to the stored ones.
    KelpoEditPluginAudioProcessor processor;
    processor.pluginState.getWorkingPreset (5)[700] ^= 0x11;
    // The same double-save pattern as above, relying on both saves having the same size.
    auto xml = SavedStateBlock::read (saveState (processor).getData(), (int) saveState (processor).getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("WORKING_5"), nullptr);
    // With WORKING_5 removed, the block looks like one written without working copies.
    xml->deleteAllChildElementsWithTagName ("WORKING_5");
    juce::MemoryBlock olderBlock;
    SavedStateBlock::write (*xml, olderBlock);

    KelpoEditPluginAudioProcessor reopened;
    restoreState (reopened, olderBlock);

    for (int n = 0; n < 50; ++n)
        ASSERT_EQ (std::memcmp (reopened.pluginState.getWorkingPreset (n), reopened.pluginState.getStoredPreset (n), 4096), 0) << n;

    // The unstored edit never reached stored preset 5, in either processor.
    EXPECT_EQ (storedCopy (reopened, 5), storedCopy (processor, 5));
}

TEST (SavedState, AHostChangeNotYetAppliedIsSavedAndOneWaitingBeforeARestoreIsDropped)
{
    KelpoEditPluginAudioProcessor processor;
    auto& state = processor.pluginState;
    // NRPN (2, 1) is the parameter the comment names; the same lookup is used on the reopened
    // processor.
    auto* level = processor.findParameterForNRPN (2, 1);   // OSC1 Level
    // Calling through the base class takes the host's normalised setValue path.
    juce::AudioProcessorParameter& asSeenByTheHost = *level;
    const auto before = storedCopy (processor, 0);

    {
        // The MIDI thread takes the host's changes under the preset lock, so while it is
        // held here, the change waits.
        const juce::ScopedLock holdTheMidiThread (state.getPresetLock());
        // convertTo0to1 maps the plain value 1234 to the host's 0 to 1 range.
        asSeenByTheHost.setValue (level->convertTo0to1 (1234.0f));
        const auto saved = saveState (processor);

        KelpoEditPluginAudioProcessor reopened;
        restoreState (reopened, saved);
        // The reopened state already holds 1234 although the MIDI thread has not yet applied it,
        // so a save includes changes that are still pending.
        EXPECT_EQ (reopened.findParameterForNRPN (2, 1)->get(), 1234);

        // A restore replaces the state that the waiting change was made on.
        asSeenByTheHost.setValue (level->convertTo0to1 (77.0f));
        // Restores while a second change (77) is queued; the level still reading 1234 afterwards
        // shows the queued change was discarded.
        restoreState (processor, saveState (reopened));
        EXPECT_EQ (level->get(), 1234);
    }

    // Once the MIDI thread has taken the dropped change, the restored preset still holds
    // what was restored.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! processor.hostParameterFifo.hasEntries(); }));
    {
        const juce::ScopedLock lock (state.getPresetLock());
        // The wire value is offset by 8192, so 1234 is stored as 9426.
        EXPECT_EQ (PatchParameterMap::wireValueOf (state.getWorkingPreset (0), 2, 1), 8192 + 1234);
    }
    EXPECT_EQ (level->get(), 1234);
    // Host changes reach only the working copy; stored preset 0 is unchanged.
    EXPECT_EQ (storedCopy (processor, 0), before);
}

TEST (SavedState, AProgramTheHostChoseReopensCurrentBeforeTheLinkHasMadeItCurrent)
{
    // The host sees its program at once, and may save the project before the MIDI thread
    // has taken the change: the project reopens with the program the host saw.
    KelpoEditPluginAudioProcessor processor;
    // With the MIDI thread stopped, the program change is never applied, so the state's current
    // index stays 0 while the host already reads 9.
    processor.midiProcessor->stopMidiThread();
    processor.setCurrentProgram (9);
    ASSERT_EQ (processor.pluginState.getCurrentIndex(), 0);
    ASSERT_EQ (processor.getCurrentProgram(), 9);
    const auto saved = saveState (processor);

    KelpoEditPluginAudioProcessor reopened;
    restoreState (reopened, saved);
    EXPECT_EQ (reopened.getCurrentProgram(), 9);
    // On restore, the saved program becomes the state's current preset directly.
    EXPECT_EQ (reopened.pluginState.getCurrentIndex(), 9);

    // Every host parameter on the reopened processor matches the original one, compared by
    // normalised value.
    for (int i = 0; i < reopened.getParameters().size(); ++i)
        ASSERT_EQ (reopened.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue())
            << reopened.getParameters()[i]->getName (100);

    // Once the link has made it current, the project saves as before.
    EXPECT_TRUE (saveState (reopened) == saved);
}

TEST (SavedState, RestoreDropsUnsavedEditsAndMakesTheSavedPresetCurrent)
{
    KelpoEditPluginAudioProcessor processor;
    processor.pluginState.makePresetCurrent (6);
    const auto block = saveState (processor);

    // An unsaved edit and a different current preset, both of which the restore must undo.
    processor.pluginState.getWorkingPreset (6)[1000] ^= 0x55;
    processor.pluginState.makePresetCurrent (1);
    restoreState (processor, block);

    EXPECT_EQ (processor.getCurrentProgram(), 6);

    for (int n = 0; n < 50; ++n)
        ASSERT_EQ (std::memcmp (processor.pluginState.getWorkingPreset (n), processor.pluginState.getStoredPreset (n), 4096), 0);

    // The MIDI thread refreshes the edit buffer at the end of its next pass.
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        const juce::ScopedLock lock (processor.pluginState.getPresetLock());
        // The edit buffer must match stored preset 6 and the modified flag must be clear before
        // the wait ends.
        return std::memcmp (processor.pluginState.getEditBuffer(), processor.pluginState.getStoredPreset (6), 4096) == 0
            && ! processor.pluginState.currentModified.load();
    }));
}

TEST (SavedState, ABlockWrittenByJucesOwnWriterRestoresTheSameState)
{
    KelpoEditPluginAudioProcessor original;
    // A path mixing two-byte and four-byte UTF-8 sequences, XML special characters, a tab, a
    // carriage return and a line feed, which escaping and decoding must carry through unchanged.
    original.pluginState.setStringSetting (defaultPath, juce::String::fromUTF8 ("/home/\xc3\xa9t\xc3\xa9 <&> \"'\t\r\n\xf0\x9f\x8e\xb9"));
    original.pluginState.setIntSetting (pluginGUIsize, 2);
    original.pluginState.changePresetName (12, "Juce block");
    original.pluginState.makePresetCurrent (12);

    // JUCE's writer puts an XML declaration in front of the same document.
    juce::MemoryBlock juceBlock;
    // copyXmlToBinary uses the same magic and length framing but writes the text with an XML
    // declaration.
    juce::AudioProcessor::copyXmlToBinary (*original.pluginState.createStateXml(), juceBlock);
    ASSERT_TRUE (xmlTextOf (juceBlock).startsWith ("<?xml "));

    KelpoEditPluginAudioProcessor restored;
    restoreState (restored, juceBlock);

    // The restored processor saves to the same bytes as the original, so the declaration is not
    // carried into the plugin's own format.
    EXPECT_EQ (saveState (restored), saveState (original));
    EXPECT_EQ (restored.getCurrentProgram(), 12);
    EXPECT_EQ (restored.pluginState.getStringSetting (defaultPath), original.pluginState.getStringSetting (defaultPath));
}

TEST (SavedState, HostileBlocksRestoreByTheRulesOrChangeNothing)
{
    // Each case supplies a block, whether it is expected to restore, and a description for failure
    // messages.
    for (const auto& c : test::HostileStateBlocks::make())
    {
        KelpoEditPluginAudioProcessor processor;
        // Settings and a current preset that differ from what any restoring case writes, so a
        // change is visible.
        processor.pluginState.setBoolSetting (toolTips, true);
        processor.pluginState.setIntSetting (MIDIsendRate, 6);
        processor.pluginState.makePresetCurrent (3);
        const auto before = saveState (processor);

        restoreState (processor, c.block);

        if (c.restores)
        {
            // A restore replaces the settings as a whole: toolTips comes from the block, and
            // MIDIsendRate, which the block lacks, disappears.
            EXPECT_EQ (processor.pluginState.settings.getValue ("toolTips"), "0") << c.what;
            EXPECT_FALSE (processor.pluginState.settings.containsKey ("MIDIsendRate")) << c.what;
        }
        else
        {
            // A rejected block leaves the saved bytes and the current program exactly as they
            // were.
            EXPECT_EQ (saveState (processor), before) << c.what;
            EXPECT_EQ (processor.getCurrentProgram(), 3) << c.what;
        }

        // Whether the block restores or not, an edit-buffer send is requested.
        EXPECT_TRUE (processor.midiProcessor->isEditBufferSendRequested()) << c.what;
    }
}

TEST (SavedState, TheTextEndsAtTheBlocksEndWhateverItsLengthField)
{
    // The block is made exactly as large as its bytes, so a read past it shows under
    // AddressSanitizer: the text ends inside a UTF-8 sequence and the length field claims more.
    const std::string text = "<KelpoEditPluginSettings><VALUE name=\"toolTips\" val=\"0\"/></KelpoEditPluginSettings>\xE2\x82";
    // The length field is set to 0x7FFFFFF0, far more than the block holds.
    const auto block = test::HostileStateBlocks::wrap (text, false, 0x7FFFFFF0);
    // A vector of exactly the block's size, so any read beyond it leaves the allocation.
    const std::vector<juce::uint8> exact (static_cast<const juce::uint8*> (block.getData()),
                                          static_cast<const juce::uint8*> (block.getData()) + block.getSize());

    EXPECT_EQ (SavedStateBlock::read (exact.data(), (int) exact.size()), nullptr);

    // Without the broken sequence the same frame holds the document.
    const auto xml = SavedStateBlock::read (exact.data(), (int) exact.size() - 2);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("val"), "0");
}

TEST (SavedState, BlocksThatHoldNoDocumentChangeNothing)
{
    const auto validText = juce::String ("<KelpoEditPluginSettings><VALUE name=\"toolTips\" val=\"0\"/></KelpoEditPluginSettings>");
    const auto valid = blockWithText (validText);

    // Overwrites the length field at offset 4 of a copy of the valid block.
    auto withLength = [&] (juce::uint32 length)
    {
        auto block = valid;
        Records::writeLittleEndian32 (static_cast<juce::uint8*> (block.getData()) + 4, length);
        return block;
    };

    // Replaces only the first magic byte of a copy.
    auto withMagicByte = [&] (juce::uint8 b)
    {
        auto block = valid;
        static_cast<juce::uint8*> (block.getData())[0] = b;
        return block;
    };

    struct Case { const char* what; juce::MemoryBlock block; };
    // Empty input, a header with no text, a wrong magic, a zero length, a length that is negative
    // as a signed 32-bit value, and 14 bytes (4 magic, 4 length, 5 characters, 1 zero) of text
    // that does not parse.
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "another magic", withMagicByte ('X') },
        { "length zero", withLength (0) },
        { "length with the top bit set", withLength (0x80000010u) },
        { "text that is not XML", [] { juce::MemoryBlock b; b.append ("VC2!\x05\x00\x00\x00<<<<<\x00", 14); return b; }() },
    };

    for (const auto& c : cases)
    {
        KelpoEditPluginAudioProcessor processor;
        processor.pluginState.setBoolSetting (toolTips, true);
        processor.pluginState.makePresetCurrent (3);
        const auto before = saveState (processor);

        restoreState (processor, c.block);

        // None of these blocks changes anything that would show in a save.
        EXPECT_EQ (saveState (processor), before) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), 3) << c.what;
        // The current preset goes to the synthesizer again all the same (once there is an output).
        EXPECT_TRUE (processor.midiProcessor->isEditBufferSendRequested()) << c.what;
    }
}

TEST (SavedState, RestoreRules)
{
    const auto patchA = encodedPatch (0xA0);
    const auto patchB = encodedPatch (0xB0);
    // The bytes that patchA decodes to, for comparing with stored preset 3.
    const std::vector<juce::uint8> bytesA = [] { std::vector<juce::uint8> r (4096, 0xA0); Records::renewHeader (r.data(), Records::patch); return r; }();
    // What preset 3 holds when no PATCH_3 element is taken.
    const std::vector<juce::uint8> factory3 (FactoryBanks::getPatch (0, 3), FactoryBanks::getPatch (0, 3) + 4096);

    struct Case
    {
        const char* what;
        juce::String xml;
        const char* toolTips;        // expected stored text, nullptr = absent
        std::vector<juce::uint8> preset3;
        int current;
    };

    // Tag names match regardless of letter case but attribute names must match exactly; among
    // duplicate PATCH_3 elements the first non-empty one decides even when it cannot be used;
    // counts other than 4096 are not decoded; out-of-range current presets leave the one set
    // before the restore.
    const Case cases[] {
        { "other letter cases of the tags",
          "<kelpoeditpluginsettings><value name=\"toolTips\" val=\"0\"/><patch_3 binaryDataEncoded=\"" + patchA + "\"/></kelpoeditpluginsettings>",
          "0", bytesA, 0 },
        { "attribute names must match exactly",
          "<KelpoEditPluginSettings><VALUE Name=\"toolTips\" val=\"0\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 0 },
        { "a later value of the same key wins",
          "<KelpoEditPluginSettings><VALUE name=\"toolTips\" val=\"0\"/><VALUE name=\"toolTips\" val=\"1\"/></KelpoEditPluginSettings>",
          "1", factory3, 0 },
        { "the first non-empty PATCH_3 decides",
          "<KelpoEditPluginSettings><PATCH_3 binaryDataEncoded=\"\"/><PATCH_3 binaryDataEncoded=\"" + patchA
              + "\"/><PATCH_3 binaryDataEncoded=\"" + patchB + "\"/></KelpoEditPluginSettings>",
          nullptr, bytesA, 0 },
        { "a first PATCH_3 of another size still decides",
          "<KelpoEditPluginSettings><PATCH_3 binaryDataEncoded=\"16.ABCDEFGHIJKLMNOPQRSTUV\"/><PATCH_3 binaryDataEncoded=\""
              + patchA + "\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 0 },
        { "a count that does not read 4096 is never decoded",
          "<KelpoEditPluginSettings><PATCH_3 binaryDataEncoded=\"2000000000.ABCD\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 0 },
        { "a value without a full stop",
          "<KelpoEditPluginSettings><PATCH_3 binaryDataEncoded=\"4096\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 0 },
        { "a foreign document resets the settings and keeps the presets",
          "<SomethingElse><VALUE name=\"toolTips\" val=\"0\"/><PATCH_3 binaryDataEncoded=\"" + patchA + "\"/></SomethingElse>",
          "0", factory3, 0 },
        { "the saved current preset",
          "<KelpoEditPluginSettings><VALUE name=\"presetPatchNumber\" val=\"17\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 17 },
        { "a current preset beyond the presets",
          "<KelpoEditPluginSettings><VALUE name=\"presetPatchNumber\" val=\"60\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 5 },
        { "a negative current preset",
          "<KelpoEditPluginSettings><VALUE name=\"presetPatchNumber\" val=\"-1\"/></KelpoEditPluginSettings>",
          nullptr, factory3, 5 },
    };

    for (const auto& c : cases)
    {
        KelpoEditPluginAudioProcessor processor;
        processor.pluginState.setIntSetting (MIDIsendRate, 6);  // removed by every restore
        // Preset 5 is made current first, so cases with an unusable presetPatchNumber show that
        // current preset stays 5.
        processor.pluginState.makePresetCurrent (5);

        restoreState (processor, blockWithText (c.xml));

        EXPECT_FALSE (processor.pluginState.settings.containsKey ("MIDIsendRate")) << c.what;

        if (c.toolTips == nullptr)
            EXPECT_FALSE (processor.pluginState.settings.containsKey ("toolTips")) << c.what;
        else
            EXPECT_EQ (processor.pluginState.settings.getValue ("toolTips"), c.toolTips) << c.what;

        // Stored preset 3 is compared in full with bytesA or the factory patch.
        EXPECT_EQ (storedCopy (processor, 3), c.preset3) << c.what;
        EXPECT_EQ (processor.getCurrentProgram(), c.current) << c.what;
    }
}

TEST (SavedState, AShortPresetTextRestoresWithZerosAndShowsAsInvalid)
{
    KelpoEditPluginAudioProcessor processor;
    // The count reads 4096 but the four characters carry only 24 bits, filling the first three
    // bytes; the rest of the record stays zero.
    restoreState (processor, blockWithText ("<KelpoEditPluginSettings><PATCH_8 binaryDataEncoded=\"4096.ABCD\"/></KelpoEditPluginSettings>"));

    const auto stored = storedCopy (processor, 8);
    EXPECT_NE (stored[0], 0);
    EXPECT_TRUE (std::all_of (stored.begin() + 3, stored.end(), [] (juce::uint8 b) { return b == 0; }));
    // The zero-filled name area reads as a single space from the state and as an empty program
    // name from the host's view.
    EXPECT_EQ (processor.pluginState.getPresetName (8), " ");
    EXPECT_EQ (processor.getProgramName (8), "");
}

TEST (SavedState, UnknownKeysAreKeptAndSavedAgain)
{
    KelpoEditPluginAudioProcessor processor;
    // A key the processor does not use, placed before presetPatchNumber.
    const auto block = blockWithText ("<KelpoEditPluginSettings><VALUE name=\"futureOption\" val=\"x\"/>"
                                      "<VALUE name=\"presetPatchNumber\" val=\"2\"/></KelpoEditPluginSettings>");
    restoreState (processor, block);

    EXPECT_EQ (processor.pluginState.settings.getValue ("futureOption"), "x");
    // The unknown key is kept and saved again ahead of presetPatchNumber, in the order it was
    // read.
    EXPECT_TRUE (xmlTextOf (saveState (processor)).startsWith (
        "<KelpoEditPluginSettings><VALUE name=\"futureOption\" val=\"x\"/><VALUE name=\"presetPatchNumber\" val=\"2\"/>"));
}
} // namespace kelpo
