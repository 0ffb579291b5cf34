/*
 * Sends files to the synthesizer and saves its dumps. Clicks post jobs to the owner's MIDI
 * processor, whose slot holds one job at a time, and each file send passes an asynchronous open
 * dialog, a size check, a staged read and a content check before posting. A returned dump waits in
 * dumpCopy, with dumpWaiting set, until its save dialog answers. infoTextFor turns an info block
 * into the text shown in the read-only box.
 */
#include "editor/Firmware.h"

#include "editor/ChosenFileWriter.h"
#include "editor/DialogPaths.h"
#include "editor/DialogSeam.h"
#include "editor/HoldingWindowComponent.h"
#include "link/MIDIProcessor.h"
#include "link/MidiJob.h"

namespace kelpo
{
namespace
{
// One entry per FileKind in enum order, indexed by infoFor: dialog texts, filter, accepted sizes
// and the job to post. Firmware takes a range of sizes; bulk and setup files must match their dump
// size exactly.
const Firmware::FileKindInfo fileKinds[] {
    { "Load firmware", "Please choose the firmware file...", "*.kbin", "Kelpo firmware file", { 200, 1048576 }, MidiJob::sendFirmware },
    { "Load bulk data", "Please choose the bulk data file...", "*.dat", "Kelpo bulk data file",
      FileReader::SizeRange::exactly (Firmware::bulkDumpSize), MidiJob::sendBulk },
    { "Load setup data", "Please choose the setup data file...", "*.setup", "Kelpo setup data file",
      FileReader::SizeRange::exactly (Firmware::setupDumpSize), MidiJob::sendSetup }
};

// Little-endian: bytes 01 02 03 04 read as 0x04030201.
juce::uint32 word32 (const juce::uint8* block, int offset) noexcept
{
    return (juce::uint32) block[offset] | ((juce::uint32) block[offset + 1] << 8)
           | ((juce::uint32) block[offset + 2] << 16) | ((juce::uint32) block[offset + 3] << 24);
}

juce::uint32 word16 (const juce::uint8* block, int offset) noexcept
{
    return (juce::uint32) block[offset] | ((juce::uint32) block[offset + 1] << 8);
}

/** A text field of the synthesizer's: it ends at its first NUL or at the end of the field.
    Bytes that are not valid UTF-8 are shown one character each, never read past. */
juce::String fieldText (const juce::uint8* field, int size)
{
    int length = 0;

    while (length < size && field[length] != 0)
        ++length;

    const auto* chars = reinterpret_cast<const char*> (field);

    if (juce::CharPointer_UTF8::isValidString (chars, length))
        return juce::String::fromUTF8 (chars, length);

    juce::String text;

    // In the fallback, each byte's value is used as its code point.
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) field[i]);

    return text;
}

juce::String hex (juce::uint32 value, int digits)
{
    return juce::String::toHexString ((juce::int64) value).toUpperCase().paddedLeft ('0', digits);
}
} // namespace

const Firmware::FileKindInfo& Firmware::infoFor (FileKind kind) noexcept
{
    // Clamped, so a kind outside the table's three entries maps to the nearest one instead of
    // reading past the table.
    return fileKinds[juce::jlimit (0, 2, (int) kind)];
}

Firmware::FileCheck Firmware::checkFile (FileKind kind, juce::int64 size, const juce::uint8* bytes) noexcept
{
    // Size is checked first; called without bytes, as before a file is read, only the size is
    // tested.
    if (! infoFor (kind).sizes.contains (size))
        return FileCheck::sizeError;

    // A firmware image is rejected as corrupted when any byte has its top bit set; other kinds get
    // no content check.
    if (kind == FileKind::firmwareImage && bytes != nullptr)
        for (juce::int64 i = 0; i < size; ++i)
            if (bytes[i] >= 0x80)
                return FileCheck::corrupted;

    return FileCheck::ok;
}

