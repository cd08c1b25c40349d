// The VST 2.4 side of the state exchange, a small 32-bit host on the FST
// headers: saves chunks of the module for random parameter sets ("dump"),
// or restores states saved by another module into fresh effects and checks
// values and audio ("check").
#include "StateExchange.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <dlfcn.h>
#include <memory>

namespace
{
VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return kVstVersion;
        case audioMasterGetSampleRate: return VstIntPtr (exchange::sampleRate);
        case audioMasterGetBlockSize: return exchange::blockSize;
        default: return 0;
    }
}

/** One effect, opened through VSTPluginMain and closed when it goes. */
class Effect
{
public:
    explicit Effect (void* module)
    {
        using Entry = AEffect* (*) (audioMasterCallback);
        if (auto entry = reinterpret_cast<Entry> (dlsym (module, "VSTPluginMain")))
            effect = entry (hostCallback);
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

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    bool start()
    {
        dispatch (effSetSampleRate, 0, 0, nullptr, float (exchange::sampleRate));
        dispatch (effSetBlockSize, 0, exchange::blockSize);
        dispatch (effMainsChanged, 0, 1);
        running = true;
        return true;
    }

    bool setParameters (const std::vector<double>& values)
    {
        for (int i = 0; i < exchange::numParameters; ++i)
            effect->setParameter (effect, i, float (values[std::size_t (i)]));
        return true;
    }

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

/** Effects of the module at BRENNIK_VST2_MODULE, kept open while the runs need it. */
class Vst2
{
public:
    const char* name = "vst2";

    Vst2() = default;
    Vst2 (const Vst2&) = delete;
    Vst2& operator= (const Vst2&) = delete;

    ~Vst2()
    {
        if (module != nullptr)
            dlclose (module);
    }

    bool load()
    {
        module = dlopen (BRENNIK_VST2_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            std::fprintf (stderr, "vst2: %s\n", dlerror());
        return module != nullptr;
    }

    std::unique_ptr<Effect> create() const
    {
        auto effect = std::make_unique<Effect> (module);
        return effect->valid() ? std::move (effect) : nullptr;
    }

private:
    void* module = nullptr;
};
} // namespace

int main (int argc, char** argv)
{
    Vst2 format;
    return exchange::run (format, argc, argv);
}
