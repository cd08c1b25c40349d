#pragma once
// The renders every module must give identically: a table of settings that
// together move every band both ways, every compressor mode, the limiter,
// listen, extreme and link off, each at three host rates, in uneven blocks,
// with one parameter change halfway. The input comes from integer arithmetic
// and single IEEE operations only, so every build feeds the same bits. Each
// host program adds only how its format opens and drives an instance. No
// JUCE, no SDK.
#include "helpers/IntegerSignal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace render
{
/** A normalised parameter value by host index (0 "cmp_mode" .. 13 "extreme").
    Floats, so that a VST3 host's double and a VST 2.4 host's float carry the
    same value to the plug-in. */
struct Setting
{
    int index;
    float value;
};

namespace param
{
    enum Index { mode, threshold, ratio, attack, release, sensBass, sensLows, sensMids, sensHighs, output, link,
                 limiter, listen, extreme };
}

constexpr float modeValue (int mode) { return (float) mode / 9.0f; }

struct Case
{
    const char* name;
    std::vector<Setting> settings; // with the first block
    std::vector<Setting> halfway;  // with the first block that starts past the middle
};

// Odd values on purpose, so that no coefficient lands on a round number;
// the threshold of "defaults" rounds to other bits when computed in double.
inline const std::vector<Case> cases {
    { "defaults", {}, { { param::threshold, 0.14091f } } },
    { "mode0_soft",
      { { param::mode, modeValue (0) }, { param::threshold, 0.45f }, { param::ratio, 0.77f }, { param::attack, 0.61f },
        { param::release, 0.35f }, { param::output, 0.44f } },
      { { param::ratio, 0.5f } } },
    { "mode1_hard",
      { { param::threshold, 0.37f }, { param::ratio, 0.63f }, { param::attack, 0.21f }, { param::release, 0.13f },
        { param::output, 0.57f } },
      { { param::attack, 0.7f } } },
    { "mode2_rms",
      { { param::mode, modeValue (2) }, { param::threshold, 0.43f }, { param::ratio, 0.55f },
        { param::attack, 0.3f }, { param::release, 0.6f } },
      { { param::release, 0.2f } } },
    { "mode3",
      { { param::mode, modeValue (3) }, { param::attack, 0.3f }, { param::release, 0.4f }, { param::output, 0.4f } },
      { { param::attack, 0.1f } } },
    { "mode4", { { param::mode, modeValue (4) }, { param::attack, 0.45f }, { param::output, 0.45f } },
      { { param::release, 0.8f } } },
    { "mode5_then_6", { { param::mode, modeValue (5) }, { param::threshold, 0.3f } },
      { { param::mode, modeValue (6) } } },
    { "mode7_then_8", { { param::mode, modeValue (7) } }, { { param::mode, modeValue (8) } } },
    { "mode9_then_1", { { param::mode, modeValue (9) }, { param::threshold, 0.35f }, { param::ratio, 0.6f } },
      { { param::mode, modeValue (1) } } },
    { "bands_boost",
      { { param::threshold, 0.4f }, { param::ratio, 0.7f }, { param::sensBass, 0.15f }, { param::sensLows, 0.1f },
        { param::sensMids, 0.25f }, { param::sensHighs, 0.05f } },
      { { param::sensLows, 0.3f } } },
    { "bands_cut",
      { { param::threshold, 0.3f }, { param::ratio, 0.8f }, { param::sensBass, 0.9f },
        { param::sensLows, 0.85f }, { param::sensMids, 0.75f }, { param::sensHighs, 0.95f } },
      { { param::sensMids, 0.6f } } },
    { "limiter",
      { { param::threshold, 0.5f }, { param::ratio, 0.7f }, { param::output, 0.75f }, { param::limiter, 1.0f } },
      { { param::output, 0.9f } } },
    { "listen_then_hard",
      { { param::listen, 1.0f }, { param::threshold, 0.4f }, { param::sensBass, 0.3f }, { param::sensLows, 0.2f }, { param::sensMids, 0.8f },
        { param::sensHighs, 0.3f } },
      { { param::listen, 0.0f } } },
    { "extreme",
      { { param::extreme, 1.0f }, { param::threshold, 0.4f }, { param::attack, 0.1f }, { param::release, 0.2f },
        { param::sensLows, 0.3f }, { param::sensHighs, 0.8f } },
      { { param::attack, 0.9f } } },
    { "link_off", { { param::link, 0.0f }, { param::threshold, 0.4f }, { param::ratio, 0.6f } },
      { { param::mode, modeValue (2) } } },
};

inline const std::vector<double> hostRates { 44100.0, 48000.0, 96000.0 };

/** Block sizes in turn; none divides the others, the largest is maxBlock. */
inline const std::vector<int> blockSizes { 37, 512, 5, 301, 1, 128, 64 };
constexpr int maxBlock = 512;

constexpr int framesPerRender = 12000;

/** Input levels in turn, each for levelPeriod frames: loud enough to
    compress, then quiet enough to release. */
inline const std::vector<float> levels { 1.2f, 0.3f, 0.9f, 0.05f };
constexpr int levelPeriod = 1500;

/** The input: the integer test signal at the level of the frame's stretch. */
inline float inputSample (long frame, int channel)
{
    const auto level = levels[(std::size_t) (frame / levelPeriod) % levels.size()];
    return testhelpers::integerSignalSample (frame, channel, level);
}

/** One case at one rate: its name, then the stereo output interleaved. */
struct Render
{
    std::string name;
    std::vector<float> samples;
};

inline std::string renderName (const Case& c, double rate)
{
    return std::string (c.name) + "@" + std::to_string ((long) rate);
}

/* The renders take an instance made for the case by a format. An instance offers:
     bool start (double rate, int maxBlock)   stereo, the largest block announced
     void change (const Setting&)             goes with the next block
     void process (const float* const* in, float* const* out, int frames) */

/** Runs a case through a fresh, started instance. */
template <typename Instance>
Render renderCase (Instance& instance, const Case& c, double rate)
{
    Render result { renderName (c, rate), std::vector<float> (2 * framesPerRender) };
    std::vector<float> in[2], out[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        in[ch].resize (maxBlock);
        out[ch].resize (maxBlock);
    }

    for (const auto& s : c.settings)
        instance.change (s);

    bool halfwayDone = false;
    for (int start = 0, block = 0; start < framesPerRender; ++block)
    {
        if (! halfwayDone && start >= framesPerRender / 2)
        {
            for (const auto& s : c.halfway)
                instance.change (s);
            halfwayDone = true;
        }

        const int frames = std::min (blockSizes[(std::size_t) block % blockSizes.size()], framesPerRender - start);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < frames; ++i)
                in[ch][(std::size_t) i] = inputSample (start + i, ch);

        const float* inputs[] = { in[0].data(), in[1].data() };
        float* outputs[] = { out[0].data(), out[1].data() };
        instance.process (inputs, outputs, frames);

        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                result.samples[2 * (std::size_t) (start + i) + (std::size_t) ch] = out[ch][(std::size_t) i];
        start += frames;
    }
    return result;
}

/** Every case at every rate; create() gives a fresh instance (pointer-like,
    null when the module cannot make one). Stops at the first that fails. */
template <typename Create>
bool renderAll (Create&& create, std::vector<Render>& renders)
{
    for (const auto& c : cases)
        for (double rate : hostRates)
        {
            auto instance = create();
            if (instance == nullptr || ! instance->start (rate, maxBlock))
                return false;
            renders.push_back (renderCase (*instance, c, rate));
        }
    return true;
}
} // namespace render
