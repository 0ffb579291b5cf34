#pragma once

#include <juce_core/juce_core.h>

namespace kelpo
{
/** The SysEx frames the link sends to the synthesizer: the 10-byte request and the
    packets of a data transfer (the data and its checksum, cut into packets of 64 bytes,
    each packed into 7-bit groups behind an MSB byte).

    Every byte between F0 and F7 is kept below 0x80, whatever a caller passes, so a value
    can never end a frame early or start a new one.
*/
namespace SysExCodec
{
    constexpr juce::uint8 manufacturer[3] { 0x00, 0x2A, 0x5C };
    constexpr int requestSize = 10;
    constexpr int streamBytesPerPacket = 64;
    constexpr int firstHeaderSize = 12;   // packets marked first or only carry p1, p2, p3
    constexpr int laterHeaderSize = 9;

    enum Marker : juce::uint8 { first = 'G', middle = 'H', last = 'I', only = 'J' };

    /** Writes the packets of one transfer into `out` and returns the number of bytes
        written; 0, writing nothing, when the length is not a multiple of 4. A stream that
        fits one packet is sent as a single 'J' packet. */
    int encodeSysEx (juce::uint8* out, const juce::uint8* data, juce::uint32 length, int command,
                     int p1, int p2, int p3, int deviceByte, int channelByte) noexcept;

    /** The number of bytes encodeSysEx writes for a transfer of `length` data bytes. */
    juce::int64 encodedSize (juce::uint32 length) noexcept;

    /** Firmware packet `packet` (0 .. length / 64) of an image: its 64 bytes unchanged (the
        image is 7-bit clean), no checksum; 'G' first with three zero bytes, 'I' last (empty
        when the length is a multiple of 64), 'H' between. Returns its size (at most 77). */
    int makeFirmwarePacket (juce::uint8* out, const juce::uint8* image, int length, int packet,
                            int deviceByte, int channelByte) noexcept;

    /** The 10-byte request: F0 00 2A 5C device channel 00 command value F7. */
    void makeRequest (juce::uint8* out, int deviceByte, int channelByte, int command, int value) noexcept;
} // namespace SysExCodec
} // namespace kelpo
