#include <gtest/gtest.h>
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorHarness.h"
#include "helpers/SignalGenerator.h"
#include "helpers/ToleranceCompare.h"
#include <cmath>

using namespace testhelpers;

namespace
{

/** Every piece of kernel and filter state is a finite number. */
::testing::AssertionResult stateIsFinite (const InspectableProcessor& p)
{
    const double values[] = {
        p.gainState[0], p.gainState[1], p.previousOutput[0], p.previousOutput[1],
        p.bassLowPass->lowPassed[0], p.bassLowPass->lowPassed[1],
        p.bassLowPass->previousInput[0], p.bassLowPass->previousInput[1],
        p.attackSmoother->smoothedValue[0], p.attackSmoother->smoothedValue[1],
        p.releaseSmoother->smoothedValue[0], p.releaseSmoother->smoothedValue[1],
        p.lowsFilter->left.y1, p.midsFilter->right.y1, p.highsFilter->left.y2,
        p.outputMeter->meanSquare[0].load(), p.outputMeter->peak[1].load(),
        p.compressorReductionMeter->meanSquare[0].load(), p.compressorReductionMeter->peak[1].load(),
        p.limiterReductionMeter->meanSquare[1].load(),
    };

    for (size_t i = 0; i < std::size (values); ++i)
        if (! std::isfinite (values[i]))
            return ::testing::AssertionFailure() << "state value " << i << " is " << values[i];

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (EngineRobustness, AFullScaleBurstLeavesEveryModeFiniteAndWorking)
{
    // Hot input with every sidechain band at +20 dB drives the detectors of
    // modes 3 and 4 far beyond the float range of their exponential.
    for (int mode = 0; mode <= 9; ++mode)
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (mode));
        h.set ("extreme", 1.0f);

        for (auto id : { "senslow", "sensmid", "senshigh" })
            h.set (id, 0.0f);

        auto burst = makeNoise (2, h.samplesFor (0.03), 40.0f, mode + 1);
        h.process (burst);
        EXPECT_TRUE (allFinite (burst)) << "burst, mode " << mode;
        EXPECT_TRUE (stateIsFinite (h.processor)) << "after the burst, mode " << mode;
        const float stateAfterBurst = h.processor.gainState[0];

        auto normal = makeSine (2, h.samplesFor (0.15), 48000.0, 440.0, 0.25f);
        h.process (normal);
        EXPECT_TRUE (allFinite (normal)) << "mode " << mode;
        EXPECT_TRUE (stateIsFinite (h.processor)) << "mode " << mode;

        const float tail = peakFrom (normal, normal.getNumSamples() - h.samplesFor (0.05));
        EXPECT_GT (tail, 1e-6f) << "a normal signal comes out again, mode " << mode;
        EXPECT_LT (tail, 0.5f) << "and no louder than it went in, mode " << mode;

        if (mode == 3 || mode == 4)
        {
            EXPECT_LT (h.processor.gainState[0], stateAfterBurst) << "the envelope releases, mode " << mode;
        }
    }
}

TEST (EngineRobustness, DetectorExponentBoundIsTheExponentialsOverflowPoint)
{
    // Below the bound the detector runs unchanged; one step above, expf overflows.
    const float bound = MorvekCompressorAudioProcessor::maxDetectorExponent;
    EXPECT_TRUE (std::isfinite (std::exp (bound)));
    EXPECT_FALSE (std::isfinite (std::exp (std::nextafter (bound, 1000.0f))));
}

namespace
{
/** A harness in the given mode whose detector sees hot, boosted input. */
struct HotSidechain
{
    explicit HotSidechain (int mode)
    {
        h.set ("cmp_mode", modeValue (mode));
        h.set ("extreme", 1.0f);
        h.set ("ratio", 1.0f);
        h.set ("output", 1.0f);    // gain 8, the largest
        h.set ("attack", 1.0f);    // the slowest attack keeps a large state longest

        for (auto id : { "senslow", "sensmid", "senshigh" })
            h.set (id, 0.0f);

        h.processSilence (64); // applies the settings
    }

    /** Processes a block of loud noise; returns it. */
    juce::AudioBuffer<float> processLoud (int seed = 1)
    {
        auto loud = makeNoise (2, 256, 40.0f, seed);
        h.process (loud);
        return loud;
    }

    ProcessorHarness h { 48000.0 };
};
} // namespace

TEST (EngineRobustness, ModeFourEnvelopeHoldsAtItsBoundAndReleasesFromIt)
{
    HotSidechain hot (4);
    auto& p = hot.h.processor;

    auto loud = hot.processLoud();
    EXPECT_EQ (p.gainState[0], MorvekCompressorAudioProcessor::maxEnvelope) << "the detector overflows, the envelope holds";
    EXPECT_TRUE (allFinite (loud));
    EXPECT_TRUE (stateIsFinite (p)) << "the reduction meter squares 1 - envelope";

    hot.h.processSilence (hot.h.samplesFor (0.05));
    EXPECT_LT (p.gainState[0], MorvekCompressorAudioProcessor::maxEnvelope) << "released once the signal falls";
}

