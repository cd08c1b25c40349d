// The VST 2.4 interface's structures and constants that travel through the
// dispatcher and the host callback: edit rectangle, time info, pins,
// speakers and events, declared from the published numbers and layouts.
// Included inside JUCE's namespace Vst2, like aeffect.h.
#pragma once
#include "aeffect.h"

/** Text lengths, without the terminating zero. */
enum : VstInt32
{
    // The limits count characters only, so a buffer that holds one of these names needs one more
    // byte for the terminating zero.
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8
};

// A plug-in reports one of these values as its category; the values are fixed by the interface and
// must not be renumbered.
enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
    // kPlugCategMaxCount is one past the last category, a count rather than a category.
    kPlugCategMaxCount = 12
};

enum : VstInt32
{
    // These two values tell which sample precision the host processes with.
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

enum : VstInt32
{
    // These values are distinct bits (1, 2, 4), with zero meaning unknown.
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelOffline = 4
};

enum : VstInt32
{
    kVstAutomationUnsupported = 0,
    kVstLangEnglish = 1
};

#pragma pack(push, 8)

/** An editor's size, in pixels. */
struct ERect
{
    // The four 16-bit edges pack into 8 bytes with no padding. Width is right minus left; for
    // example, left 0 and right 400 give 400 pixels.
    VstInt16 top, left, bottom, right;
};

//==============================================================================
/** Where the host's transport stands; audioMasterGetTime returns it. */
struct VstTimeInfo
{
    // The eight doubles fill bytes 0 to 63 and the six 32-bit fields fill 64 to 87. That totals
    // 88, a multiple of 8, so no tail padding is added in either pointer size.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset; // in 80ths of a frame
    VstInt32 smpteFrameRate; // kVstSmpte...
    VstInt32 samplesToNextClock;
    VstInt32 flags; // kVst...Valid and the transport bits
};

/** VstTimeInfo::flags, and the request mask of audioMasterGetTime. */
enum : VstInt32
{
    // Each constant is a single bit, so a flags word or request mask combines them with bitwise
    // OR.
    kVstTransportChanged = 1,
    kVstTransportPlaying = 2,
    kVstTransportCycleActive = 4,
    kVstTransportRecording = 8,
    kVstAutomationWriting = 64,
    kVstAutomationReading = 128,
    // The Valid bits tell which optional fields hold data. samplePos and sampleRate have no such
    // bit in this list.
    kVstNanosValid = 256,
    kVstPpqPosValid = 512,
    kVstTempoValid = 1024,
    kVstBarsValid = 2048,
    kVstCyclePosValid = 4096,
    kVstTimeSigValid = 8192,
    kVstSmpteValid = 16384,
    kVstClockValid = 32768
};

/** VstTimeInfo::smpteFrameRate. */
enum : VstInt32
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

//==============================================================================
/** One input or output pin, as effGetInputProperties and
    effGetOutputProperties describe it. */
struct VstPinProperties
{
    // The fields add up to 64 + 4 + 4 + 8 + 48 = 128 bytes, which the size check below expects.
    char label[64];
    VstInt32 flags; // kVstPin...
    VstInt32 arrangementType; // kSpeakerArr...
    char shortLabel[8];
    char future[48];
};

enum : VstInt32
{
    kVstPinIsActive = 1,
    kVstPinIsStereo = 2, // the first pin of a stereo pair
    kVstPinUseSpeaker = 4 // arrangementType holds
};

//==============================================================================
struct VstSpeakerProperties
{
    // The fields add up to 16 bytes of floats, 64 of name, 4 of type and 28 of future, 112 bytes
    // in all.
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    VstInt32 type; // kSpeaker...
    char future[28];
};

/** A bus's speakers; hosts allocate more than eight where a bus has more. */
struct VstSpeakerArrangement
{
    VstInt32 type; // kSpeakerArr...
    VstInt32 numChannels;
    // Eight entries of 112 bytes after two 4-byte fields give 8 + 896 = 904 bytes. With more
    // channels, the entries past the eighth lie beyond the declared struct.
    VstSpeakerProperties speakers[8];
};

/** VstSpeakerProperties::type. */
enum : VstInt32
{
    // kSpeakerUndefined is the largest VstInt32, well clear of the small indices that follow.
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19
};

/** VstSpeakerArrangement::type and VstPinProperties::arrangementType. */
enum : VstInt32
{
    // The two negative values mark arrangements outside the numbered list, which starts at 0.
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28
};

//==============================================================================
/** The common head of every event. */
struct VstEvent
{
    VstInt32 type; // kVstMidiType, kVstSysExType
    VstInt32 byteSize; // of the whole event, less the first two fields
    VstInt32 deltaFrames;
    VstInt32 flags;
    // The 16 data bytes make the head 32 bytes, the same size as VstMidiEvent. A VstEvent pointer
    // can therefore be read through its first fields before type picks the concrete struct.
    char data[16];
};

/** A list of events; the array runs on past its declared two entries. */
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    // With more than two events, the pointers run on past the struct. On a 64-bit build, five
    // events take 32 + 3 * 8 = 56 bytes.
    VstEvent* events[2];
};

struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Following the MIDI format, midiData holds the status byte and its data bytes in its first
    // bytes.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    // sysexDump points at dumpBytes bytes held outside the event.
    char* sysexDump;
    VstIntPtr resvd2;
};

#pragma pack(pop)

enum : VstInt32
{
    // These are the values VstEvent::type holds. kVstMidiType selects VstMidiEvent and
    // kVstSysExType selects VstMidiSysexEvent.
    kVstMidiType = 1,
    kVstSysExType = 6
};

//==============================================================================
BRENNIK_VST_AT (ERect, top, 0, 0);
// The two numbers after each field name differ only where a pointer-sized field (VstIntPtr or a
// pointer) lies before or at the field. Everywhere else the layout is the same in both columns.
BRENNIK_VST_AT (ERect, left, 2, 2);
BRENNIK_VST_AT (ERect, bottom, 4, 4);
BRENNIK_VST_AT (ERect, right, 6, 6);
BRENNIK_VST_SIZE (ERect, 8, 8);

BRENNIK_VST_AT (VstTimeInfo, samplePos, 0, 0);
BRENNIK_VST_AT (VstTimeInfo, sampleRate, 8, 8);
BRENNIK_VST_AT (VstTimeInfo, nanoSeconds, 16, 16);
BRENNIK_VST_AT (VstTimeInfo, ppqPos, 24, 24);
BRENNIK_VST_AT (VstTimeInfo, tempo, 32, 32);
BRENNIK_VST_AT (VstTimeInfo, barStartPos, 40, 40);
BRENNIK_VST_AT (VstTimeInfo, cycleStartPos, 48, 48);
BRENNIK_VST_AT (VstTimeInfo, cycleEndPos, 56, 56);
BRENNIK_VST_AT (VstTimeInfo, timeSigNumerator, 64, 64);
BRENNIK_VST_AT (VstTimeInfo, timeSigDenominator, 68, 68);
BRENNIK_VST_AT (VstTimeInfo, smpteOffset, 72, 72);
BRENNIK_VST_AT (VstTimeInfo, smpteFrameRate, 76, 76);
BRENNIK_VST_AT (VstTimeInfo, samplesToNextClock, 80, 80);
BRENNIK_VST_AT (VstTimeInfo, flags, 84, 84);
BRENNIK_VST_SIZE (VstTimeInfo, 88, 88);

BRENNIK_VST_AT (VstPinProperties, label, 0, 0);
BRENNIK_VST_AT (VstPinProperties, flags, 64, 64);
BRENNIK_VST_AT (VstPinProperties, arrangementType, 68, 68);
BRENNIK_VST_AT (VstPinProperties, shortLabel, 72, 72);
BRENNIK_VST_AT (VstPinProperties, future, 80, 80);
BRENNIK_VST_SIZE (VstPinProperties, 128, 128);

