// The VST3 side of the state exchange: saves states of the 64-bit VST3
// module for random parameter sets ("dump"), or restores states saved by
// another module into fresh instances and checks values and audio ("check").
#include "StateExchange.h"
#include "vst3/Vst3Instance.h"

#include <cstdlib>
#include <memory>

namespace
{
using namespace vst3host;

std::unique_ptr<Instance> newInstance()
{
    auto instance = std::make_unique<Instance> (*builtModule().factory());
    return instance->complete() ? std::move (instance) : nullptr;
}

bool start (Instance& instance)
{
    return instance.start (2, exchange::sampleRate, exchange::blockSize);
}

std::vector<std::vector<float>> render (Instance& instance)
{
    auto channels = exchange::testSignal();
    for (int start = 0; start < exchange::renderLength; start += exchange::blockSize)
    {
        float* pointers[] = { channels[0].data() + start, channels[1].data() + start };
        instance.process (pointers, exchange::blockSize);
    }
    return channels;
}

int dump (const exchange::Arguments& args)
{
    exchange::Dump file;
    file.seed = args.seed;
    for (int set = 0; set < args.count; ++set)
    {
        auto instance = newInstance();
        if (instance == nullptr || ! start (*instance)
            || instance->setParameters (exchange::parameterSet (args.seed, set)) != kResultTrue)
        {
            std::fprintf (stderr, "vst3: cannot set up an instance for set %d\n", set);
            return 1;
        }
        file.states.push_back (instance->saveState());
    }
    return file.write (args.file) ? 0 : 1;
}

int check (const exchange::Arguments& args)
{
    exchange::Dump file;
    if (! file.read (args.file))
    {
        std::fprintf (stderr, "vst3: cannot read %s\n", args.file.c_str());
        return 1;
    }

    exchange::Report report { "vst3 check", file.seed };
    for (int set = 0; set < int (file.states.size()); ++set)
    {
        const auto expected = exchange::parameterSet (file.seed, set);
        auto restored = newInstance();
        auto direct = newInstance();
        if (restored == nullptr || direct == nullptr)
            return 1;

        if (restored->restoreState (file.states[std::size_t (set)]) != kResultTrue)
            report.fail (set, "setState refused the state");
        for (int i = 0; i < exchange::numParameters; ++i)
        {
            const auto id = identity::vst3ParameterId (identity::parameters[i].id);
            report.checkValue (set, i, restored->parameter (id), expected[std::size_t (i)]);
        }

        if (! start (*restored) || ! start (*direct) || direct->setParameters (expected) != kResultTrue)
            return 1;
        report.checkSameAudio (set, render (*restored), render (*direct));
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
    if (builtModule().factory() == nullptr)
    {
        std::fprintf (stderr, "vst3: %s\n", builtModule().error().c_str());
        return 1;
    }
    // Keeps JUCE's message thread alive between instances; it would otherwise
    // stop and start again for every one.
    Instance keepAlive (*builtModule().factory());
    return args.command == "dump" ? dump (args) : check (args);
}