//==============================================================================
Firmware::Firmware (HoldingWindowComponent* ownerWindow, juce::LookAndFeel_V4* windowLook)
    : juce::Component ("Firmware/Backup/Info"),
      owner (ownerWindow),
      look (windowLook),
      makeReader ([] (FileReader::SizeRange sizes) { return std::make_unique<FileReader> (sizes); })
{
    aboutText = juce::String ("KelpoEdit - software for controlling Kelpo synthesizers\n\n")
                + "THIS PLUGIN DOES NO AUDIO PROCESSING\n"
                + "It uses a direct MIDI connection to a Kelpo synthesizer\n\n"
                + "Version " + version + "\n";

    infoText.setReadOnly (true);
    infoText.setMultiLine (true, true);

    struct Setup { juce::TextButton* button; const char* text; const char* tooltip; };
    const Setup upper[] {
        { &updateFirmwareButton, "Update firmware", "Press to load a new firmware binary file and send to Kelpo." },
        { &requestBulkButton, "Request bulk data",
          "Press to request entire bulk data from Kelpo to save to file. \n VERY large transfer as contains all patches, "
          "pattern, sequences etc. \nUse to back-up all Kelpo data in one go." },
        { &requestSetupButton, "Request setup data", "Press to request global settings data from Kelpo to save to file." },
        { &sendBulkButton, "Send bulk data",
          "Press to load bulk entire memory file and send to Kelpo.\n!!WARNING will overwrite ALL stored data on Kelpo!!" },
        { &sendSetupButton, "Send setup data", "Press to load  global settings data and send to Kelpo" }
    };

    infoText.setLookAndFeel (look);

    for (const auto& s : upper)
    {
        s.button->setLookAndFeel (look);
        s.button->setButtonText (s.text);
        s.button->setTooltip (s.tooltip);
        s.button->addListener (this);
        addAndMakeVisible (*s.button);
    }

    showInfo (nullptr);

    getInfoButton.setButtonText ("Get Kelpo info");
    getInfoButton.setTooltip ("Press to request info from Kelpo");
    addAndMakeVisible (getInfoButton);
    getInfoButton.setLookAndFeel (look);
    addAndMakeVisible (infoText);
    getInfoButton.addListener (this);
}

Firmware::~Firmware()
{
    // Each child is detached from the window's look before the tab is destroyed, so none keeps a
    // pointer to it.
    for (auto* c : std::initializer_list<juce::Component*> { &getInfoButton, &infoText, &updateFirmwareButton, &requestBulkButton,
                                                           &sendBulkButton, &requestSetupButton, &sendSetupButton })
        c->setLookAndFeel (nullptr);
}

void Firmware::resized()
{
    // With 420 by 260, the padded size is 400 by 240, so bw is 100 and bh 20. The upper rows sit
    // at y 10, 50 and 70, the info button at 110, and the text runs from 150 to 250; the jmin
    // clamps keep the pieces inside on small tabs.
    const int width = juce::jmax (0, getWidth() - 20);
    const int height = juce::jmax (0, getHeight() - 20);
    const int bw = (int) ((float) width * 0.25f);
    const int bh = (int) ((float) height / 12.0f);

    updateFirmwareButton.setBounds (10, 10, bw, bh);
    requestBulkButton.setBounds (10, 10 + 2 * bh, bw, bh);
    requestSetupButton.setBounds (10 + bw, 10 + 2 * bh, bw, bh);
    sendBulkButton.setBounds (10, 10 + 3 * bh, bw, bh);
    sendSetupButton.setBounds (10 + bw, 10 + 3 * bh, bw, bh);

    const int a = juce::jmin (4 * bh, height);
    const int b = juce::jmin (bh, height - a);
    getInfoButton.setBounds (10, 10 + a + b, bw, bh);
    const int c = juce::jmin (2 * bh, height - a - b);
    infoText.setBounds (10, 10 + a + b + c, width, height - a - b - c);
}

