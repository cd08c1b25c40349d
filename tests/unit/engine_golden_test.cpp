// Golden vectors: the processor's output, bit for bit, for short runs through
// processBlock in every kind of compressor setting. Any change of a constant,
// an operation order or a precision in the engine shows up here. Every build,
// Windows included, computes the same bits (the engine brings its own maths,
// engine/Maths.h), so all of them are held to the same files exactly.
//
// After a deliberate change of the engine's output, rewrite the data files
// (tests/golden/engine) in one command from the worktree's root:
//
//   tools/regenerate-golden.sh
//
// It runs this program once with BRENNIK_REGENERATE_GOLDEN=1, which makes
// every case write its file instead of comparing (the editor's reference
// pictures are rewritten in the same run), then checks the files in
// every configuration that is built (the 32-bit one under qemu-i386, the
// 64-bit Windows one under Wine). Review the diff before committing it.
#include <gtest/gtest.h>
#include "helpers/Golden.h"
#include "helpers/IntegerSignal.h"
#include "helpers/ProcessorHarness.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace testhelpers;

namespace
{
//==============================================================================
/** A parameter change between two blocks. Silent changes bypass the
    processor's listener, as a host writing the value directly does, so only
    the kernel's per-frame poll can notice them. */
struct Change
{
    const char* id;
    float value;
    bool silent = false;
};

/** A stretch of the run: the changes first, then samples at an input level. */
struct Segment
{
    std::vector<Change> changes;
    int samples;
    float level;
    bool bypassed = false;
    bool recorded = true;
};

struct GoldenCase
{
    const char* name;
    double hostRate;
    std::vector<Segment> segments;
    /** Starts from a fully open gain state instead of the start-up fade-in,
        so that short runs reach the attack: a brief silent listen passage
        (not recorded) raises the state to 1. */
    bool openFirst = true;
};

std::string hexBits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    char text[12];
    std::snprintf (text, sizeof (text), "%08x", (unsigned) bits);
    return text;
}

