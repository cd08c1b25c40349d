// The built 32-bit VST 2.4 module on a host's audio thread: from the first
// processReplacing call after effMainsChanged on, nothing the audio thread
// calls allocates, wrapper included: processReplacing with blocks of 1 sample
// up to the announced maximum (also into outputs that share one buffer),
// setParameter and the bypass call from that thread, and again after
// re-activation at another rate. The initial delay is
// known at activation, before any block.
#include "vst2/Vst2Effect.h"
#include "vst2/Vst2Session.h"
#include "realtime/FreshAudioThread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <vector>

using namespace vst2host;

namespace
{
using EntryFunction = AEffect* (*) (audioMasterCallback);

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

/** What a host does from activation on: a first block, 200 automated
    blocks, outputs sharing one buffer, bypass on and off again, automated
    blocks while bypassed and afterwards. */
std::vector<Step> hostSession()
{
    std::vector<Step> steps;
    steps.push_back ({ "first block after activation", maxBlock, 0, -1 });
    addAutomatedSteps (steps, "automated blocks", 200);
    for (std::size_t i = 0; i < 20; ++i)
        steps.push_back ({ "outputs sharing one buffer", sizeOfBlock (i + 40), 3 * i, -1, true });
    addBypassedSteps (steps);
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
        Buffers buffers;
        const auto counts = realtime::countOnFreshThread (steps.size(), [&] (std::size_t i)
        {
            buffers.run (*effect, steps[i], i);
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
