#pragma once

#include "core/Records.h"
#include "librarian/LibrarianTypes.h"

namespace kelpo
{
/** The librarian's fixed tables: what each mode holds and sends, its texts, its
    destinations and its files. Pure data and formatting, no widgets. */
class LibrarianTables
{
public:
    struct ModeInfo
    {
        int numSlots;
        RecordLayout layout;
        RecordKind kind;
        int singleDataCommand;
        int bankDataCommand;
        int singleRequestJob;
        int bankRequestJob;
        const char* bankCaption;

        int bankSize() const noexcept { return numSlots * layout.size; }
    };

    static const ModeInfo& infoFor (LibrarianMode mode) noexcept;

    /** The mode of a record kind (50/51, 55/56, 60/61); -1 for any other value. */
    static int modeOfKind (int kind) noexcept;

    /** "[01] name" .. "[09] name", then "[10] name" on. */
    static juce::String rowCaption (int index, const juce::String& name);

    struct ButtonTexts
    {
        juce::String request, send, save, load;
    };

    static ButtonTexts buttonTextsFor (LibrarianMode mode, bool bank);

    /** The destination chooser's items, ids from 1 in this order. */
    static juce::StringArray destinationItemsFor (LibrarianMode mode, bool bank);

    struct FileKindInfo
    {
        LibraryFileKind kind;
        const char* extension;
        const char* description;
        const char* titleWord;
        int size;
        const char* sizeError;
    };

    static const FileKindInfo& fileKindFor (LibrarianMode mode, bool bank) noexcept;

    static constexpr int numFactoryBanks = 4;
    static const char* factoryBankItem (int index) noexcept;
    static constexpr const char* factoryChooserPrompt = "Choose factory patch bank...";
};
} // namespace kelpo