float fromHex (const std::string& text)
{
    const auto bits = (std::uint32_t) std::strtoul (text.c_str(), nullptr, 16);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

/** Appends a meter's peak and mean square of both channels. */
template <typename Meter>
void appendMeter (std::string& line, const Meter& meter)
{
    for (int ch = 0; ch < 2; ++ch)
        line += " " + hexBits (meter.peak[ch].load()) + " " + hexBits (meter.meanSquare[ch].load());
}

/** One line per meter snapshot: the output, compressor and limiter meters. */
std::string meterLine (const InspectableProcessor& p)
{
    std::string line = "m";
    appendMeter (line, *p.outputMeter);
    appendMeter (line, *p.compressorReductionMeter);
    appendMeter (line, *p.limiterReductionMeter);
    return line;
}

/** Runs a case through a fresh processor; returns one "y left right" line per
    recorded output sample and one meter line after each recorded block. */
std::vector<std::string> run (const GoldenCase& c)
{
    ProcessorHarness h (c.hostRate);
    auto& p = h.processor;
    std::vector<std::string> lines;
    long index = 0;
    size_t nextBlock = 0;

    if (c.openFirst)
    {
        h.set ("listen", 1.0f);
        h.processSilence (32);
        h.set ("listen", 0.0f);
    }

    for (const auto& segment : c.segments)
    {
        for (const auto& change : segment.changes)
        {
            if (change.silent)
                h.parameter (change.id).setValue (change.value);
            else
                h.set (change.id, change.value);
        }

        juce::AudioBuffer<float> buffer (2, segment.samples);

        for (int i = 0; i < segment.samples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, integerSignalSample (index + i, ch, segment.level));

        index += segment.samples;

        for (int start = 0; start < segment.samples;)
        {
            const int length = std::min (unevenBlocks[nextBlock++ % unevenBlocks.size()], segment.samples - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, length);

            if (segment.bypassed)
                p.processBlockBypassed (block, h.midi);
            else
                p.processBlock (block, h.midi);

            if (segment.recorded)
            {
                for (int i = 0; i < length; ++i)
                    lines.push_back ("y " + hexBits (block.getSample (0, i)) + " " + hexBits (block.getSample (1, i)));

                lines.push_back (meterLine (p));
            }

            start += length;
        }
    }

    return lines;
}

//==============================================================================
// Odd parameter values on purpose: each single- or double-precision step of
// the coefficient update then changes some bit of some case.
const std::vector<GoldenCase> goldenCases {
    { "mode1_start_up_fade_in", 48000.0, { { {}, 400, 1.3f } }, false },
    { "mode1_defaults", 48000.0, { { {}, 300, 1.3f }, { {}, 200, 0.4f } } },
    { "mode1_compressing", 48000.0,
      { { { { "thresh", 0.37f }, { "ratio", 0.63f }, { "attack", 0.21f }, { "release", 0.13f }, { "output", 0.57f } },
          300, 0.9f },
        { {}, 300, 0.02f } } },
    { "mode0_soft", 48000.0,
      { { { { "cmp_mode", modeValue (0) }, { "thresh", 0.43f }, { "ratio", 0.77f }, { "attack", 0.61f },
            { "release", 0.35f }, { "output", 0.44f } },
          300, 1.1f },
        { {}, 250, 0.05f } } },
    { "mode0_ratio0", 44100.0,
      { { { { "cmp_mode", modeValue (0) }, { "thresh", 0.31f }, { "ratio", 0.0f }, { "output", 0.53f } }, 400, 0.8f } } },
    { "mode1_ratio0", 96000.0,
      { { { { "thresh", 0.27f }, { "ratio", 0.0f }, { "attack", 0.09f } }, 400, 0.7f } } },
    { "mode2_rms", 48000.0,
      { { { { "cmp_mode", modeValue (2) }, { "thresh", 0.29f }, { "ratio", 0.55f }, { "attack", 0.17f },
            { "release", 0.71f }, { "output", 0.62f } },
          1600, 0.8f, false, false },
        { {}, 300, 0.8f },
        { {}, 200, 0.1f } } },
    { "mode2_unlinked_extreme", 44100.0,
      { { { { "cmp_mode", modeValue (2) }, { "thresh", 0.33f }, { "ratio", 0.86f }, { "attack", 0.47f },
            { "release", 0.09f }, { "link", 0.0f }, { "extreme", 1.0f } },
          1600, 0.6f, false, false },
        { {}, 400, 0.6f } } },
    { "mode3_sine_magnitude", 48000.0,
      { { { { "cmp_mode", modeValue (3) }, { "attack", 0.33f }, { "release", 0.52f }, { "output", 0.47f } }, 300, 1.4f },
        { {}, 200, 0.1f } } },
    { "mode3_extreme_fast_attack", 44100.0,
      { { { { "cmp_mode", modeValue (3) }, { "extreme", 1.0f }, { "attack", 0.0f }, { "release", 0.23f } }, 300, 0.9f },
        { {}, 150, 0.05f } } },
    { "mode4_sine_power", 48000.0,
      { { { { "cmp_mode", modeValue (4) }, { "attack", 0.41f }, { "release", 0.27f }, { "output", 0.51f } }, 300, 1.6f },
        { {}, 200, 0.2f } } },
    // A boosted sidechain at full-scale level: detector exponents well beyond 30.
    { "mode4_boosted_sidechain", 48000.0,
      { { { { "cmp_mode", modeValue (4) }, { "extreme", 1.0f }, { "senslow", 0.0f }, { "sensmid", 0.0f },
            { "attack", 0.3f }, { "release", 0.4f } },
          300, 1.0f },
        { {}, 200, 0.05f } } },
    { "mode7_no_compression", 48000.0, { { { { "cmp_mode", modeValue (7) }, { "output", 0.61f } }, 300, 0.9f } } },
    { "bands_boost_and_cut", 48000.0,
      { { { { "thresh", 0.41f }, { "ratio", 0.38f }, { "sensbass", 0.27f }, { "senslow", 0.21f },
            { "sensmid", 0.83f }, { "senshigh", 0.36f } },
          400, 0.7f } } },
    // Values where the threshold or a band gain computed wholly in double
    // precision rounds to other bits.
    { "low_threshold_strong_boost", 48000.0,
      { { { { "thresh", 0.140910015f }, { "ratio", 0.3f }, { "senslow", 0.00697002793f }, { "senshigh", 0.00855f },
            { "attack", 0.55f }, { "release", 0.44f } },
          300, 0.8f },
        { {}, 200, 0.1f } } },
    { "bands_extreme_soft", 96000.0,
      { { { { "cmp_mode", modeValue (0) }, { "extreme", 1.0f }, { "thresh", 0.52f }, { "sensbass", 0.83f },
            { "senslow", 0.74f }, { "sensmid", 0.12f }, { "senshigh", 0.93f }, { "attack", 0.14f } },
          400, 0.8f } } },
    { "listen_bands", 48000.0,
      { { { { "listen", 1.0f }, { "sensbass", 0.19f }, { "senslow", 0.31f }, { "sensmid", 0.66f },
            { "senshigh", 0.22f }, { "output", 0.58f } },
          300, 0.8f } },
      false },
    { "listen_briefly_then_hard", 48000.0,
      { { { { "listen", 1.0f }, { "thresh", 0.36f } }, 12, 0.5f },
        { { { "listen", 0.0f } }, 300, 0.5f } },
      false },
    { "link_off", 48000.0,
      { { { { "link", 0.0f }, { "thresh", 0.39f }, { "ratio", 0.71f }, { "release", 0.18f } }, 400, 0.9f } } },
    { "limiter", 48000.0,
      { { { { "limiter", 1.0f }, { "thresh", 0.67f }, { "output", 0.83f } }, 400, 0.9f } } },
    { "extreme_hard", 44100.0,
      { { { { "extreme", 1.0f }, { "thresh", 0.34f }, { "attack", 0.07f }, { "release", 0.11f }, { "ratio", 0.92f } },
          300, 1.0f },
        { {}, 200, 0.03f } } },
    { "switch_3_to_1", 48000.0,
      { { { { "cmp_mode", modeValue (3) } }, 250, 1.5f },
        { { { "cmp_mode", modeValue (1) } }, 250, 0.004f } } },
    { "switch_4_to_0", 48000.0,
      { { { { "cmp_mode", modeValue (4) }, { "release", 0.31f } }, 250, 1.8f },
        { { { "cmp_mode", modeValue (0) } }, 250, 0.004f } } },
    { "switch_1_to_2_to_0", 48000.0,
      { { { { "thresh", 0.45f }, { "ratio", 0.49f } }, 200, 0.9f },
        { { { "cmp_mode", modeValue (2) } }, 200, 0.9f },
        { { { "cmp_mode", modeValue (0) } }, 200, 0.9f } } },
    { "bypass_period", 48000.0,
      { { { { "thresh", 0.42f }, { "ratio", 0.58f } }, 200, 0.9f },
        { {}, 200, 28.0f, true },
        { {}, 200, 0.9f } } },
    { "silent_automation", 48000.0,
      { { { { "thresh", 0.44f } }, 150, 0.9f },
        { { { "thresh", 0.21f, true } }, 150, 0.9f },
        { { { "output", 0.71f, true } }, 150, 0.9f },
        { { { "attack", 0.12f, true }, { "release", 0.09f, true }, { "sensbass", 0.77f, true } }, 150, 0.9f } } },
};

//==============================================================================
std::string goldenPath (const GoldenCase& c)
{
    return goldenFile ("engine", std::string (c.name) + ".txt");
}

std::vector<std::string> readLines (const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file (path);

    for (std::string line; std::getline (file, line);)
        lines.push_back (line);

    return lines;
}

/** Readable values of a line's hex fields, for the failure message. */
std::string decoded (const std::string& line)
{
    std::istringstream fields (line);
    std::string field, result;
    fields >> field;

    while (fields >> field)
    {
        char text[24];
        std::snprintf (text, sizeof (text), " %.9g", (double) fromHex (field));
        result += text;
    }

    return result;
}

class EngineGolden : public ::testing::TestWithParam<GoldenCase> {};

/** Names the case in test listings instead of dumping its bytes. */
void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }
} // namespace

