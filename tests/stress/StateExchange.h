#pragma once
// What the two state-exchange tools share: the random parameter sets (the
// same on 32 and 64 bits), the file that carries saved states from one
// module to the other, the test signal, the checks and the dump and check
// runs themselves. Each tool adds only how its format opens, drives and
// saves an instance. No JUCE, no SDK.
#include "../helpers/SplitMix64.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace exchange
{
constexpr int numParameters = 14;
constexpr int firstSwitch = 10; // link, limiter, listen, extreme
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int renderLength = 8 * blockSize;

using Random = testhelpers::SplitMix64;

/** Normalised values of one parameter set, in host index order, as doubles
    with four decimals (what a saved state can carry); switches are 0 or 1,
    the mode falls anywhere, between its steps included. */
inline std::vector<double> parameterSet (std::uint64_t seed, int index)
{
    Random random { seed * 1000003ull + std::uint64_t (index) };
    std::vector<double> values;
    for (int i = 0; i < numParameters; ++i)
    {
        if (i >= firstSwitch)
            values.push_back (double (random.next() % 2));
        else
            values.push_back (double (random.next() % 10001) / 10000.0);
    }
    return values;
}

/** The signal both instances of a check render: a sine with bursts of noise. */
inline std::vector<std::vector<float>> testSignal()
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (renderLength));
    Random random { 0xA0D10 };
    for (int i = 0; i < renderLength; ++i)
    {
        const double sine = 0.4 * std::sin (2.0 * M_PI * 330.0 * i / sampleRate);
        const double burst = (i / 512) % 2 == 0 ? 0.6 : 0.02;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double noise = double (random.next() % 2000001) / 1000000.0 - 1.0;
            channels[std::size_t (ch)][std::size_t (i)] = float ((ch == 0 ? sine : -0.5 * sine) + burst * noise);
        }
    }
    return channels;
}

/** A dump file: a header line "seed <seed> count <n>", then one line per set
    with its index and the saved state in hex. */
struct Dump
{
    std::uint64_t seed = 0;
    std::vector<std::vector<std::uint8_t>> states;

    bool write (const std::string& path) const
    {
        std::ofstream out (path);
        out << "seed " << seed << " count " << states.size() << "\n";
        for (std::size_t i = 0; i < states.size(); ++i)
        {
            out << i << " ";
            for (auto byte : states[i])
            {
                char hex[3];
                std::snprintf (hex, sizeof (hex), "%02x", byte);
                out << hex;
            }
            out << "\n";
        }
        return bool (out);
    }

    bool read (const std::string& path)
    {
        std::ifstream in (path);
        std::string word, countWord;
        std::size_t count = 0;
        if (! (in >> word >> seed >> countWord >> count) || word != "seed" || countWord != "count")
            return false;
        states.assign (count, {});
        for (std::size_t i = 0; i < count; ++i)
        {
            std::size_t index = 0;
            std::string hex;
            if (! (in >> index >> hex) || index != i || hex.size() % 2 != 0)
                return false;
            for (std::size_t at = 0; at < hex.size(); at += 2)
                states[i].push_back (std::uint8_t (std::stoul (hex.substr (at, 2), nullptr, 16)));
        }
        return true;
    }
};

/** Counts and reports failures of one check run. */
struct Report
{
    std::string module;
    std::uint64_t seed = 0;
    int failures = 0;

    void fail (int set, const std::string& what)
    {
        ++failures;
        std::fprintf (stderr, "%s: set %d (seed %llu): %s\n", module.c_str(), set, (unsigned long long) seed,
                      what.c_str());
    }

    /** A restored value must give back the saved one to four decimals. */
    void checkValue (int set, int parameter, double restored, double expected)
    {
        if (! (std::fabs (restored - expected) <= 0.00005))
        {
            std::ostringstream text;
            text << "parameter " << parameter << " restored as " << restored << ", saved as " << expected;
            fail (set, text.str());
        }
    }

    void checkSameAudio (int set, const std::vector<std::vector<float>>& restored,
                         const std::vector<std::vector<float>>& direct)
    {
        for (std::size_t ch = 0; ch < restored.size(); ++ch)
            for (std::size_t i = 0; i < restored[ch].size(); ++i)
                if (std::memcmp (&restored[ch][i], &direct[ch][i], sizeof (float)) != 0)
                {
                    std::ostringstream text;
                    text << "restored instance renders " << restored[ch][i] << " at sample " << i << " of channel " << ch
                         << ", directly set instance " << direct[ch][i];
                    fail (set, text.str());
                    return;
                }
    }

