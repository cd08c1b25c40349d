// The VST 2.4 side of the state exchange, a small 32-bit host on the FST
// headers: saves chunks of the module for random parameter sets ("dump"),
// or restores states saved by another module into fresh effects and checks
// values and audio ("check").
#include "StateExchange.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <cstdlib>
#include <dlfcn.h>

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

    void start()
    {
        dispatch (effSetSampleRate, 0, 0, nullptr, float (exchange::sampleRate));
        dispatch (effSetBlockSize, 0, exchange::blockSize);
        dispatch (effMainsChanged, 0, 1);
        running = true;
    }

    void setParameters (const std::vector<double>& values)
    {
        for (int i = 0; i < exchange::numParameters; ++i)
            effect->setParameter (effect, i, float (values[std::size_t (i)]));
    }

    double parameter (int index) { return effect->getParameter (effect, index); }

    std::vector<std::uint8_t> chunk()
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, 0, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        auto* bytes = static_cast<const std::uint8_t*> (data);
        return { bytes, bytes + size };
    }

    void setChunk (std::vector<std::uint8_t> bytes)
    {
        dispatch (effSetChunk, 0, VstIntPtr (bytes.size()), bytes.data());
    }

    std::vector<std::vector<float>> render()
    {
        const auto input = exchange::testSignal();
        std::vector<std::vector<float>> output (2, std::vector<float> (input[0].size()));
        for (int start = 0; start < exchange::renderLength; start += exchange::blockSize)
        {
            float* in[] = { const_cast<float*> (input[0].data()) + start, const_cast<float*> (input[1].data()) + start };
            float* out[] = { output[0].data() + start, output[1].data() + start };
            effect->processReplacing (effect, in, out, exchange::blockSize);
        }
        return output;
    }

private:
    AEffect* effect = nullptr;
    bool running = false;
};

int dump (void* module, const exchange::Arguments& args)
{
    exchange::Dump file;
    file.seed = args.seed;
    for (int set = 0; set < args.count; ++set)
    {
        Effect effect (module);
        if (! effect.valid())
            return 1;
        effect.start();
        effect.setParameters (exchange::parameterSet (args.seed, set));
        file.states.push_back (effect.chunk());
    }
    return file.write (args.file) ? 0 : 1;
}

int check (void* module, const exchange::Arguments& args)
{
    exchange::Dump file;
    if (! file.read (args.file))
    {
        std::fprintf (stderr, "vst2: cannot read %s\n", args.file.c_str());
        return 1;
    }

    exchange::Report report { "vst2 check", file.seed };
    for (int set = 0; set < int (file.states.size()); ++set)
    {
        const auto expected = exchange::parameterSet (file.seed, set);
        Effect restored (module), direct (module);
        if (! restored.valid() || ! direct.valid())
            return 1;

        restored.setChunk (file.states[std::size_t (set)]);
        for (int i = 0; i < exchange::numParameters; ++i)
            report.checkValue (set, i, restored.parameter (i), expected[std::size_t (i)]);

        restored.start();
        direct.start();
        direct.setParameters (expected);
        report.checkSameAudio (set, restored.render(), direct.render());
    }
    return report.finish (int (file.states.size()));
}
} // namespace

int main (int argc, char** argv)
{
    exchange::Arguments args;
    if (! args.parse (argc, argv))
    {
        std::fprintf (stderr, "usage: %s dump|check FILE [COUNT SEED]\n", argv[0]);
        return 2;
    }

    void* module = dlopen (BRENNIK_VST2_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::fprintf (stderr, "vst2: %s\n", dlerror());
        return 1;
    }
    const int result = args.command == "dump" ? dump (module, args) : check (module, args);
    dlclose (module);
    return result;
}
