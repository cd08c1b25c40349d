#include <gtest/gtest.h>
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorHarness.h"
#include "helpers/SignalGenerator.h"
#include "helpers/ToleranceCompare.h"
#include <cmath>

using namespace testhelpers;

namespace
{
float modeValue (int mode) { return (float) mode / 9.0f; }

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

TEST (EngineRobustness, ModeFourEnvelopeStaysBoundedAndDecays)
{
    ProcessorHarness h (48000.0);
    h.set ("cmp_mode", modeValue (4));
    h.set ("extreme", 1.0f);
    h.set ("senslow", 0.0f);
    auto burst = makeSine (2, h.samplesFor (0.05), 48000.0, 150.0, 20.0f);
    h.process (burst);

    auto& p = h.processor;
    const float peakEnvelope = p.gainState[0];
    const float bound = std::exp (MorvekCompressorAudioProcessor::maxDetectorExponent);
    EXPECT_GT (peakEnvelope, 0.5f * bound) << "the burst really pushed the detector";
    EXPECT_LE (peakEnvelope, bound);

    h.processSilence (h.samplesFor (0.05));
    EXPECT_LT (p.gainState[0], peakEnvelope) << "released once the signal falls";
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