TEST (EngineRobustness, ModeFourEnvelopeJustBelowItsBoundFollowsTheDetector)
{
    // An envelope under the bound is the detector's own value: silence
    // releases it slowly, nothing pulls it down to a lower limit.
    HotSidechain hot (4);
    auto& p = hot.h.processor;
    const float start = std::nextafter (MorvekCompressorAudioProcessor::maxEnvelope, 0.0f);
    p.gainState[0] = start;

    hot.h.processSilence (32);
    EXPECT_LT (p.gainState[0], start);
    EXPECT_GT (p.gainState[0], 0.9f * start);
    EXPECT_TRUE (stateIsFinite (p));
}

TEST (EngineRobustness, ModesZeroAndOneTakeOverTheEnvelopeBounded)
{
    // After a mode change the envelope becomes the left gain state. Hot input
    // with the slowest attack keeps it large while "Soft" applies it twice,
    // at the largest output gain.
    using P = MorvekCompressorAudioProcessor;

    struct Case
    {
        int mode;
        bool link;
        float envelope;
        float minPeak; // the carried gain reaches the output in full: about state^2 * 30 * 8 in "Soft"
    };

    const float justBelow = std::nextafter (P::maxCarriedGainState, 0.0f);
    const Case cases[] = {
        { 0, false, P::maxEnvelope, 2.5e17f },
        { 0, true, P::maxEnvelope, 6.0e16f },  // averaged with the right state first
        { 1, false, P::maxEnvelope, 1.7e10f }, // "Hard" applies it once
        { 0, false, justBelow, 2.5e17f },      // under the bound nothing changes
    };

    for (const auto& c : cases)
    {
        HotSidechain hot (4);
        auto& p = hot.h.processor;
        hot.processLoud();

        hot.h.set ("cmp_mode", modeValue (c.mode));
        hot.h.set ("link", c.link ? 1.0f : 0.0f);
        p.gainState[0] = c.envelope;

        auto loud = hot.processLoud (2);
        const auto where = ::testing::Message() << "mode " << c.mode << ", link " << c.link << ", envelope " << c.envelope;

        EXPECT_TRUE (allFinite (loud)) << where;
        EXPECT_TRUE (stateIsFinite (p)) << where;
        EXPECT_LE (p.gainState[0], P::maxCarriedGainState) << where;
        EXPECT_GT (peakFrom (loud, 0), c.minPeak) << where;
    }
}

TEST (EngineRobustness, RmsModeReadsASmootherUndershootAsSilence)
{
    // The order-4 smoothers swing below zero after a drop in level; the
    // square root of that must not reach the output or the meters as NaN.
    for (bool link : { true, false })
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (2));
        h.set ("attack", 0.0f);
        h.set ("release", 0.0f);
        h.set ("thresh", 0.2f);
        h.set ("link", link ? 1.0f : 0.0f);

        auto loudThenQuiet = concatenate (makeSine (2, h.samplesFor (0.15), 48000.0, 1000.0, 0.9f),
                                          makeSine (2, h.samplesFor (0.25), 48000.0, 1000.0, 0.001f));
        h.process (loudThenQuiet);

        EXPECT_TRUE (allFinite (loudThenQuiet)) << link;
        EXPECT_TRUE (stateIsFinite (h.processor)) << link;

        const float quietTail = peakFrom (loudThenQuiet, loudThenQuiet.getNumSamples() - h.samplesFor (0.05));
        EXPECT_TRUE (nearRelative (quietTail, 0.001, 0.1)) << "below the threshold the gain is 1 again";
    }
}

TEST (EngineRobustness, ProcessingAllocatesNothingAfterTheFirstBlock)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "no allocation hooks under this sanitizer";

    ProcessorHarness h (48000.0);
    auto signal = makeNoise (2, 4096, 0.8f);
    juce::AudioBuffer<float> first (signal.getArrayOfWritePointers(), 2, 0, 256);
    h.processor.processBlock (first, h.midi); // builds the oversampler

    struct Step
    {
        const char* id;
        float value;
    };

    const Step steps[] = {
        { "thresh", 0.3f }, { "cmp_mode", modeValue (0) }, { "cmp_mode", modeValue (2) },
        { "cmp_mode", modeValue (3) }, { "cmp_mode", modeValue (4) }, { "cmp_mode", modeValue (7) },
        { "limiter", 1.0f }, { "listen", 1.0f }, { "listen", 0.0f }, { "extreme", 1.0f },
        { "senslow", 0.1f }, { "sensbass", 0.9f }, { "link", 0.0f }, { "extreme", 0.0f },
    };

    const int blockSizes[] = { 37, 512, 1, 200 };
    long allocations = 0;
    int block = 0;

    for (const auto& step : steps)
    {
        auto& parameter = h.parameter (step.id);

        {
            ScopedAllocationCount counter;
            parameter.setValueNotifyingHost (step.value); // host automation, on the audio thread in VST3
            allocations += counter.count();
        }

        for (int i = 0; i < 2; ++i, ++block)
        {
            const int length = blockSizes[block % 4];
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, 0, length);
            ScopedAllocationCount counter;

            if (block % 5 == 4)
                h.processor.processBlockBypassed (view, h.midi);
            else
                h.processor.processBlock (view, h.midi);

            allocations += counter.count();
        }
    }

    EXPECT_EQ (allocations, 0);
}

TEST (EngineRobustness, AllocationCounterSeesAnAllocation)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "no allocation hooks under this sanitizer";

    ScopedAllocationCount counter;
    auto block = std::make_unique<juce::AudioBuffer<float>> (2, 64);
    EXPECT_GE (counter.count(), 2) << "the object and its sample memory";
}