TEST_P (EngineGolden, OutputMatchesTheRecordedBits)
{
    const auto& c = GetParam();
    const auto actual = run (c);
    const auto path = goldenPath (c);

    if (regeneratingGolden())
    {
        std::ofstream file (path, std::ios::trunc);

        for (const auto& line : actual)
            file << line << '\n';

        ASSERT_TRUE (file.good()) << "cannot write " << path;
        return;
    }

    const auto expected = readLines (path);
    ASSERT_FALSE (expected.empty()) << "no golden data in " << path << "; run tools/regenerate-golden.sh";
    ASSERT_EQ (actual.size(), expected.size()) << path;

    size_t differing = 0, first = 0;

    for (size_t i = 0; i < actual.size(); ++i)
        if (expected[i] != actual[i] && differing++ == 0)
            first = i;

    EXPECT_EQ (differing, 0u) << differing << " of " << actual.size() << " lines differ in " << path
                              << "; first at line " << first + 1 << ":\n  expected " << expected[first]
                              << decoded (expected[first]) << "\n  actual   " << actual[first]
                              << decoded (actual[first]);
}

INSTANTIATE_TEST_SUITE_P (Cases, EngineGolden, ::testing::ValuesIn (goldenCases),
                          [] (const ::testing::TestParamInfo<GoldenCase>& param) { return std::string (param.param.name); });