    int finish (int sets) const
    {
        std::printf ("%s: %d parameter sets, %d failures (seed %llu)\n", module.c_str(), sets, failures,
                     (unsigned long long) seed);
        return failures == 0 ? 0 : 1;
    }
};

/** Command line: "dump FILE [COUNT SEED]" or "check FILE". */
struct Arguments
{
    std::string command, file;
    int count = 32;
    std::uint64_t seed = 20240607;

    bool parse (int argc, char** argv)
    {
        if (argc < 3)
            return false;
        command = argv[1];
        file = argv[2];
        if (argc > 3)
            count = std::atoi (argv[3]);
        if (argc > 4)
            seed = std::strtoull (argv[4], nullptr, 10);
        return (command == "dump" || command == "check") && count > 0;
    }
};

/** Runs the test signal through a started instance block by block. */
template <typename Plugin>
std::vector<std::vector<float>> render (Plugin& plugin)
{
    const auto input = testSignal();
    std::vector<std::vector<float>> output (2, std::vector<float> (input[0].size()));
    for (int start = 0; start < renderLength; start += blockSize)
    {
        const float* in[] = { input[0].data() + start, input[1].data() + start };
        float* out[] = { output[0].data() + start, output[1].data() + start };
        plugin.process (in, out, blockSize);
    }
    return output;
}

/* The runs below take a format: a name ("vst2", "vst3"), load(), which opens
   the module or says on stderr why it cannot, and create(), which gives a
   fresh instance (pointer-like, null when the module cannot make one). An
   instance offers:
     bool start()                       stereo at sampleRate, blocks up to blockSize
     bool setParameters (values)        normalised, host index order
     std::vector<std::uint8_t> saveState()
     bool restoreState (bytes)          false when the instance refuses them
     double parameter (int index)       normalised, host index order
     void process (const float* const* in, float* const* out, int frames) */

/** "dump": saves the state of a fresh instance for each of the parameter
    sets of the arguments' seed into the arguments' file. */
template <typename Format>
int dump (Format& format, const Arguments& args)
{
    Dump file;
    file.seed = args.seed;
    for (int set = 0; set < args.count; ++set)
    {
        auto instance = format.create();
        if (instance == nullptr || ! instance->start() || ! instance->setParameters (parameterSet (args.seed, set)))
        {
            std::fprintf (stderr, "%s: cannot set up an instance for set %d\n", format.name, set);
            return 1;
        }
        file.states.push_back (instance->saveState());
    }
    return file.write (args.file) ? 0 : 1;
}

/** "check": restores each saved state of the arguments' file into a fresh
    instance, which must report the set's values to four decimals and render
    bit for bit what an instance given the values directly renders. */
template <typename Format>
int check (Format& format, const Arguments& args)
{
    Dump file;
    if (! file.read (args.file))
    {
        std::fprintf (stderr, "%s: cannot read %s\n", format.name, args.file.c_str());
        return 1;
    }

    Report report { std::string (format.name) + " check", file.seed };
    for (int set = 0; set < int (file.states.size()); ++set)
    {
        const auto expected = parameterSet (file.seed, set);
        auto restored = format.create();
        auto direct = format.create();
        if (restored == nullptr || direct == nullptr)
            return 1;

        if (! restored->restoreState (file.states[std::size_t (set)]))
            report.fail (set, "setState refused the state");
        for (int i = 0; i < numParameters; ++i)
            report.checkValue (set, i, restored->parameter (i), expected[std::size_t (i)]);

        if (! restored->start() || ! direct->start() || ! direct->setParameters (expected))
            return 1;
        const auto restoredAudio = render (*restored);
        report.checkSameAudio (set, restoredAudio, render (*direct));
    }
    return report.finish (int (file.states.size()));
}

/** A tool's main: reads the command line, loads the module and runs the
    command; returns the process's exit code. */
template <typename Format>
int run (Format& format, int argc, char** argv)
{
    Arguments args;
    if (! args.parse (argc, argv))
    {
        std::fprintf (stderr, "usage: %s dump|check FILE [COUNT SEED]\n", argv[0]);
        return 2;
    }
    if (! format.load())
        return 1;
    return args.command == "dump" ? dump (format, args) : check (format, args);
}
} // namespace exchange
