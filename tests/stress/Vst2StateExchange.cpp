// The VST 2.4 side of the state exchange, a small 32-bit host speaking the
// interface from its own table: saves chunks of the module for random parameter sets ("dump"),
// or restores states saved by another module into fresh effects and checks
// values and audio ("check").
#include "StateExchange.h"
#include "vst2/Vst2Effect.h"

#include <memory>

namespace
{
/** An effect as the exchange runs drive it: stereo at the exchange's rate,
    parameters by host index. */
class Plugin
{
public:
    explicit Plugin (void* module) : effect (module) {}

    bool valid() const { return effect.valid(); }

    bool start() { return effect.start (exchange::sampleRate, exchange::blockSize); }

    bool setParameters (const std::vector<double>& values)
    {
        for (int i = 0; i < exchange::numParameters; ++i)
            effect.setParameter (i, float (values[std::size_t (i)]));
        return true;
    }

    double parameter (int index) { return effect.parameter (index); }

    std::vector<std::uint8_t> saveState() { return effect.saveState(); }

    bool restoreState (const std::vector<std::uint8_t>& bytes) { return effect.restoreState (bytes); }

    void process (const float* const* inputs, float* const* outputs, int frames)
    {
        effect.process (inputs, outputs, frames);
    }

private:
    vst2host::Effect effect;
};

/** Effects of the module at BRENNIK_VST2_MODULE, kept open while the runs need it. */
class Vst2
{
public:
    const char* name = "vst2";

    bool load()
    {
        module = std::make_unique<vst2host::Module> (BRENNIK_VST2_MODULE);
        if (module->get() == nullptr)
            std::fprintf (stderr, "vst2: %s\n", dlerror());
        return module->get() != nullptr;
    }

    std::unique_ptr<Plugin> create() const
    {
        auto plugin = std::make_unique<Plugin> (module->get());
        return plugin->valid() ? std::move (plugin) : nullptr;
    }

private:
    std::unique_ptr<vst2host::Module> module;
};
} // namespace

int main (int argc, char** argv)
{
    Vst2 format;
    return exchange::run (format, argc, argv);
}
