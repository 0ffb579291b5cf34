/*
 * Builds the module and global field tables once, on first use, in function-local statics whose
 * vectors live for the rest of the program, so the pointers the getters hand out stay valid.
 * Lookups scan a table for the first field with the given parameter number. Module numbers map to
 * 108-byte blocks that start at byte 208. Envelope times convert both ways through one
 * single-precision formula, and fields are read and written little-endian at the offsets the
 * tables give.
 */
#include "core/PatchLayout.h"

#include <array>
#include <cmath>

namespace kelpo::PatchLayout
{
namespace
{
using FT = FieldType;
using CV = Conversion;

constexpr int signedMax = 4095;
constexpr int largestControlValue = 4095;

// The three parameter numbers of one route, placed at +0, +2 and +4 in the route's six bytes.
struct ModulationRoute
{
    int destinationParameter, amountParameter, alternateAmountParameter;
};

// Note, velocity, M1..M4.
constexpr std::array<ModulationRoute, numModulationRoutes> modulationRoutes { {
    { 115, 55, 56 }, { 110, 50, 51 }, { 90, 30, 31 }, { 95, 35, 36 }, { 100, 40, 41 }, { 105, 45, 46 } } };

// Twenty-one fixed fields plus three per route, 39 in all; every parameter number in the table is
// distinct, so find() has at most one match.
std::vector<Field> makeModuleFields()
{
    std::vector<Field> fields {
        { 1,  0,  FT::int32,  -signedMax, signedMax, CV::baseValue, 0 },
        { 10, 4,  FT::uint16, 0, 4095, CV::clamp, 0 },   // EG delay
        { 13, 6,  FT::uint16, 0, 4095, CV::clamp, 0 },   // EG sustain
        { 11, 8,  FT::int32,  9, longestEnvelopeTime, CV::envelopeTime, longestEnvelopeTime },   // EG attack
        { 12, 12, FT::int32,  9, longestEnvelopeTime, CV::envelopeTime, longestEnvelopeTime },   // EG decay
        { 14, 16, FT::int32,  9, longestEnvelopeTime, CV::envelopeTime, longestEnvelopeTime },   // EG release
        { 71, 20, FT::uint8,  0, 7, CV::clamp, 0 },      // EG trigger
        { 75, 21, FT::uint8,  0, 2, CV::clamp, 0 },      // EG shape
        { 72, 22, FT::uint8,  0, 3, CV::clamp, 0 },      // EG mode flags
        { 70, 28, FT::uint8,  0, 255, CV::clamp, 255 },  // EG choice
        { 5,  30, FT::int16,  -signedMax, signedMax, CV::clamp, 0 },  // EG depth
        { 80, 44, FT::uint8,  0, 3, CV::clamp, 0 },      // LFOx choice
        { 20, 46, FT::int16,  -signedMax, signedMax, CV::clamp, 0 },  // LFOx amount
        { 86, 48, FT::uint8,  0, 2, CV::clamp, 0 },      // LFO trigger
        { 85, 49, FT::uint8,  0, 49, CV::clamp, 0 },     // LFO waveform
        { 25, 50, FT::int16,  0, 4095, CV::clamp, 0 },   // LFO frequency; the synthesizer stores a clock division negative
        { 26, 52, FT::int16,  -signedMax, signedMax, CV::clamp, 0 },  // LFO amount
        { 88, 54, FT::uint8,  0, 2, CV::clamp, 0 },      // LFO cross modulation
        { 87, 55, FT::uint8,  0, 1, CV::clamp, 0 },      // LFO single-shot
        { 64, 56, FT::uint8,  0, 7, CV::clamp, 0 },      // option
        { 65, 57, FT::uint8,  0, 6, CV::clamp, 0 },      // note tracking
    };

    for (int r = 0; r < numModulationRoutes; ++r)
    {
        // Route r starts at 60 + 6r: route 2 (M1) puts parameters 90, 30 and 31 at bytes 72, 74
        // and 76.
        const auto offset = modulationRoutesOffset + modulationRouteSize * r;
        const auto& route = modulationRoutes[(size_t) r];
        fields.push_back ({ route.destinationParameter, offset, FT::uint8, 0, 8, CV::clamp, 0 });
        fields.push_back ({ route.amountParameter, offset + 2, FT::int16, -signedMax, signedMax, CV::clamp, 0 });
        fields.push_back ({ route.alternateAmountParameter, offset + 4, FT::int16, -signedMax, signedMax, CV::clamp, 0 });
    }

    return fields;
}

std::vector<Field> makeGlobalFields()
{
    std::vector<Field> fields;

    for (int x = 0; x < numGlobalLfos; ++x)
    {
        // LFO x starts at 44 + 8x: LFO 3 starts at 68, with its int16 frequency at 70..71.
        const auto lfo = globalLfoOffset + globalLfoSize * x;
        fields.push_back ({ 72 + x, lfo + 0, FT::uint8, 0, 2, CV::clamp, 0 });     // trigger
        fields.push_back ({ 80 + x, lfo + 1, FT::uint8, 0, 49, CV::clamp, 0 });    // waveform
        fields.push_back ({ 4 + x,  lfo + 2, FT::int16, -33, 4095, CV::clamp, 0 }); // frequency; negative = clock sync
        fields.push_back ({ 76 + x, lfo + 5, FT::uint8, 0, 1, CV::clamp, 0 });     // single-shot
    }

    for (int x = 0; x < numGlobalEgs; ++x)
    {
        // EG x starts at 76 + 20x: EG 3 starts at 136, with its int32 release at 148..151.
        const auto eg = globalEgOffset + globalEgSize * x;
        fields.push_back ({ 12 + x,  eg + 0,  FT::uint16, 0, 4095, CV::clamp, 0 });   // delay
        fields.push_back ({ 36 + x,  eg + 2,  FT::uint16, 0, 4095, CV::clamp, 0 });   // sustain
        fields.push_back ({ 20 + x,  eg + 4,  FT::int32, 9, longestEnvelopeTime, CV::envelopeTime, longestEnvelopeTime }); // attack
        fields.push_back ({ 28 + x,  eg + 8,  FT::int32, 9, longestEnvelopeTime, CV::envelopeTime, longestEnvelopeTime }); // decay
        fields.push_back ({ 44 + x,  eg + 12, FT::int32, 9, longestEnvelopeTime, CV::envelopeTime, longestEnvelopeTime }); // release
        fields.push_back ({ 88 + x,  eg + 16, FT::uint8, 0, 7, CV::clamp, 0 });      // trigger
        fields.push_back ({ 104 + x, eg + 17, FT::uint8, 0, 2, CV::clamp, 0 });      // shape
        fields.push_back ({ 96 + x,  eg + 18, FT::uint8, 0, 3, CV::clamp, 0 });      // mode flags
    }

    fields.push_back ({ 52, 157, FT::uint8, 0, 2, CV::clamp, 0 });
    fields.push_back ({ 53, 158, FT::uint16, 0, 2, CV::clamp, 0 });
    fields.push_back ({ 54, 162, FT::uint8, 0, 1, CV::clamp, 0 });

    for (int i = 0; i < 4; ++i)
        fields.push_back ({ 64 + i, 168 + i, FT::uint8, 0, 89, CV::clamp, 0 });

    return fields;
}

const std::vector<Field>& moduleFields()
{
    static const auto fields = makeModuleFields();
    return fields;
}

const std::vector<Field>& globalFields()
{
    static const auto fields = makeGlobalFields();
    return fields;
}

const Field* find (const std::vector<Field>& fields, int parameterNumber) noexcept
{
    for (const auto& field : fields)
        if (field.parameterNumber == parameterNumber)
            return &field;

    return nullptr;
}
} // namespace

const Field* getModuleFields (int& numFields) noexcept
{
    numFields = (int) moduleFields().size();
    return moduleFields().data();
}

const Field* getGlobalFields (int& numFields) noexcept
{
    numFields = (int) globalFields().size();
    return globalFields().data();
}

const Field* findModuleField (int parameterNumber) noexcept { return find (moduleFields(), parameterNumber); }
const Field* findGlobalField (int parameterNumber) noexcept { return find (globalFields(), parameterNumber); }

int moduleBlockIndex (int module) noexcept
{
    // Modules 1..29 take blocks 0..28, 30 shares 28, 31..33 take 29..31, and 34 or higher all take
    // 32; the 33 blocks end at 208 + 33 × 108 = 3772.
    if (module <= 0)  return -1;
    if (module <= 29) return module - 1;
    if (module == 30) return 28;
    if (module <= 33) return module - 2;
    return 32;
}

int moduleBlockOffset (int module) noexcept
{
    // Module 5 maps to block 4, at 208 + 4 × 108 = 640; module 0 or below gives -1.
    const auto block = moduleBlockIndex (module);
    return block < 0 ? -1 : moduleBlocksOffset + moduleBlockSize * block;
}

bool isPitchModule (int module) noexcept
{
    return module == 3 || module == 10 || module == 17;
}

bool travelsUnshifted (int module, int parameterNumber) noexcept
{
    // Only parameter 1 of modules 3, 10 and 17 travels this way; every other value arrives offset
    // by wireOffset.
    return parameterNumber == 1 && isPitchModule (module);
}

int resetValueOf (const Field& field, int module, int baseOffset) noexcept
{
    // Only the base value field uses this conversion. Its stored form has the block's base offset
    // taken off, so the reset writes the target minus that offset: a pitch module with base offset
    // 100 gets 18000 − 100 = 17900, and any other module gets −100.
    if (field.conversion == Conversion::baseValue)
        return (isPitchModule (module) ? pitchResetBaseValue : 0) - baseOffset;

    return field.resetValue;
}

int envelopeTimeFromValue (int value) noexcept
{
    // With the clamp at 4095, results run from 312076 down to 4095's time: 4095 / 394.76 ≈ 10.37,
    // e^−10.37 ≈ 3.13e−5, and 312076 times that ≈ 9.75. The int cast truncates this to 9, the
    // envelope fields' minimum.
    if (value <= 0)
        return longestEnvelopeTime;

    // The synthesizer's own table is computed in single precision: keep every step a float.
    const float d = (float) juce::jmin (value, largestControlValue);
    const float quotient = -d / 394.76f;
    const float exponential = std::exp (quotient);
    const float time = (float) longestEnvelopeTime * exponential;
    return (int) time;
}

int envelopeValueFromTime (int time) noexcept
{
    // Searched through the forward conversion itself: a logarithm in single precision
    // steps one value off at some times, and its value then gives another time.
    int low = 0, high = largestControlValue + 1;

    // The first value whose time is below the stored one.
    while (low < high)
    {
        // The binary search is valid because times never rise as the value grows; middle always
        // stays below high, so 4096 serves only as a bound and is never converted.
        const auto middle = (low + high) / 2;

        if (envelopeTimeFromValue (middle) < time)
            high = middle;
        else
            low = middle + 1;
    }

    // low is the first value whose time is below the given one, so low − 1 is the last value at or
    // above it. A time above 312076 leaves low at 0 and gives 0; a time of 9 or less drives low to
    // 4096 and gives 4095.
    return juce::jmax (0, low - 1);
}

int baseValueFromNrpn (int module, int wireValue) noexcept
{
    // Pitch modules: wire 6000 gives 18000, the reset value, and 12000 gives 36000, the cap. Other
    // modules: wire 8192 gives 0, and anything from 12287 up gives 4095.
    if (isPitchModule (module))
        return juce::jmin (wireValue * 3, maximumPitchBaseValue);

    return juce::jlimit (-signedMax, signedMax, wireValue - wireOffset);
}

int readField (const juce::uint8* location, FieldType type) noexcept
{
    // Little-endian; int16 sign-extends, so bytes FF FF read as −1, while uint16 reads the same
    // bytes as 65535.
    switch (type)
    {
        case FieldType::uint8:  return location[0];
        case FieldType::uint16: return location[0] | (location[1] << 8);
        case FieldType::int16:  return (juce::int16) (location[0] | (location[1] << 8));
        case FieldType::int32:  return (juce::int32) ((juce::uint32) location[0] | ((juce::uint32) location[1] << 8)
                                                      | ((juce::uint32) location[2] << 16) | ((juce::uint32) location[3] << 24));
    }

    // Reached only for a FieldType value outside the four cases.
    return 0;
}

void writeField (juce::uint8* location, FieldType type, int value) noexcept
{
    // No range is applied here: the low bytes of the two's-complement bits are kept, so −1 written
    // as uint8 stores FF and 300 stores 2C.
    const auto bits = (juce::uint32) value;
    const int numBytes = type == FieldType::uint8 ? 1 : (type == FieldType::int32 ? 4 : 2);

    for (int i = 0; i < numBytes; ++i)
        location[i] = (juce::uint8) (bits >> (8 * i));
}
} // namespace kelpo::PatchLayout
