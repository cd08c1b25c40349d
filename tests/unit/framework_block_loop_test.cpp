/*
 * Drives the framework's block loop through FrameworkTestProcessor, which records every update
 * call, per-frame input and beginBlock frame count. Updates run on the first frame, when a
 * parameter listener raises needsUpdate, and when a 22-bit frame counter wraps. Inputs are clamped
 * per channel before each frame, and bus layouts decide which channels a frame reads and writes.
 * The tests also cover building the oversampler and reporting its latency, empty and oversized
 * blocks, listener registration and flushing of denormals during frames.
 */
#include "unit/framework_test_processor.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
    /** A stereo buffer of one frame per (left, right) pair. */
    juce::AudioBuffer<float> stereoFrames (const std::vector<StereoSample>& frames)
    {
        juce::AudioBuffer<float> buffer (2, (int) frames.size());

        for (size_t i = 0; i < frames.size(); ++i)
        {
            buffer.setSample (0, (int) i, frames[i].left);
            buffer.setSample (1, (int) i, frames[i].right);
        }

        return buffer;
    }

    /** A processor that has run its first block, so that no update is pending. */
    void settle (FrameworkTestProcessor& processor)
    {
        // One silent frame runs the first-frame update; the records are then cleared so later
        // checks see only what the test itself causes.
        processor.processSilence (2, 1);
        processor.updateCalls = 0;
        processor.updateFrames.clear();
        processor.inputs.clear();
        processor.beginBlockFrames.clear();
    }

    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
}

//==============================================================================
TEST (FrameworkBlockLoop, FirstFrameRunsUpdateWithoutAnyChange)
{
    FrameworkTestProcessor processor;
    processor.processSilence (2, 3);

    EXPECT_EQ (processor.updateCalls, 1);
    EXPECT_EQ (processor.updateFrames.front(), 0);
    EXPECT_EQ (processor.updateCounter, 3); // 1 after the call, then two more frames
    EXPECT_FALSE (processor.needsUpdate);
}

// Each change calls the listener, but both only raise the same needsUpdate flag, which the next
// frame serves once.
TEST (FrameworkBlockLoop, TwoChangesBeforeOneFrameGiveOneUpdate)
{
    FrameworkTestProcessor processor;
    settle (processor);

    auto& parameters = processor.getParameters();
    parameters[1]->setValueNotifyingHost (0.3f);
    parameters[2]->setValueNotifyingHost (0.4f);
    processor.processSilence (2, 4);

    EXPECT_EQ (processor.listenerCalls, 2);
    EXPECT_EQ (processor.updateCalls, 1);
}

TEST (FrameworkBlockLoop, RequestDuringUpdateIsServedBeforeTheNextFrame)
{
    FrameworkTestProcessor processor;
    int requests = 1;
    // The first update raises needsUpdate again and the second does not, which lets the test see
    // when a request made during an update is served.
    processor.onUpdate = [&] { if (requests-- > 0) processor.needsUpdate = true; };
    processor.processSilence (2, 3);

    // The request made during the update at frame 0 is served just before frame 1, not by running
    // update again within frame 0.
    EXPECT_EQ (processor.updateFrames, (std::vector<long long> { 0, 1 }));
}

TEST (FrameworkBlockLoop, CounterWrapsAfter4194303FramesWithoutRequests)
{
    FrameworkTestProcessor processor;
    settle (processor);

    // The call before frame k of the next block sets the counter to 1; the
    // counter then climbs to 4194303 and wraps to 0 on the 4194303rd frame after.
    processor.updateCounter = 0x3FFFFF - 2;
    const auto before = processor.framesProcessed;
    processor.processSilence (2, 5);

    ASSERT_EQ (processor.updateCalls, 1);
    EXPECT_EQ (processor.updateFrames[0] - before, 2);
    EXPECT_EQ (processor.updateCounter, 3);
}

TEST (FrameworkBlockLoop, CounterStaysWithin22Bits)
{
    FrameworkTestProcessor processor;
    settle (processor);
    // From 0x3FFFFF the very next frame wraps the counter, so the counter never exceeds 22 bits.
    processor.updateCounter = 0x3FFFFF;
    processor.processSilence (2, 1);

    EXPECT_EQ (processor.updateCalls, 1);
    EXPECT_EQ (processor.updateCounter, 1);
}

