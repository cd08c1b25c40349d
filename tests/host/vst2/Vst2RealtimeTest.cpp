// The built 32-bit VST 2.4 module on a host's audio thread: from the first
// processReplacing call after effMainsChanged on, nothing the audio thread
// calls allocates, wrapper included: processReplacing with blocks of 1 sample
// up to the announced maximum (also into outputs that share one buffer),
// setParameter and the bypass call from that thread, and again after
// re-activation at another rate. The initial delay is
// known at activation, before any block.
#include "PluginIdentity.h"
#include "vst2/Vst2Effect.h"
#include "realtime/FreshAudioThread.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <memory>
#include <vector>

namespace
{
using EntryFunction = AEffect* (*) (audioMasterCallback);

/** VST 2.4's bypass opcode; FST gives its name a made-up number. */
constexpr int setBypassOpcode = 44;
static_assert (effGetEffectName == setBypassOpcode + 1, "VST 2.4 opcode numbering");

constexpr int maxBlock = 512;

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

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
int sizeOfBlock (std::size_t i)
{
    return i == 0 ? 1 : i == 1 ? maxBlock : 1 + int ((i * 97) % std::size_t (maxBlock));
}

/** What a host does from activation on: a first block, 200 automated
    blocks, bypass on and off again, automated blocks while bypassed and
    afterwards. */
std::vector<Step> hostSession()
{
    std::vector<Step> steps;
    steps.push_back ({ "first block after activation", maxBlock, 0, -1 });
    for (std::size_t i = 0; i < 200; ++i)
        steps.push_back ({ "automated blocks", sizeOfBlock (i), 3 * i, -1 });
    for (std::size_t i = 0; i < 20; ++i)
        steps.push_back ({ "outputs sharing one buffer", sizeOfBlock (i + 40), 3 * i, -1, true });
    steps.push_back ({ "bypass switched on", sizeOfBlock (5), 15, 1 });
    for (std::size_t i = 0; i < 20; ++i)
        steps.push_back ({ "bypassed", sizeOfBlock (i), 3 * i, -1 });
    steps.push_back ({ "bypass switched off", sizeOfBlock (7), 21, 0 });
    for (std::size_t i = 0; i < 20; ++i)
        steps.push_back ({ "after the bypass", sizeOfBlock (i + 20), 3 * i, -1 });
    return steps;
}

class Vst2RealtimeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<vst2host::Module> (BRENNIK_VST2_MODULE); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_NE (module->get(), nullptr) << dlerror();
        auto main = reinterpret_cast<EntryFunction> (dlsym (module->get(), "VSTPluginMain"));
        ASSERT_NE (main, nullptr);
        effect = main (hostCallback);
        ASSERT_NE (effect, nullptr);
    }

    void TearDown() override
    {
        if (effect == nullptr)
            return;
        dispatch (effMainsChanged, 0);
        dispatch (effClose, 0);
    }

    VstIntPtr dispatch (int opcode, VstIntPtr value, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, 0, value, nullptr, opt);
    }

    void activate (double sampleRate)
    {
        dispatch (effSetSampleRate, 0, float (sampleRate));
        dispatch (effSetBlockSize, maxBlock);
        dispatch (effMainsChanged, 1);
    }

    /** Runs the steps on a fresh audio thread; reports every step that allocated. */
    void expectNoAllocation (const std::vector<Step>& steps)
    {
        std::vector<float> inL (maxBlock), inR (maxBlock), outL (maxBlock), outR (maxBlock);
        float* in[] = { inL.data(), inR.data() };
        float* out[] = { outL.data(), outR.data() };
        float* sharedOut[] = { outL.data(), outL.data() };

        const auto counts = realtime::countOnFreshThread (steps.size(), [&] (std::size_t i)
        {
            const auto& step = steps[i];
            for (std::size_t k = 0; k < 3; ++k)
            {
                const auto index = int ((step.firstParameter + k) % identity::numParameters);
                effect->setParameter (effect, index, float ((7 * i + 3 * k) % 11) / 10.0f);
            }
            if (step.bypass >= 0)
                dispatch (setBypassOpcode, step.bypass);
            for (int s = 0; s < step.numSamples; ++s)
                inL[std::size_t (s)] = inR[std::size_t (s)] = 0.5f * std::sin (0.05f * float (s));
            effect->processReplacing (effect, in, step.sharedOutput ? sharedOut : out, step.numSamples);
        });

        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ (counts[i], 0) << steps[i].phase << ", block " << i << " of " << steps[i].numSamples << " samples";
    }

    static inline std::unique_ptr<vst2host::Module> module;
    AEffect* effect = nullptr;
};

//==============================================================================
TEST_F (Vst2RealtimeTest, AudioThreadCallsAllocateNothingFromTheFirstBlockOn)
{
    activate (44100.0);
    {
        SCOPED_TRACE ("first activation");
        expectNoAllocation (hostSession());
    }

    dispatch (effMainsChanged, 0);
    activate (96000.0);
    {
        SCOPED_TRACE ("after re-activation at another rate");
        expectNoAllocation (hostSession());
    }
}

//==============================================================================
class Vst2LatencyTest : public Vst2RealtimeTest,
                        public ::testing::WithParamInterface<double>
{
};

TEST_P (Vst2LatencyTest, InitialDelayIsKnownAtActivationBeforeAnyBlock)
{
    activate (GetParam());
    const auto atActivation = effect->initialDelay;

    std::vector<float> left (maxBlock), right (maxBlock);
    float* buffers[] = { left.data(), right.data() };
    for (int block = 0; block < 20; ++block)
        effect->processReplacing (effect, buffers, buffers, maxBlock);

    EXPECT_GT (atActivation, 0);
    EXPECT_EQ (atActivation, effect->initialDelay);
}

INSTANTIATE_TEST_SUITE_P (Rates, Vst2LatencyTest, ::testing::Values (44100.0, 48000.0, 96000.0));
} // namespace
