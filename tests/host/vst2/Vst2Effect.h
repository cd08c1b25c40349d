#pragma once
// One effect of the built 32-bit VST 2.4 module as a small host drives it:
// opened through VSTPluginMain, started at a rate and block size, parameters
// by index, the chunk as its saved state, blocks through processReplacing.
// Written against the host's own interface table; the state exchange and the
// render comparison share it.
#include "vst2/Vst2Opcodes.h"

#include <cstdint>
#include <dlfcn.h>
#include <vector>

namespace vst2host
{
/** The rate and block size the host reports, those of the effect started last. */
struct HostSetup
{
    double sampleRate = 48000.0;
    int blockSize = 256;
};

inline HostSetup hostSetup;

inline VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return kVstVersion;
        case audioMasterGetSampleRate: return VstIntPtr (hostSetup.sampleRate);
        case audioMasterGetBlockSize: return hostSetup.blockSize;
        default: return 0;
    }
}

/** One effect, opened through VSTPluginMain and closed when it goes. */
class Effect
{
public:
    explicit Effect (void* module, audioMasterCallback callback = hostCallback)
    {
        using Entry = AEffect* (*) (audioMasterCallback);
        if (auto entry = reinterpret_cast<Entry> (dlsym (module, "VSTPluginMain")))
            effect = entry (callback);
    }

    ~Effect()
    {
        if (effect == nullptr)
            return;
        if (running)
            dispatch (effMainsChanged, 0, 0);
        dispatch (effClose);
    }

    Effect (const Effect&) = delete;
    Effect& operator= (const Effect&) = delete;

    bool valid() const { return effect != nullptr; }

    AEffect& get() { return *effect; }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    /** Rate, then the largest block the host will send, then resume. */
    bool start (double sampleRate, int maxBlock)
    {
        hostSetup = { sampleRate, maxBlock };
        dispatch (effSetSampleRate, 0, 0, nullptr, float (sampleRate));
        dispatch (effSetBlockSize, 0, maxBlock);
        dispatch (effMainsChanged, 0, 1);
        running = true;
        return true;
    }

    void setParameter (int index, float value) { effect->setParameter (effect, index, value); }

    double parameter (int index) { return effect->getParameter (effect, index); }

    std::vector<std::uint8_t> saveState()
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, 0, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        auto* bytes = static_cast<const std::uint8_t*> (data);
        return { bytes, bytes + size };
    }

    /** effSetChunk answers nothing useful; a refused chunk shows in the values. */
    bool restoreState (std::vector<std::uint8_t> bytes)
    {
        dispatch (effSetChunk, 0, VstIntPtr (bytes.size()), bytes.data());
        return true;
    }

    void process (const float* const* inputs, float* const* outputs, int frames)
    {
        float* in[] = { const_cast<float*> (inputs[0]), const_cast<float*> (inputs[1]) };
        float* out[] = { outputs[0], outputs[1] };
        effect->processReplacing (effect, in, out, frames);
    }

private:
    AEffect* effect = nullptr;
    bool running = false;
};

/** The module at a path, opened with dlopen and kept open while this lives. */
class Module
{
public:
    explicit Module (const char* path) : handle (dlopen (path, RTLD_NOW | RTLD_LOCAL)) {}

    ~Module()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    void* get() const { return handle; }

private:
    void* handle;
};
} // namespace vst2host
