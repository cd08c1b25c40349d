// The built VST3 module on a host's audio thread: from the first process call
// after activation on, a process call allocates nothing there, wrapper
// included, whatever the host sends (blocks of 1 sample up to the announced
// maximum, parameter changes in its queues, bypass), while a state is
// restored on another thread, and again after re-activation at another rate.
// The latency is known at activation, before any block.
#include "realtime/FreshAudioThread.h"
#include "vst3/Vst3Instance.h"
#include "vst3/Vst3Session.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace vst3host;

namespace
{
/** Runs the blocks on a fresh audio thread and reports every block that
    allocated or failed, with its phase; runs alongside on this thread meanwhile. */
template <typename Alongside>
void expectNoAllocation (Instance& instance, int numChannels, std::vector<Block>& blocks, Alongside&& alongside)
{
    Buffers buffers (numChannels);
    std::vector<tresult> results (blocks.size(), kResultFalse);

    const auto counts = realtime::countOnFreshThread (blocks.size(), [&] (std::size_t i)
    {
        buffers.fill (blocks[i].numSamples);
        results[i] = instance.process (buffers.pointers(), blocks[i].numSamples, &blocks[i].changes);
    }, alongside);

    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ (counts[i], 0) << blocks[i].phase << ", block " << i << " of " << blocks[i].numSamples << " samples";
        EXPECT_EQ (results[i], kResultTrue) << blocks[i].phase << ", block " << i;
    }
}

void expectNoAllocation (Instance& instance, int numChannels, std::vector<Block>& blocks)
{
    expectNoAllocation (instance, numChannels, blocks, [] (auto&&) {});
}

class Vst3RealtimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* factory = builtModule().factory();
        ASSERT_NE (factory, nullptr) << builtModule().error();
        static const int watched = realtime::watchModule (builtModule().symbol ("GetPluginFactory"));
        ASSERT_GT (watched, 0) << "the module's allocations cannot be counted";
        instance = std::make_unique<Instance> (*factory);
        ASSERT_TRUE (instance->complete());
    }

    std::unique_ptr<Instance> instance;
};

//==============================================================================
struct Activation
{
    int numChannels;
    double firstRate;
    double secondRate;
};

void PrintTo (const Activation& a, std::ostream* os)
{
    *os << (a.numChannels == 1 ? "mono" : "stereo") << " at " << a.firstRate << " Hz, then " << a.secondRate << " Hz";
}

class Vst3RealtimeActivationTest : public Vst3RealtimeTest,
                                   public ::testing::WithParamInterface<Activation>
{
};

TEST_P (Vst3RealtimeActivationTest, ProcessCallsAllocateNothingFromTheFirstBlockOn)
{
    const auto activation = GetParam();

    ASSERT_TRUE (instance->start (activation.numChannels, activation.firstRate, maxBlock));
    auto session = hostSession();
    {
        SCOPED_TRACE ("first activation");
        expectNoAllocation (*instance, activation.numChannels, session);
    }

    instance->stop();
    ASSERT_TRUE (instance->start (activation.numChannels, activation.secondRate, maxBlock));
    auto again = hostSession();
    {
        SCOPED_TRACE ("after re-activation at another rate");
        expectNoAllocation (*instance, activation.numChannels, again);
    }
}

// The wrappers' buffers have as many channels as the layout: the mono case
// shows that the oversampler is built for them, not for a fixed two.
INSTANTIATE_TEST_SUITE_P (Layouts, Vst3RealtimeActivationTest,
                          ::testing::Values (Activation { 2, 44100.0, 96000.0 },
                                             Activation { 1, 48000.0, 44100.0 }));

TEST_F (Vst3RealtimeTest, StateRestoredOnAnotherThreadCostsTheAudioThreadNothing)
{
    // Two states that differ in every switch (the extreme one rewrites
    // display ranges on the audio thread) and in most continuous values.
    ASSERT_TRUE (instance->setParameters ({ 0.0, 0.2, 0.7, 0.1, 0.9, 0.3, 0.2, 0.8, 0.6, 0.4, 0.0, 1.0, 1.0, 1.0 })
                 == kResultTrue);
    const auto first = instance->saveState();
    ASSERT_TRUE (instance->setParameters ({ 0.5, 0.8, 0.1, 0.6, 0.2, 0.7, 0.9, 0.1, 0.3, 0.6, 1.0, 0.0, 0.0, 0.0 })
                 == kResultTrue);
    const auto second = instance->saveState();
    ASSERT_FALSE (first.empty());
    ASSERT_NE (first, second);

    ASSERT_TRUE (instance->start (2, 48000.0, maxBlock));
    auto session = hostSession();
    int restores = 0;

    expectNoAllocation (*instance, 2, session, [&] (auto&& audioThreadRunning)
    {
        while (audioThreadRunning())
            instance->restoreState (++restores % 2 == 0 ? first : second);
    });

    EXPECT_GT (restores, 0);
}

//==============================================================================
class Vst3LatencyTest : public Vst3RealtimeTest,
                        public ::testing::WithParamInterface<double>
{
};

TEST_P (Vst3LatencyTest, IsKnownAtActivationBeforeAnyBlock)
{
    ASSERT_TRUE (instance->start (2, GetParam(), maxBlock));
    const auto atActivation = instance->processor->getLatencySamples();

    Buffers buffers (2);
    for (int block = 0; block < 20; ++block)
    {
        buffers.fill (maxBlock);
        ASSERT_EQ (instance->process (buffers.pointers(), maxBlock), kResultTrue);
    }

    EXPECT_GT (atActivation, 0u);
    EXPECT_EQ (atActivation, instance->processor->getLatencySamples());
}

INSTANTIATE_TEST_SUITE_P (Rates, Vst3LatencyTest, ::testing::Values (44100.0, 48000.0, 96000.0));
} // namespace
