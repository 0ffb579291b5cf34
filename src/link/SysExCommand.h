#pragma once

namespace kelpo
{
/** Byte 7 of every SysEx frame exchanged with the synthesizer. */
enum SysExCommand : int
{
    bulkData = 0x0C,
    bulkWrite = 0x0D,
    infoRequest = 0x0E,
    setupRequest = 0x0F,
    screenshotRequest = 0x10,
    statusRequest = 0x11,
    patchRequest = 0x14,
    patchBankRequest = 0x15,
    patternRequest = 0x19,
    patternBankRequest = 0x1A,
    sequenceRequest = 0x1E,
    sequenceBankRequest = 0x1F,
    screenshotRaw = 0x28,
    infoData = 0x2A,
    screenshotCompressed = 0x2B,
    setupData = 0x2D,
    patchData = 0x32,
    patchBankData = 0x33,
    patternData = 0x37,
    patternBankData = 0x38,
    sequenceData = 0x3C,
    sequenceBankData = 0x3D,
    statusData = 0x3E,
    firmwareData = 0x46
};

/** What a decoded reply is, for the editor's tabs. */
enum ReceivedDataKind : int
{
    noData = 0,
    singlePatch,
    patchBank,
    setup,
    info,
    bulk,
    screenshot,
    singleSequence,
    singlePattern,
    patternBank,
    sequenceBank
};
} // namespace kelpo