//==============================================================================
TEST (FrameworkBlockLoop, StereoInputIsClampedPerChannel)
{
    // The expected values show the left channel is clamped to [-30, 20] and the right channel to
    // [-20, 20].
    struct Case { float left, right, expectedLeft, expectedRight; const char* why; };
    const Case cases[] = {
        { 25.0f, 25.0f, 20.0f, 20.0f, "both ceilings are 20" },
        { -35.0f, -25.0f, -30.0f, -20.0f, "left floor -30, right floor -20" },
        { -25.0f, -19.0f, -25.0f, -19.0f, "inside both ranges" },
        { infinity, infinity, 20.0f, 20.0f, "plus infinity gives the ceiling" },
        { -infinity, -infinity, -30.0f, -20.0f, "minus infinity gives the floor" },
        { notANumber, notANumber, -30.0f, -20.0f, "not-a-number gives the floor" },
        { 0.25f, -0.5f, 0.25f, -0.5f, "ordinary audio passes" },
    };

    FrameworkTestProcessor processor;
    std::vector<StereoSample> frames;

    for (const auto& c : cases)
        frames.push_back ({ c.left, c.right });

    auto buffer = stereoFrames (frames);
    processor.process (buffer);

    ASSERT_EQ (processor.inputs.size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (processor.inputs[i].left, cases[i].expectedLeft) << cases[i].why;
        EXPECT_EQ (processor.inputs[i].right, cases[i].expectedRight) << cases[i].why;
        // The clamped samples are also written back into the host buffer, not just passed to the
        // frame.
        EXPECT_EQ (buffer.getSample (0, (int) i), cases[i].expectedLeft) << cases[i].why;
        EXPECT_EQ (buffer.getSample (1, (int) i), cases[i].expectedRight) << cases[i].why;
    }
}

TEST (FrameworkBlockLoop, MonoProcessorGetsChannelZeroTwiceAndWritesOnlyIt)
{
    FrameworkTestProcessor processor (FrameworkTestProcessor::monoBuses());
    processor.gain = 0.5f;

    juce::AudioBuffer<float> buffer (2, 3);
    const float left[] = { -25.0f, -35.0f, 25.0f };

    for (int i = 0; i < 3; ++i)
    {
        buffer.setSample (0, i, left[i]);
        buffer.setSample (1, i, 7.0f);
    }

    processor.process (buffer);

    // Channel 0 is clamped with the left range and then handed to the frame as both left and
    // right.
    const float expected[] = { -25.0f, -30.0f, 20.0f }; // the left range applies
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (processor.inputs[(size_t) i].left, expected[i]);
        EXPECT_EQ (processor.inputs[(size_t) i].right, expected[i]);
        // Only channel 0 receives output, scaled by the processor's 0.5 gain; channel 1 keeps its
        // unclamped 7.0.
        EXPECT_EQ (buffer.getSample (0, i), expected[i] * 0.5f);
        EXPECT_EQ (buffer.getSample (1, i), 7.0f) << "channel 1 is not the mono processor's";
    }
}

TEST (FrameworkBlockLoop, OutputWithoutMatchingInputIsClearedBeforeTheFrames)
{
    FrameworkTestProcessor processor (FrameworkTestProcessor::monoInStereoOutBuses());
    juce::AudioBuffer<float> buffer (2, 2);
    // With a mono input bus, channel 1 has no matching input, so the 5.0 values written to it must
    // be cleared before any frame reads them.
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 5.0f);
    buffer.setSample (1, 1, 5.0f);
    processor.process (buffer);

    EXPECT_EQ (processor.inputs[0].left, 1.0f);
    EXPECT_EQ (processor.inputs[0].right, 0.0f);
    EXPECT_EQ (processor.inputs[1].right, 0.0f);
}