//==============================================================================
juce::String Firmware::infoTextFor (const juce::String& about, const juce::uint8* block, int numBytes)
{
    auto text = about;

    // A missing or short block leaves only the about text.
    if (block == nullptr || numBytes < infoBlockSize)
        return text;

    text << "\nSystem identifier (3 words):\n"
         << hex (word32 (block, 0), 8) << "-" << hex (word32 (block, 4), 1) << "-" << hex (word32 (block, 8), 1);

    // The rest of the block is shown only when the word at byte 120 equals infoMarker; otherwise
    // the version is reported as unknown.
    const bool valid = word32 (block, 120) == infoMarker;
    const auto firmwareVersion = word32 (block, 128);

    if (valid)
    {
        text << "\nFirmware version : " << hex (firmwareVersion, 8);
        text << "\nFirmware build date : " << fieldText (block + 132, 11);
        text << "\nUI PCB version : " << hex (word16 (block, 144), 4);

        // The patch name is shown only when the 16-bit word at byte 124 is 2 or more.
        if (word16 (block, 124) >= 2)
            text << "\nActive patch name: " << fieldText (block + 146, 16);
    }
    else
    {
        text << "\nFirmware version : unknown";
    }

    text << "\nPower cycles : " << juce::String ((juce::uint64) word32 (block, 12));

    // The update note appears for an invalid block or for a version below the threshold. The
    // version's lowest bit is masked off first, so two versions differing only there compare
    // alike.
    if (! valid || (firmwareVersion & 0xFFFEu) < 0x0106u)
        text << "\n\nThe connected Kelpo synthesizer has an older firmware version.\nFor the best experience please update "
                "your Kelpo now by downloading new firmware from "
             << makerWebSite << "\nand applying with the 'Update firmware' button above. \n";

    return text;
}

void Firmware::showInfo (const juce::uint8* block, int numBytes)
{
    infoText.setText (infoTextFor (aboutText, block, numBytes), juce::dontSendNotification);
}

//==============================================================================
void Firmware::showBox (const juce::String& title, const juce::String& text)
{
    if (owner != nullptr)
        owner->getDialogSeam().showMessageBox (*this, { title, text, "OK" });
}

void Firmware::showBusy()
{
    showBox ("Sorry", "Already busy with another MIDI request");
}

bool Firmware::isOutputOpen() const
{
    return owner != nullptr && owner->getMidiProcessor().isOutputOpen();
}

void Firmware::buttonClicked (juce::Button* button)
{
    // With no owner there is no MIDI link or dialog to use, so clicks do nothing; chooseAndSend
    // and fileChosen rely on this check.
    if (owner == nullptr)
        return;

    auto& link = owner->getMidiProcessor();

    // Only one job can be pending; any click while one is pending just shows the busy box.
    if (link.isJobPending())
    {
        showBusy();
        return;
    }

    if (button == &requestBulkButton)
    {
        link.postJob (MidiJob::requestBulk, nullptr, 0);
    }
    else if (button == &requestSetupButton)
    {
        link.postJob (MidiJob::requestSetup, nullptr, 0);
    }
    else if (button == &getInfoButton)
    {
        // The text box is reset to the about text before the request goes out, and the request
        // carries a single zero byte.
        infoText.clear();
        infoText.setText (aboutText, juce::dontSendNotification);
        const juce::uint8 unused = 0;
        link.postJob (MidiJob::requestInfo, &unused, 1);
    }
    else if (button == &updateFirmwareButton)
    {
        chooseAndSend (FileKind::firmwareImage);
    }
    else if (button == &sendBulkButton)
    {
        chooseAndSend (FileKind::bulkImage);
    }
    else if (button == &sendSetupButton)
    {
        chooseAndSend (FileKind::setupBlock);
    }
}

void Firmware::chooseAndSend (FileKind kind)
{
    const auto& info = infoFor (kind);
    // Starts on the remembered file, or in the current working folder when that path cannot be
    // used.
    DialogSeam::FileRequest request { info.title, info.instructions, DialogPaths::openStartFor (owner->getRememberedPath()),
                                      info.pattern, info.description };

    // The seam drops the answer when this tab is gone.
    owner->getDialogSeam().chooseFileToOpen (*this, request, [this, kind] (const juce::File& chosen) { fileChosen (kind, chosen); });
}

