#pragma once

#include "Sound.h"

#include <juce_core/juce_core.h>

namespace kelpo::FactoryBankGenerator
{
/** Writes a designed sound, the globals and a name into a 4096-byte patch record through
    the patch layout, checking every value against its field's range. */
class PatchWriter
{
public:
    explicit PatchWriter (juce::uint8* recordToWrite) noexcept;

    /** Every module block at the values a module reset gives it. */
    void resetModules() noexcept;

    /** Ready rates on the global LFOs and plain envelopes on the global EGs, for a module
        switched over to one of them; the patches themselves use the modules' own. */
    void writeGlobals() noexcept;

    void writeSound (const Sound& sound) noexcept;
    void setName (const char* name);

    /** The magic and the checksum. */
    void finish() noexcept;

private:
    void setModule (int module, int parameterNumber, int value) noexcept;
    void setGlobal (int parameterNumber, int value) noexcept;
    void setBase (int module, int value) noexcept;
    void setEnvelope (int module, const Envelope& envelope) noexcept;
    void setLfo (int module, int frequency, int amount) noexcept;
    void writeOscillator (const Oscillator& oscillator, size_t index) noexcept;

    static bool isWithinRange (const PatchLayout::Field& field, int module, int value) noexcept;

    juce::uint8* record;
};
} // namespace kelpo::FactoryBankGenerator
