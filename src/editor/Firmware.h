#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/FileReader.h"

#include <functional>
#include <memory>

namespace kelpo
{
class HoldingWindowComponent;

/** The "Firmware/Backup/Info" tab: updates the synthesizer's firmware, backs up and
    restores its whole memory (bulk data) and its global settings (setup data), and shows
    its device information. Every action is one job for the link; every dialog is
    asynchronous, through the window's dialog seam, and its answer is dropped when the tab
    has gone meanwhile. */
class Firmware : public juce::Component,
                 private juce::Button::Listener
{
public:
    /** The files this tab reads back: raw bytes, no header. */
    enum class FileKind { firmwareImage, bulkImage, setupBlock };

    struct FileKindInfo
    {
        const char* title;
        const char* instructions;
        const char* pattern;
        const char* description;
        FileReader::SizeRange sizes;
        int job;
    };

    static const FileKindInfo& infoFor (FileKind) noexcept;

    enum class FileCheck { ok, sizeError, corrupted };

    /** Whether a file of this size (and, when given, its `size` bytes) may be sent: a
        firmware image carries only 7-bit bytes. */
    static FileCheck checkFile (FileKind, juce::int64 size, const juce::uint8* bytes = nullptr) noexcept;

    /** The values the link's timer passes with a dump. */
    static constexpr int setupDumpKind = 45;
    static constexpr int bulkDumpKind = 12;
    static constexpr int setupDumpSize = 256;
    static constexpr int bulkDumpSize = 3145728;

    /** The device information block and its marker of valid late fields. */
    static constexpr int infoBlockSize = 256;
    static constexpr juce::uint32 infoMarker = 0x39FA790Bu;

    static constexpr const char* makerWebSite = "https://kelpoedit.example.org";

    Firmware (HoldingWindowComponent* owner, juce::LookAndFeel_V4* look);
    ~Firmware() override;

    HoldingWindowComponent* getOwner() const noexcept { return owner; }
    juce::LookAndFeel_V4* getLook() const noexcept { return look; }

    /** The about text, followed by the decoded device information when a block of at
        least 256 bytes is given. */
    static juce::String infoTextFor (const juce::String& about, const juce::uint8* block, int numBytes);

    /** The link's timer: shows the device information (null: the about text alone). */
    void showInfo (const juce::uint8* block, int numBytes = infoBlockSize);

    /** The link's timer: a setup (45) or bulk (12) dump arrived; it is copied and offered for
        saving. While one dump waits for its dialog a second is dropped. */
    void saveDumpToFile (int kind, const juce::uint8* data, int numBytes);
    bool isDumpDialogOpen() const noexcept { return dumpWaiting; }

    /** How the files are read; tests give a reader that changes the file while it reads. */
    using ReaderMaker = std::function<std::unique_ptr<FileReader> (FileReader::SizeRange)>;
    void setReaderMaker (ReaderMaker maker) { makeReader = std::move (maker); }

    const juce::String& getAboutText() const noexcept { return aboutText; }

    void resized() override;

    juce::TextButton getInfoButton;
    juce::TextEditor infoText;

private:
    void buttonClicked (juce::Button*) override;
    void chooseAndSend (FileKind);
    void fileChosen (FileKind, const juce::File&);
    void dumpTargetChosen (int kind, const juce::File&);
    void showBox (const juce::String& title, const juce::String& text);
    void showBusy();
    bool isOutputOpen() const;

    HoldingWindowComponent* const owner;
    juce::LookAndFeel_V4* const look;
    const juce::String version { "1.0.4" };
    juce::String aboutText;

public:
    juce::TextButton updateFirmwareButton, requestBulkButton, sendBulkButton, requestSetupButton, sendSetupButton;

private:
    ReaderMaker makeReader;

    // The dump waiting for its save dialog: the link's buffer is the link's again as soon
    // as the timer's hand-over returns.
    juce::MemoryBlock dumpCopy;
    bool dumpWaiting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Firmware)
};
} // namespace kelpo
