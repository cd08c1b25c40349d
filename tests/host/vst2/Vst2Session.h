#pragma once
// What a host does to a VST 2.4 effect from activation on, step by step on
// its audio thread: parameter changes through setParameter, the bypass call,
// then one processReplacing call of every size up to the announced maximum.
#include "PluginIdentity.h"
#include "vst2/Vst2Opcodes.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace vst2host
{
constexpr int maxBlock = 512;

/** One audio-thread step: parameter changes and perhaps the bypass call,
    then one processReplacing call. */
struct Step
{
    const char* phase;
    int numSamples;
    std::size_t firstParameter; // three parameters from this one on, in turn
    int bypass;                 // -1: no bypass call, else its value
    bool sharedOutput = false;  // both outputs in one buffer, as hosts give a disabled channel
};

/** 1 and the maximum first, then sizes spread over the whole range. */
inline int sizeOfBlock (std::size_t i)
{
    return i == 0 ? 1 : i == 1 ? maxBlock : 1 + int ((i * 97) % std::size_t (maxBlock));
}

inline void addAutomatedSteps (std::vector<Step>& steps, const char* phase, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        steps.push_back ({ phase, sizeOfBlock (i), 3 * i, -1 });
}

/** Bypass on and off again, automated steps while bypassed and afterwards. */
inline void addBypassedSteps (std::vector<Step>& steps)
{
    steps.push_back ({ "bypass switched on", sizeOfBlock (5), 15, 1 });
    for (std::size_t i = 0; i < 20; ++i)
        steps.push_back ({ "bypassed", sizeOfBlock (i), 3 * i, -1 });
    steps.push_back ({ "bypass switched off", sizeOfBlock (7), 21, 0 });
    for (std::size_t i = 0; i < 20; ++i)
        steps.push_back ({ "after the bypass", sizeOfBlock (i + 20), 3 * i, -1 });
}

/** The value step i gives its k-th parameter. */
inline float automatedValue (std::size_t i, std::size_t k)
{
    return float ((7 * i + 3 * k) % 11) / 10.0f;
}

/** The step's parameter changes through setParameter, as the host's
    automation reaches an effect. */
inline void setParameters (AEffect& effect, const Step& step, std::size_t i)
{
    for (std::size_t k = 0; k < 3; ++k)
    {
        const auto index = int ((step.firstParameter + k) % identity::numParameters);
        effect.setParameter (&effect, index, automatedValue (i, k));
    }
}

/** Audio buffers for a whole session: a fresh sine in each step's inputs. */
struct Buffers
{
    std::vector<float> inL = std::vector<float> (maxBlock), inR = std::vector<float> (maxBlock);
    std::vector<float> outL = std::vector<float> (maxBlock), outR = std::vector<float> (maxBlock);
    float* in[2] = { inL.data(), inR.data() };
    float* out[2] = { outL.data(), outR.data() };
    float* sharedOut[2] = { outL.data(), outL.data() };

    /** Step i whole: its parameters, the bypass call, then processReplacing. */
    void run (AEffect& effect, const Step& step, std::size_t i)
    {
        setParameters (effect, step, i);
        if (step.bypass >= 0)
            effect.dispatcher (&effect, effSetBypass, 0, step.bypass, nullptr, 0.0f);
        for (int s = 0; s < step.numSamples; ++s)
            inL[std::size_t (s)] = inR[std::size_t (s)] = 0.5f * std::sin (0.05f * float (s));
        effect.processReplacing (&effect, in, step.sharedOutput ? sharedOut : out, step.numSamples);
    }
};
} // namespace vst2host
