#pragma once
// A host callback that records what an effect tells the host of its
// parameters, from whichever thread it calls: the automation and gestures a
// host would record as the user's own edits.
#include <pluginterfaces/fst/aeffectx.h>

#include <atomic>

namespace vst2host
{
struct EditCalls
{
    std::atomic<int> automate { 0 }, beginEdit { 0 }, endEdit { 0 };
    std::atomic<int> lastIndex { -1 };
    std::atomic<float> lastValue { 0.0f };

    void reset()
    {
        automate = beginEdit = endEdit = 0;
        lastIndex = -1;
    }
};

inline EditCalls editCalls;

inline VstIntPtr recordingHostCallback (AEffect*, int opcode, int index, VstIntPtr, void*, float value)
{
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