//==============================================================================
TEST (FrameworkBlockLoop, FactorOneProcessesHostSamplesWithoutOversampler)
{
    FrameworkTestProcessor processor;
    LatencyReportCounter latency;
    processor.addListener (&latency);
    processor.processSilence (2, 64);

    // With factor 1 no oversampler is built, no latency is reported, and beginBlock sees exactly
    // the host's sample count.
    EXPECT_EQ (processor.oversampler, nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (latency.reports, 0);
    EXPECT_EQ (processor.beginBlockFrames, (std::vector<int> { 64 }));
    EXPECT_EQ (processor.framesProcessed, 64);
    processor.removeListener (&latency);
}

TEST (FrameworkBlockLoop, FactorFourBuildsOnceAndReportsLatencyOnce)
{
    FrameworkTestProcessor processor;
    LatencyReportCounter latency;
    processor.addListener (&latency);
    processor.processSilence (2, 16);
    // The factor is changed between blocks, so the next block has to build the oversampler before
    // it runs its frames.
    processor.oversamplingFactor = 4;

    processor.processSilence (2, 64);
    auto* built = processor.oversampler.get();

    ASSERT_NE (built, nullptr);
    EXPECT_EQ (built->getOversamplingFactor(), 4u);
    EXPECT_EQ (processor.builtOversamplingFactor, 4.0f);
    EXPECT_GT (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getLatencySamples(), (int) built->getLatencyInSamples());
    EXPECT_EQ (latency.reports, 1);
    // 64 host samples at factor 4 give 256 frames, on top of the 16 processed earlier.
    EXPECT_EQ (processor.beginBlockFrames.back(), 256);
    EXPECT_EQ (processor.framesProcessed, 16 + 256);

    // A further block at the same factor reuses the same oversampler and reports no new latency.
    processor.processSilence (2, 64);
    EXPECT_EQ (processor.oversampler.get(), built);
    EXPECT_EQ (latency.reports, 1);
    processor.removeListener (&latency);
}

TEST (FrameworkBlockLoop, ZeroSampleBlockProcessesNoFrame)
{
    for (int factor : { 1, 4 })
    {
        FrameworkTestProcessor processor;
        processor.oversamplingFactor = factor;
        processor.processSilence (2, 0);

        // beginBlock is still called with zero frames, but with no frame there is no first-frame
        // update.
        EXPECT_EQ (processor.beginBlockFrames, (std::vector<int> { 0 })) << "factor " << factor;
        EXPECT_EQ (processor.framesProcessed, 0) << "factor " << factor;
        EXPECT_EQ (processor.updateCalls, 0) << "factor " << factor;
    }
}

TEST (FrameworkBlockLoop, BufferWithoutChannelsIsLeftAlone)
{
    FrameworkTestProcessor processor;
    processor.oversamplingFactor = 4;
    juce::AudioBuffer<float> empty;
    processor.process (empty);

    EXPECT_EQ (processor.framesProcessed, 0);
    EXPECT_EQ (processor.beginBlockFrames, (std::vector<int> { 0 }));

    // A buffer with no channels processes nothing and does not break the next block: 8 samples at
    // factor 4 give 32 frames.
    processor.processSilence (2, 8); // and the next real block runs normally
    EXPECT_EQ (processor.framesProcessed, 32);
}

TEST (FrameworkBlockLoop, LongBlockGoesThroughTheOversamplerWhole)
{
    // Longer than the oversampler's capacity: split into pieces, none lost.
    // An identity processor makes the output the input delayed by the latency.
    FrameworkTestProcessor processor;
    processor.recordInputs = false;
    processor.oversamplingFactor = 4;

    // 100000 host samples become 400000 oversampled frames, all reported to a single beginBlock
    // call.
    constexpr int length = 100000;
    const double cyclesPerSample = 0.01;
    juce::AudioBuffer<float> buffer (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto x = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * i));
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, -x);
    }

    processor.process (buffer);

    EXPECT_EQ (processor.framesProcessed, 4LL * length);
    EXPECT_EQ (processor.beginBlockFrames, (std::vector<int> { 4 * length }));

    const double latency = processor.oversampler->getLatencyInSamples();
    double worst = 0.0;

    // The first 1000 samples are skipped so the oversampler's filters can settle; only the later,
    // delayed sine is compared.
    for (int i = 1000; i < length; ++i)
    {
        // The latency can be fractional, so the expected sine is shifted by it as a double; the
        // right channel carries the negated sine.
        const double expected = 0.5 * std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * (i - latency));
        worst = std::max ({ worst, std::abs (buffer.getSample (0, i) - expected),
                            std::abs (buffer.getSample (1, i) + expected) });
    }

    EXPECT_LT (worst, 1.0e-3);
}

TEST (FrameworkBlockLoop, FactorOneBlockBeyondFrameCapIsProcessedDirectly)
{
    FrameworkTestProcessor processor (FrameworkTestProcessor::monoBuses());
    processor.recordInputs = false;
    constexpr int length = 600000;
    processor.processSilence (1, length);

    EXPECT_EQ (processor.oversampler, nullptr);
    EXPECT_EQ (processor.framesProcessed, length);
    // beginBlock reports the 1 << 19 cap of 524288 frames, yet all 600000 frames are still
    // processed in that single block.
    EXPECT_EQ (processor.beginBlockFrames, (std::vector<int> { 1 << 19 }));
}

