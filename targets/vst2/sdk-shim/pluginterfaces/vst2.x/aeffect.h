// The VST 2.4 binary interface as the plug-in speaks it: the effect record,
// its function types and the opcodes of both directions, declared from the
// published numbers and layouts. JUCE's wrapper includes this file (and
// aeffectx.h) inside its own namespace Vst2, so nothing here includes a
// header or names anything outside itself; the checks at the end hold the
// layout to the interface on 32-bit and 64-bit builds alike.
#pragma once

typedef int VstInt32;
typedef short VstInt16;
// The pointer-sized signed integer of the interface.
typedef decltype (static_cast<char*> (nullptr) - static_cast<char*> (nullptr)) VstIntPtr;

static_assert (sizeof (VstInt32) == 4 && sizeof (VstInt16) == 2 && sizeof (VstIntPtr) == sizeof (void*),
               "VST 2.4 integer sizes");

// The interface's functions use the C calling convention. JUCE defines
// __cdecl away for compilers other than Microsoft's, so name it directly.
#if defined(__i386__) && defined(__GNUC__)
 #define BRENNIK_VST_CALL __attribute__ ((__cdecl__))
#else
 #define BRENNIK_VST_CALL
#endif

// The interface version, in the form the effect reports it. A macro: JUCE
// names it outside the namespace that holds the rest.
#define kVstVersion 2400

#pragma pack(push, 8)

struct AEffect;

typedef VstIntPtr (BRENNIK_VST_CALL* audioMasterCallback) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                           VstIntPtr value, void* ptr, float opt);
typedef VstIntPtr (BRENNIK_VST_CALL* AEffectDispatcherProc) (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                             VstIntPtr value, void* ptr, float opt);
typedef void (BRENNIK_VST_CALL* AEffectProcessProc) (AEffect* effect, float** inputs, float** outputs,
                                                     VstInt32 sampleFrames);
typedef void (BRENNIK_VST_CALL* AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs,
                                                           VstInt32 sampleFrames);
typedef void (BRENNIK_VST_CALL* AEffectSetParameterProc) (AEffect* effect, VstInt32 index, float value);
typedef float (BRENNIK_VST_CALL* AEffectGetParameterProc) (AEffect* effect, VstInt32 index);

/** What the effect hands the host from its entry point. */
struct AEffect
{
    VstInt32 magic; // kEffectMagic
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // the accumulating call of old; unused
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags; // effFlags...
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay; // latency in samples
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

#pragma pack(pop)

enum : VstInt32
{
    kEffectMagic = 0x56737450 // 'VstP'
};

/** AEffect::flags. */
enum : VstInt32
{
    effFlagsHasEditor = 1,
    effFlagsCanReplacing = 16,
    effFlagsProgramChunks = 32,
    effFlagsIsSynth = 256,
    effFlagsNoSoundInStop = 512,
    effFlagsCanDoubleReplacing = 4096
};

/** What the host asks of the effect through its dispatcher. */
enum EffectOpcodes : VstInt32
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effGetCurrentMidiProgram = 63,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

/** What the effect tells or asks the host through its callback; JUCE names
    this type. */
enum AudioMasterOpcodesX : VstInt32
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49
};

// The effect record's layout: 144 bytes on 32-bit builds, 192 on 64-bit ones.
#define BRENNIK_VST_AT(type, field, at32, at64) \
    static_assert (__builtin_offsetof (type, field) == (sizeof (void*) == 4 ? (at32) : (at64)), \
                   #type "::" #field " is where the interface has it")
#define BRENNIK_VST_SIZE(type, size32, size64) \
    static_assert (sizeof (type) == (sizeof (void*) == 4 ? (size32) : (size64)), "sizeof " #type)

BRENNIK_VST_AT (AEffect, magic, 0, 0);
BRENNIK_VST_AT (AEffect, dispatcher, 4, 8);
BRENNIK_VST_AT (AEffect, process, 8, 16);
BRENNIK_VST_AT (AEffect, setParameter, 12, 24);
BRENNIK_VST_AT (AEffect, getParameter, 16, 32);
BRENNIK_VST_AT (AEffect, numPrograms, 20, 40);
BRENNIK_VST_AT (AEffect, numParams, 24, 44);
BRENNIK_VST_AT (AEffect, numInputs, 28, 48);
BRENNIK_VST_AT (AEffect, numOutputs, 32, 52);
BRENNIK_VST_AT (AEffect, flags, 36, 56);
BRENNIK_VST_AT (AEffect, resvd1, 40, 64);
BRENNIK_VST_AT (AEffect, resvd2, 44, 72);
BRENNIK_VST_AT (AEffect, initialDelay, 48, 80);
BRENNIK_VST_AT (AEffect, realQualities, 52, 84);
BRENNIK_VST_AT (AEffect, offQualities, 56, 88);
BRENNIK_VST_AT (AEffect, ioRatio, 60, 92);
BRENNIK_VST_AT (AEffect, object, 64, 96);
BRENNIK_VST_AT (AEffect, user, 68, 104);
BRENNIK_VST_AT (AEffect, uniqueID, 72, 112);
BRENNIK_VST_AT (AEffect, version, 76, 116);
BRENNIK_VST_AT (AEffect, processReplacing, 80, 120);
BRENNIK_VST_AT (AEffect, processDoubleReplacing, 84, 128);
BRENNIK_VST_AT (AEffect, future, 88, 136);
BRENNIK_VST_SIZE (AEffect, 144, 192);
