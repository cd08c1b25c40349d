// Renders the comparison cases through the built VST3 module, as a host
// drives it: "render FILE" writes them, "check FILE" compares them bit for bit
// with another module's. "speed" measures the CPU time of long renders for
// tools/module-speed.sh. Built for Linux and Windows alike.
#include "RenderFile.h"
#include "vst3/Vst3Instance.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <time.h>
#endif

namespace
{
using namespace vst3host;

#if defined (_WIN32)
constexpr const char* moduleName = "Windows x64 VST3";
#else
constexpr const char* moduleName = "Linux x64 VST3";
#endif

/** An instance whose parameter changes go with the next block, as a host's
    automation does. */
class Plugin
{
public:
    explicit Plugin (IPluginFactory& factory) : instance (factory) {}

    bool complete() const { return instance.complete(); }

    bool start (double rate, int maxBlock) { return instance.start (2, rate, maxBlock); }

    void change (const render::Setting& s)
    {
        pending.set (identity::vst3ParameterId (identity::parameters[s.index].id), (double) s.value);
        anyPending = true;
    }

    void process (const float* const* inputs, float* const* outputs, int frames)
    {
        instance.process (inputs, outputs, frames, anyPending ? &pending : nullptr);
        pending.clear();
        anyPending = false;
    }

private:
    Instance instance;
    ParameterChanges pending;
    bool anyPending = false;
};

std::unique_ptr<Plugin> createPlugin()
{
    auto plugin = std::make_unique<Plugin> (*builtModule().factory());
    return plugin->complete() ? std::move (plugin) : nullptr;
}

//==============================================================================
/** CPU time of the calling thread in seconds: the render alone, not the
    module's other threads nor Wine's. */
double threadCpuSeconds()
{
#if defined (_WIN32)
    FILETIME created, exited, kernel, user;
    GetThreadTimes (GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto seconds = [] (FILETIME t)
    { return double ((std::uint64_t (t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1.0e-7; };
    return seconds (kernel) + seconds (user);
#else
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + double (t.tv_nsec) * 1.0e-9;
#endif
}

struct SpeedSetting
{
    const char* name;
    std::vector<render::Setting> settings;
};

const std::vector<SpeedSetting> speedSettings {
    { "defaults", {} },
    { "mode1_threshold_ratio",
      { { render::param::threshold, 0.5f }, { render::param::ratio, 0.7f } } },
    { "mode2_rms", { { render::param::mode, render::modeValue (2) } } },
    // At its default threshold and ratio mode 2 calls no maths function per frame; here it does.
    { "mode2_rms_compressing",
      { { render::param::mode, render::modeValue (2) }, { render::param::threshold, 0.5f },
        { render::param::ratio, 0.7f } } },
    { "mode3", { { render::param::mode, render::modeValue (3) } } },
    { "mode4_limiter_bands",
      { { render::param::mode, render::modeValue (4) }, { render::param::limiter, 1.0f },
        { render::param::sensLows, 0.3f }, { render::param::sensHighs, 0.7f } } },
};

constexpr double speedRate = 48000.0;
constexpr int speedBlock = 512;

/** Seconds of CPU and of wall time for one render of the given length. */
struct Timing
{
    double cpu, wall;
};

Timing timeRender (const SpeedSetting& setting, double audioSeconds, const std::vector<float> (&input)[2])
{
    auto plugin = createPlugin();
    if (plugin == nullptr || ! plugin->start (speedRate, speedBlock))
        return { -1.0, -1.0 };
    for (const auto& s : setting.settings)
        plugin->change (s);

    std::vector<float> out[2] { std::vector<float> (speedBlock), std::vector<float> (speedBlock) };
    float* outputs[] = { out[0].data(), out[1].data() };
    const auto frames = (long) (audioSeconds * speedRate);
    const auto loop = (long) input[0].size();

    const double cpuStart = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (long start = 0; start < frames; start += speedBlock)
    {
        const long at = start % loop;
        const float* inputs[] = { input[0].data() + at, input[1].data() + at };
        plugin->process (inputs, outputs, speedBlock);
    }
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    return { threadCpuSeconds() - cpuStart, wall };
}

/** Renders each speed setting repeats times, fresh instances each time, and
    prints the least CPU time (and the wall time of that run) per setting. */
int measureSpeed (double audioSeconds, int repeats)
{
    // Ten seconds of the comparison input, played in a loop; a whole number of blocks.
    std::vector<float> input[2];
    const long loop = 10L * (long) speedRate / speedBlock * speedBlock;
    for (int ch = 0; ch < 2; ++ch)
        for (long i = 0; i < loop; ++i)
            input[ch].push_back (render::inputSample (i, ch));

    for (const auto& setting : speedSettings)
    {
        Timing best { -1.0, -1.0 };
        for (int r = 0; r < repeats; ++r)
        {
            const auto t = timeRender (setting, audioSeconds, input);
            if (t.cpu < 0.0)
                return 1;
            if (best.cpu < 0.0 || t.cpu < best.cpu)
                best = t;
        }
        std::printf ("%s %.3f %.3f\n", setting.name, best.cpu, best.wall);
        std::fflush (stdout);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    const bool compares = (command == "render" || command == "check") && argc == 3;
    if (! compares && command != "speed")
    {
        std::fprintf (stderr, "usage: %s render FILE | check FILE | speed [SECONDS [REPEATS]]\n", argv[0]);
        return 2;
    }
    if (builtModule().factory() == nullptr)
    {
        std::fprintf (stderr, "%s: %s\n", moduleName, builtModule().error().c_str());
        return 1;
    }
    // Keeps JUCE's message thread alive between instances; it would
    // otherwise stop and start again for every one.
    Instance keepAlive (*builtModule().factory());

    if (compares)
        return render::run (moduleName, command, nativePath (argv[2]), createPlugin);

    const double seconds = argc > 2 ? std::atof (argv[2]) : 120.0;
    const int repeats = argc > 3 ? std::atoi (argv[3]) : 3;
    return seconds > 0.0 && repeats > 0 ? measureSpeed (seconds, repeats) : 2;
}
