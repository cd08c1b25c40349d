/*
 * Gives the test host its own copy of the VST 2.4 constants, opcode numbers and struct layouts,
 * each written out by hand. The dispatcher opcodes are what the host sends. The audioMaster
 * opcodes are what the host callback answers or counts. The plain structs mirror the binary layout
 * field by field. The static_asserts at the end pin every checked offset and size to the published
 * numbers for both pointer widths, so any drift in field order, type or padding stops the build.
 */
#pragma once
// The VST 2.4 interface as this test host speaks it: numbers and layouts
// written down from the published interface, on their own. Nothing here
// comes from the header the module compiles, so a wrong number or offset on
// the module's side shows as a wrong answer instead of hiding on both sides.
#include <cstddef>
#include <cstdint>

namespace vst2host
{
using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

/** The interface's four-character codes, first character most significant. */
constexpr VstInt32 fourCharacterCode (char a, char b, char c, char d)
{
    // Each character goes through uint8_t before widening, so a char with its top bit set cannot
    // sign-extend over the higher bytes; for example 'V' (0x56) becomes 0x56000000.
    return VstInt32 ((std::uint32_t (std::uint8_t (a)) << 24) | (std::uint32_t (std::uint8_t (b)) << 16)
                     | (std::uint32_t (std::uint8_t (c)) << 8) | std::uint32_t (std::uint8_t (d)));
}

constexpr VstInt32 kEffectMagic = fourCharacterCode ('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;
// Checks the byte order: 'V' must land in the top byte and 'P' in the bottom one.
static_assert (kEffectMagic == 0x56737450);

//==============================================================================
// Host to effect, the dispatcher's opcode: those the tests send.
constexpr int effClose = 1, effGetParamLabel = 6, effGetParamDisplay = 7, effGetParamName = 8;
constexpr int effSetSampleRate = 10, effSetBlockSize = 11, effMainsChanged = 12;
constexpr int effEditOpen = 14, effEditClose = 15, effEditIdle = 19;
constexpr int effIdentify = 22, effGetChunk = 23, effSetChunk = 24;
constexpr int effGetInputProperties = 33, effGetOutputProperties = 34, effGetPlugCategory = 35;
constexpr int effSetSpeakerArrangement = 42, effSetBypass = 44, effGetEffectName = 45;
constexpr int effGetVendorString = 47, effGetProductString = 48, effGetVendorVersion = 49;
constexpr int effCanDo = 51, effGetVstVersion = 58, effGetSpeakerArrangement = 69;

//==============================================================================
// Effect to host, the host callback's opcode: those the tests answer or count.
constexpr int audioMasterAutomate = 0, audioMasterVersion = 1, audioMasterGetTime = 7;
constexpr int audioMasterIOChanged = 13, audioMasterGetSampleRate = 16, audioMasterGetBlockSize = 17;
constexpr int audioMasterBeginEdit = 43, audioMasterEndEdit = 44;

/** Every host opcode the published interface has: 0 to 49, except 5, which
    it never gave a meaning. */
constexpr bool isPublishedHostOpcode (VstIntPtr opcode)
{
    // Used to tell published opcodes apart from made-up ones; anything negative, above 49, or
    // equal to 5 counts as unpublished.
    return opcode >= 0 && opcode <= 49 && opcode != 5;
}

//==============================================================================
constexpr VstInt32 effFlagsHasEditor = 1 << 0, effFlagsCanReplacing = 1 << 4, effFlagsProgramChunks = 1 << 5,
                   effFlagsNoSoundInStop = 1 << 9;

constexpr VstInt32 kPlugCategEffect = 1;

// VstTimeInfo::flags.
constexpr VstInt32 kVstTransportPlaying = 1 << 1, kVstPpqPosValid = 1 << 9, kVstTempoValid = 1 << 10,
                   kVstBarsValid = 1 << 11, kVstTimeSigValid = 1 << 13, kVstSmpteValid = 1 << 14;
// VstTimeInfo::smpteFrameRate.
constexpr VstInt32 kVstSmpte25fps = 1;

// VstPinProperties::flags.
constexpr VstInt32 kVstPinIsActive = 1 << 0, kVstPinIsStereo = 1 << 1, kVstPinUseSpeaker = 1 << 2;

// Speaker arrangements and speakers.
constexpr VstInt32 kSpeakerArrMono = 0, kSpeakerArrStereo = 1;
constexpr VstInt32 kSpeakerL = 1, kSpeakerR = 2, kSpeakerC = 3;

//==============================================================================
struct AEffect;

using audioMasterCallback = VstIntPtr (*) (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                           float opt);

// Field order and types must match the published binary layout exactly, because the module reads
// this struct by offset; the static_asserts below pin it.
struct AEffect
{
    VstInt32 magic;
    VstIntPtr (*dispatcher) (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void (*process) (AEffect*, float**, float**, VstInt32);
    void (*setParameter) (AEffect*, VstInt32 index, float value);
    float (*getParameter) (AEffect*, VstInt32 index);
    // Five 32-bit fields in a row; on 64-bit they end at offset 60, and the following
    // pointer-sized reserved1 is padded up to 64.
    VstInt32 numPrograms, numParams, numInputs, numOutputs, flags;
    VstIntPtr reserved1, reserved2;
    VstInt32 initialDelay, realQualities, offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID, version;
    void (*processReplacing) (AEffect*, float** inputs, float** outputs, VstInt32 frames);
    void (*processDoubleReplacing) (AEffect*, double** inputs, double** outputs, VstInt32 frames);
    // Trailing padding that brings the struct to its published total size.
    char future[56];
};

struct VstTimeInfo
{
    // Eight doubles fill exactly 64 bytes, which puts timeSigNumerator at offset 64.
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    VstInt32 timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};

struct VstPinProperties
{
    char label[64];
    VstInt32 flags, arrangementType;
    char shortLabel[8];
    char future[48];
};

struct VstSpeakerProperties
{
    float azimuth, elevation, radius, reserved;
    char name[64];
    VstInt32 type;
    char future[28];
};

struct VstSpeakerArrangement
{
    VstInt32 type, numChannels;
    // Fixed room for eight speakers; numChannels says how many are meaningful.
    VstSpeakerProperties speakers[8];
};

//==============================================================================
// The published offsets and sizes, for the 32-bit and the 64-bit interface.
constexpr std::size_t bits32or64 (std::size_t at32, std::size_t at64) { return sizeof (void*) == 4 ? at32 : at64; }

// bits32or64 picks the expected value by pointer size. dispatcher follows the 4-byte magic: on
// 32-bit it sits at 4, while on 64-bit alignment pads it to 8.
static_assert (offsetof (AEffect, dispatcher) == bits32or64 (4, 8));
static_assert (offsetof (AEffect, setParameter) == bits32or64 (12, 24));
static_assert (offsetof (AEffect, getParameter) == bits32or64 (16, 32));
static_assert (offsetof (AEffect, numPrograms) == bits32or64 (20, 40));
static_assert (offsetof (AEffect, flags) == bits32or64 (36, 56));
// On 64-bit, the reserved pair runs 64 to 80, so initialDelay lands at 80. On 32-bit, flags ends
// at 40 and the pair fills 40 to 48.
static_assert (offsetof (AEffect, initialDelay) == bits32or64 (48, 80));
static_assert (offsetof (AEffect, object) == bits32or64 (64, 96));
static_assert (offsetof (AEffect, uniqueID) == bits32or64 (72, 112));
static_assert (offsetof (AEffect, version) == bits32or64 (76, 116));
static_assert (offsetof (AEffect, processReplacing) == bits32or64 (80, 120));
static_assert (offsetof (AEffect, processDoubleReplacing) == bits32or64 (84, 128));
// 64-bit: processDoubleReplacing ends at 136, plus 56 bytes of future, gives 192. 32-bit: 88 plus
// 56 gives 144.
static_assert (sizeof (AEffect) == bits32or64 (144, 192));

static_assert (offsetof (VstTimeInfo, timeSigNumerator) == 64);
static_assert (offsetof (VstTimeInfo, smpteOffset) == 72);
static_assert (offsetof (VstTimeInfo, smpteFrameRate) == 76);
static_assert (offsetof (VstTimeInfo, flags) == 84);
// The 64 bytes of doubles plus six 32-bit fields (24 bytes) give 88, with no tail padding.
static_assert (sizeof (VstTimeInfo) == 88);

static_assert (offsetof (VstPinProperties, flags) == 64);
static_assert (offsetof (VstPinProperties, arrangementType) == 68);
static_assert (offsetof (VstPinProperties, shortLabel) == 72);
// 64 (label) + 4 + 4 + 8 (shortLabel) + 48 (future) = 128.
static_assert (sizeof (VstPinProperties) == 128);

static_assert (offsetof (VstSpeakerProperties, name) == 16);
static_assert (offsetof (VstSpeakerProperties, type) == 80);
// Four floats (16) plus name (64) put type at 80; add 4 for type and 28 for future to reach 112.
static_assert (sizeof (VstSpeakerProperties) == 112);
static_assert (offsetof (VstSpeakerArrangement, speakers) == 8);
// An 8-byte header plus eight speakers at 112 bytes each (896) gives 904.
static_assert (sizeof (VstSpeakerArrangement) == 904);
} // namespace vst2host
