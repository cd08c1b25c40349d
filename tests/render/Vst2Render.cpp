// Renders the comparison cases through the built 32-bit VST 2.4 module, as a
// host drives it: "render FILE" writes them, "check FILE" compares them bit
// for bit with another module's.
#include "RenderFile.h"
#include "vst2/Vst2Effect.h"

#include <memory>

namespace
{
/** An effect whose parameter changes go before the next block, as a VST 2.4
    host sends automation. */
class Plugin
{
public:
    explicit Plugin (void* module) : effect (module) {}

    bool valid() const { return effect.valid(); }

    bool start (double rate, int maxBlock) { return effect.start (rate, maxBlock); }

    void change (const render::Setting& s) { effect.setParameter (s.index, s.value); }

    void process (const float* const* inputs, float* const* outputs, int frames)
    {
        effect.process (inputs, outputs, frames);
    }

private:
    vst2host::Effect effect;
};
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc != 3 || (command != "render" && command != "check"))
    {
        std::fprintf (stderr, "usage: %s render|check FILE\n", argv[0]);
        return 2;
    }
    vst2host::Module module (BRENNIK_VST2_MODULE);
    if (module.get() == nullptr)
    {
        std::fprintf (stderr, "Linux i386 VST 2.4: %s\n", dlerror());
        return 1;
    }
    const auto create = [&module]
    {
        auto plugin = std::make_unique<Plugin> (module.get());
        return plugin->valid() ? std::move (plugin) : nullptr;
    };
    return render::run ("Linux i386 VST 2.4", command, argv[2], create);
}