BRENNIK_VST_AT (VstSpeakerProperties, azimuth, 0, 0);
BRENNIK_VST_AT (VstSpeakerProperties, elevation, 4, 4);
BRENNIK_VST_AT (VstSpeakerProperties, radius, 8, 8);
BRENNIK_VST_AT (VstSpeakerProperties, reserved, 12, 12);
BRENNIK_VST_AT (VstSpeakerProperties, name, 16, 16);
BRENNIK_VST_AT (VstSpeakerProperties, type, 80, 80);
BRENNIK_VST_AT (VstSpeakerProperties, future, 84, 84);
BRENNIK_VST_SIZE (VstSpeakerProperties, 112, 112);

BRENNIK_VST_AT (VstSpeakerArrangement, type, 0, 0);
BRENNIK_VST_AT (VstSpeakerArrangement, numChannels, 4, 4);
BRENNIK_VST_AT (VstSpeakerArrangement, speakers, 8, 8);
// This is 4 + 4 + 8 * 112 = 904, so a speaker entry of any other size breaks this line.
BRENNIK_VST_SIZE (VstSpeakerArrangement, 904, 904);

BRENNIK_VST_AT (VstEvent, type, 0, 0);
BRENNIK_VST_AT (VstEvent, byteSize, 4, 4);
BRENNIK_VST_AT (VstEvent, deltaFrames, 8, 8);
BRENNIK_VST_AT (VstEvent, flags, 12, 12);
BRENNIK_VST_AT (VstEvent, data, 16, 16);
BRENNIK_VST_SIZE (VstEvent, 32, 32);

BRENNIK_VST_AT (VstEvents, numEvents, 0, 0);
// On a 64-bit build, the 8-byte reserved field is aligned up from 4 to 8. That leaves 4 bytes of
// padding after numEvents.
BRENNIK_VST_AT (VstEvents, reserved, 4, 8);
BRENNIK_VST_AT (VstEvents, events, 8, 16);
// 32-bit: 4 + 4 + 2 * 4 = 16 bytes. 64-bit: 4 + 4 padding + 8 + 2 * 8 = 32 bytes.
BRENNIK_VST_SIZE (VstEvents, 16, 32);

BRENNIK_VST_AT (VstMidiEvent, type, 0, 0);
BRENNIK_VST_AT (VstMidiEvent, byteSize, 4, 4);
BRENNIK_VST_AT (VstMidiEvent, deltaFrames, 8, 8);
BRENNIK_VST_AT (VstMidiEvent, flags, 12, 12);
BRENNIK_VST_AT (VstMidiEvent, noteLength, 16, 16);
BRENNIK_VST_AT (VstMidiEvent, noteOffset, 20, 20);
BRENNIK_VST_AT (VstMidiEvent, midiData, 24, 24);
BRENNIK_VST_AT (VstMidiEvent, detune, 28, 28);
BRENNIK_VST_AT (VstMidiEvent, noteOffVelocity, 29, 29);
BRENNIK_VST_AT (VstMidiEvent, reserved1, 30, 30);
BRENNIK_VST_AT (VstMidiEvent, reserved2, 31, 31);
// The last four single-byte fields end exactly at byte 32, so no padding follows.
BRENNIK_VST_SIZE (VstMidiEvent, 32, 32);

BRENNIK_VST_AT (VstMidiSysexEvent, type, 0, 0);
BRENNIK_VST_AT (VstMidiSysexEvent, byteSize, 4, 4);
BRENNIK_VST_AT (VstMidiSysexEvent, deltaFrames, 8, 8);
BRENNIK_VST_AT (VstMidiSysexEvent, flags, 12, 12);
BRENNIK_VST_AT (VstMidiSysexEvent, dumpBytes, 16, 16);
// The five 32-bit fields end at byte 20. The 8-byte resvd1 on 64-bit is therefore aligned to 24.
BRENNIK_VST_AT (VstMidiSysexEvent, resvd1, 20, 24);
BRENNIK_VST_AT (VstMidiSysexEvent, sysexDump, 24, 32);
BRENNIK_VST_AT (VstMidiSysexEvent, resvd2, 28, 40);
// 64-bit: 24 + 8 + 8 + 8 = 48 bytes. 32-bit: 20 + 4 + 4 + 4 = 32 bytes.
BRENNIK_VST_SIZE (VstMidiSysexEvent, 32, 48);
