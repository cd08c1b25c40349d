// The VST3 side of the state exchange: saves states of the 64-bit VST3
// module for random parameter sets ("dump"), or restores states saved by
// another module into fresh instances and checks values and audio ("check").
#include "StateExchange.h"
#include "vst3/Vst3Instance.h"

#include <memory>

namespace
{
using namespace vst3host;

/** An instance of the built module as the exchange runs drive it: stereo,
    parameters by host index. */
class Plugin
{
public:
    explicit Plugin (IPluginFactory& factory) : instance (factory) {}

    bool complete() const { return instance.complete(); }

    bool start() { return instance.start (2, exchange::sampleRate, exchange::blockSize); }

    bool setParameters (const std::vector<double>& values) { return instance.setParameters (values) == kResultTrue; }

    double parameter (int index)
    {
        return instance.parameter (identity::vst3ParameterId (identity::parameters[index].id));
    }

    std::vector<std::uint8_t> saveState() { return instance.saveState(); }

    bool restoreState (const std::vector<std::uint8_t>& bytes) { return instance.restoreState (bytes) == kResultTrue; }

    void process (const float* const* inputs, float* const* outputs, int frames)
    {
        instance.process (inputs, outputs, frames);
    }

private:
    Instance instance;
};

/** Instances of the module at BRENNIK_VST3_MODULE. */
struct Vst3
{
    const char* name = "vst3";

    /** Keeps JUCE's message thread alive between instances; it would
        otherwise stop and start again for every one. */
    std::unique_ptr<Instance> keepAlive;

    bool load()
    {
        if (builtModule().factory() == nullptr)
        {
            std::fprintf (stderr, "vst3: %s\n", builtModule().error().c_str());
            return false;
        }
        keepAlive = std::make_unique<Instance> (*builtModule().factory());
        return true;
    }

    std::unique_ptr<Plugin> create() const
    {
        auto plugin = std::make_unique<Plugin> (*builtModule().factory());
        return plugin->complete() ? std::move (plugin) : nullptr;
    }
};
} // namespace

int main (int argc, char** argv)
{
    Vst3 format;
    return exchange::run (format, argc, argv);
}