void Firmware::fileChosen (FileKind kind, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto& info = infoFor (kind);
    // A missing file is checked as size 0. This first check uses only the size, so a wrong file is
    // refused before it is read.
    const auto size = chosen.existsAsFile() ? chosen.getSize() : 0;

    if (checkFile (kind, size) != FileCheck::ok)
    {
        showBox ("Error", "File size error");
        return;
    }

    // The path is remembered once the size passes, even if the read below then fails.
    owner->setDefaultPath (chosen.getFullPathName());

    // Read into a buffer of our own: a file that cannot be opened, or that changes size
    // while it is read, sends nothing.
    juce::MemoryBlock staging;
    const auto status = makeReader (info.sizes)->read (chosen, staging);

    // A missing file or a size change during the read counts as a size error; any other failed
    // status counts as a problem opening the file.
    if (status == FileReader::Status::notAFile || status == FileReader::Status::wrongSize)
    {
        showBox ("Error", "File size error");
        return;
    }

    if (status != FileReader::Status::ok)
    {
        showBox ("Error", "Problem opening file");
        return;
    }

    const auto* bytes = static_cast<const juce::uint8*> (staging.getData());

    if (checkFile (kind, (juce::int64) staging.getSize(), bytes) == FileCheck::corrupted)
    {
        showBox ("Error", "Error in firmware data, it appears to be corrupted or incorrect");
        return;
    }

    // The slot may have been taken while the dialog was open.
    auto& link = owner->getMidiProcessor();

    if (link.isJobPending())
    {
        showBusy();
        return;
    }

    // A send without an output would wait in the slot with nobody to take it.
    if (! isOutputOpen())
    {
        showBox ("Error", "No Kelpo device available.");
        return;
    }

    if (! link.postJob (info.job, bytes, (int) staging.getSize()))
        showBusy();
}

//==============================================================================
void Firmware::saveDumpToFile (int kind, const juce::uint8* data, int numBytes)
{
    // While one dump waits for its save dialog, any further dump is dropped, as are calls without
    // an owner or data.
    if (owner == nullptr || data == nullptr || dumpWaiting)
        return;

    const bool isSetup = kind == setupDumpKind;
    // Only the setup and bulk kinds have a size; any other kind gives 0 and is ignored, as is a
    // dump shorter than its size. Bytes past that size are not kept.
    const int size = isSetup ? setupDumpSize : (kind == bulkDumpKind ? bulkDumpSize : 0);

    if (size == 0 || numBytes < size)
        return;

    dumpCopy.replaceAll (data, (size_t) size);
    dumpWaiting = true;

    DialogSeam::FileRequest request { isSetup ? "Save setup data" : "Save bulk data",
                                      "Please choose the file that you want to save...",
                                      DialogPaths::startFolderFor (owner->getRememberedPath()),
                                      isSetup ? "*.setup" : "*.dat",
                                      isSetup ? "Kelpo setup data file" : "Kelpo bulk data file" };

    owner->getDialogSeam().chooseFileToSave (*this, request, [this, kind] (const juce::File& chosen) { dumpTargetChosen (kind, chosen); });
}

void Firmware::dumpTargetChosen (int kind, const juce::File& chosen)
{
    // The flag is cleared and the copy taken out before the cancel check, so a cancelled dialog
    // also frees the tab for the next dump.
    dumpWaiting = false;
    juce::MemoryBlock dump;
    dump.swapWith (dumpCopy);

    if (chosen == juce::File())
        return;

    // The extension follows the dump kind; ChosenFileWriter shows its own box when the write
    // fails.
    ChosenFileWriter::write (*owner, *this, chosen, kind == setupDumpKind ? ".setup" : ".dat", dump.getData(), dump.getSize());
}
} // namespace kelpo
