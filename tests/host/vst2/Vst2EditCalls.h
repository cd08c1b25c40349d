#pragma once
// A host callback that records what an effect tells the host of its
// parameters, from whichever thread it calls: the automation and gestures a
// host would record as the user's own edits; and any call with an opcode the
// published interface does not have.
#include "vst2/Vst2Opcodes.h"

#include <atomic>

namespace vst2host
{
struct EditCalls
{
    std::atomic<int> automate { 0 }, beginEdit { 0 }, endEdit { 0 };
    std::atomic<int> lastIndex { -1 };
    std::atomic<float> lastValue { 0.0f };
    std::atomic<VstInt32> unpublishedOpcode { -1 }; // the last one, -1 for none

    void reset()
    {
        automate = beginEdit = endEdit = 0;
        lastIndex = -1;
        unpublishedOpcode = -1;
    }
};

inline EditCalls editCalls;

inline VstIntPtr recordingHostCallback (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float value)
{
    if (! isPublishedHostOpcode (opcode))
        editCalls.unpublishedOpcode = opcode;

    switch (opcode)
    {
        case audioMasterVersion: return kVstVersion;
        case audioMasterAutomate:
            editCalls.lastIndex = index;
            editCalls.lastValue = value;
            ++editCalls.automate;
            return 0;
        case audioMasterBeginEdit: ++editCalls.beginEdit; return 0;
        case audioMasterEndEdit: ++editCalls.endEdit; return 0;
        default: return 0;
    }
}
} // namespace vst2host