TEST (FrameworkBlockLoop, MoreChannelsRebuildTheOversamplerFewerKeepIt)
{
    FrameworkTestProcessor processor;
    processor.oversamplingFactor = 4;
    processor.processSilence (2, 32);
    auto* stereoBuild = processor.oversampler.get();
    ASSERT_NE (stereoBuild, nullptr);
    EXPECT_EQ (stereoBuild->numChannels, 2u);

    // With fewer channels the stereo oversampler is kept, because it can still cover the block.
    processor.processSilence (1, 32);
    EXPECT_EQ (processor.oversampler.get(), stereoBuild);

    juce::AudioBuffer<float> wide (4, 32);
    wide.clear();
    wide.setSample (3, 0, 1.0f);
    // Four channels need more than the stereo build has, so the oversampler is rebuilt; the
    // impulse in channel 3 must give finite output on every channel.
    processor.process (wide);
    ASSERT_NE (processor.oversampler, nullptr);
    EXPECT_EQ (processor.oversampler->numChannels, 4u);

    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < 32; ++i)
            EXPECT_TRUE (std::isfinite (wide.getSample (channel, i)));
}

//==============================================================================
TEST (FrameworkBlockLoop, ListenerIsAddedOnceAndOnlyToParametersWithIds)
{
    // A minimal JUCE parameter with no ID, to check that the framework skips parameters without
    // one when it registers listeners.
    struct PlainParameter : juce::AudioProcessorParameter
    {
        float value = 0.0f;
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.0f; }
        juce::String getName (int) const override { return "plain"; }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String&) const override { return 0.0f; }
    };

    FrameworkTestProcessor processor;
    // addParameter hands ownership of the raw pointer to the processor.
    auto* plain = new PlainParameter();
    processor.addParameter (plain);

    // prepareToPlay and three blocks give the framework several chances to register; a single
    // listener call per change shows it registered only once.
    processor.prepareToPlay (48000.0, 512);
    for (int block = 0; block < 3; ++block)
        processor.processSilence (2, 8);

    EXPECT_TRUE (processor.listenersRegistered);
    // Index 3 is the plain parameter added after the test processor's own ones, not the plain one
    // itself; the plain one is tested below.
    processor.getParameters()[3]->setValueNotifyingHost (0.25f);
    EXPECT_EQ (processor.listenerCalls, 1);

    plain->setValueNotifyingHost (0.5f);
    EXPECT_EQ (processor.listenerCalls, 1);
}

TEST (FrameworkBlockLoop, BasePrepareToPlaySetsCapacityAndRequestsUpdate)
{
    FrameworkTestProcessor processor;
    settle (processor);
    processor.prepareToPlay (44100.0, 1024);

    // The block size from prepareToPlay becomes the oversampling capacity, and an update is
    // requested for the next frame.
    EXPECT_EQ (processor.maxBlockSize, 1024u);
    EXPECT_TRUE (processor.needsUpdate);
    EXPECT_TRUE (processor.listenersRegistered);

    // A block size of 0 leaves the capacity set earlier unchanged.
    processor.prepareToPlay (44100.0, 0); // no capacity is no capacity change
    EXPECT_EQ (processor.maxBlockSize, 1024u);
}

TEST (FrameworkBlockLoop, DenormalsAreFlushedForTheFramesOnly)
{
    // volatile stops the compiler from folding these products at compile time, so they are
    // computed at run time inside the update.
    volatile float tinyInput = 1.0e-40f; // itself a denormal
    volatile float small = 1.0e-30f;     // times 1e-10 gives a denormal

    FrameworkTestProcessor processor;
    float denormalResult = -1.0f, denormalInput = -1.0f;
    processor.onUpdate = [&]
    {
        denormalResult = small * 1.0e-10f;
        denormalInput = tinyInput * 1.0e10f;
    };
    // The update runs inside the first frame, so its arithmetic sees the block loop's
    // floating-point mode.
    processor.processSilence (2, 1);

    EXPECT_EQ (denormalResult, 0.0f) << "results are flushed to zero";
    EXPECT_EQ (denormalInput, 0.0f) << "denormal operands read as zero";
    // The same product worked out after the block gives a nonzero denormal of about 1e-40, so the
    // flush mode applied only while the frames ran.
    EXPECT_NE (small * 1.0e-10f, 0.0f) << "the caller's floating-point mode comes back";
}
