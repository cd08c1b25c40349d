/*
 * Unit tests for the compressor kernel, run through ProcessorHarness at given host rates, which
 * check the gain state, the coefficients and the three meters directly. Most tests first process a
 * whole buffer to warm the processor up. Some then clear the meter peaks with clearMeterPeaks and
 * push one frame through processStereoSample, so a meter peak holds that single frame's value. The
 * tested values come from the kernel's own recursions: release toward 1, attack above the
 * threshold, and sine shaping. The tests compare exact floats where the same single-precision
 * steps can be repeated, and relative tolerances elsewhere.
 */
#include <gtest/gtest.h>
#include "helpers/ProcessorHarness.h"
#include "helpers/SignalGenerator.h"
#include "helpers/ToleranceCompare.h"
#include <cmath>
#include <cstdio>

using namespace testhelpers;

namespace
{

/** Clears the meters' peaks (a reconfiguration does), so the next frame's feed can be read back. */
void clearMeterPeaks (InspectableProcessor& p)
{
    // The meters run at the oversampled frame rate, oversamplingFactor times the host rate, so
    // they are reconfigured at that rate. With factor 4 at 48 kHz that is 192 kHz, the rate the
    // release test names.
    const auto fs = (float) (p.oversamplingFactor * p.sampleRate);
    p.outputMeter->configure (fs);
    p.compressorReductionMeter->configure (fs);
    p.limiterReductionMeter->configure (fs);
}

// Parameterised over the host rates given at the instantiation below, so rate-dependent
// coefficients are checked at 44.1, 48 and 96 kHz.
class EngineKernelAtRate : public ::testing::TestWithParam<double> {};
} // namespace

TEST_P (EngineKernelAtRate, FadesInFromSilenceAtTheReleaseRate)
{
    // Below the threshold nothing is attacked: after n frames the gain state
    // is 1 - (1 - releaseCoefficient)^n, and the output follows it.
    const double rate = GetParam();
    ProcessorHarness h (rate);
    auto signal = makeSine (2, h.samplesFor (0.1), rate, 1000.0, 0.25f);
    auto input = signal;
    h.process (signal);

    // Repeats the kernel's single-precision recursion here, four frames per host sample, so the
    // result can be compared bit for bit with the processor's state.
    const float r = h.processor.releaseCoefficient;
    float state = 0.0f;
    // Four frames per host sample: the oversampling factor the harness runs at, as the start-up
    // comment in the listen test also counts.
    const long frames = 4L * signal.getNumSamples();

    for (long n = 0; n < frames; ++n)
        state = state + (1.0f - state) * r;

    EXPECT_EQ (h.processor.gainState[0], state) << "the single-precision release recursion";
    EXPECT_EQ (h.processor.gainState[1], state);
    // The closed form, evaluated in double precision, only has to agree within 1e-4 relative,
    // because rounding in the float recursion accumulates.
    EXPECT_TRUE (nearRelative (state, 1.0 - std::pow (1.0 - (double) r, (double) frames), 1e-4));

    const int tenMs = h.samplesFor (0.01);
    juce::AudioBuffer<float> head (signal.getArrayOfWritePointers(), 2, 0, tenMs);
    // During the first 10 ms the gain state is still near 0, so the output peak must stay below a
    // tenth of the 0.25 amplitude.
    EXPECT_LT (peakFrom (head), 0.25f * 0.1f) << "starts near silence";
    // Over the last 10 ms the gain barely moves, so the peak should be 0.25 times the final state,
    // within 2 %.
    EXPECT_TRUE (nearRelative (peakFrom (signal, signal.getNumSamples() - tenMs), 0.25 * state, 0.02))
        << "ends at the input times the gain state";
}

TEST_P (EngineKernelAtRate, ListenPassesTheFilteredSidechainInEveryMode)
{
    const double rate = GetParam();
    juce::AudioBuffer<float> reference;

    // Modes 0 to 9 each get a fresh harness. Mode 0's output becomes the reference that every
    // later mode must match bit for bit.
    for (int mode = 0; mode <= 9; ++mode)
    {
        ProcessorHarness h (rate);
        h.set ("listen", 1.0f);
        h.set ("cmp_mode", modeValue (mode));
        // A threshold of 0 would make any signal attack, so the test shows that listen bypasses
        // compression entirely.
        h.set ("thresh", 0.0f);

        // Frames 1 to 101 (26 host samples = 104 frames) bring the gain state from 0 to exactly 1.
        h.processSilence (26);
        EXPECT_EQ (h.processor.gainState[0], 1.0f) << mode;
        EXPECT_EQ (h.processor.gainState[1], 1.0f) << mode;

        // The first half is 3 kHz and the second half 20 Hz, both at amplitude 0.5, which tests
        // the pass band and the stop band of the sidechain filter in one run.
        auto buffer = concatenate (makeSine (2, h.samplesFor (0.05), rate, 3000.0, 0.5f),
                                   makeSine (2, h.samplesFor (0.05), rate, 20.0, 0.5f));
        h.process (buffer);

        // With listen on, the compressor meter is fed nothing (a zero peak and mean square), even
        // at threshold 0.
        EXPECT_EQ (h.processor.compressorReductionMeter->peak[0].load(), 0.0f) << mode;
        EXPECT_EQ (h.processor.compressorReductionMeter->meanSquare[1].load(), 0.0f) << mode;

        if (mode == 0)
        {
            reference = buffer;
            const int half = buffer.getNumSamples() / 2;
            // This window is the second quarter, the later part of the 3 kHz stretch, so any
            // filter settling at the start is skipped.
            juce::AudioBuffer<float> high (buffer.getArrayOfWritePointers(), 2, half / 2, half / 2);
            EXPECT_TRUE (nearRelative (peakFrom (high), 0.5, 0.05)) << "3 kHz passes the sidechain high-pass";
            // The last quarter is the later half of the 20 Hz stretch. It must drop below 0.2,
            // well under the 0.5 input.
            EXPECT_LT (peakFrom (buffer, buffer.getNumSamples() - half / 2), 0.2f) << "20 Hz is filtered out";
        }
        else
        {
            EXPECT_TRUE (identical (buffer, reference)) << "listen replaces mode " << mode;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (HostRates, EngineKernelAtRate, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (EngineKernel, ReleaseSettlesBelowUnityInSinglePrecision)
{
    // The release step stops once (1 - gainState) * releaseCoefficient is
    // below half an ulp; where depends on the oversampled rate.
    const std::pair<double, const char*> cases[] = {
        { 48000.0, "0.9984512" },  // 192 kHz oversampled
        { 96000.0, "0.9969025" },  // 384 kHz oversampled
    };

    // Each case gives a host rate and the value where the release recursion stops moving, printed
    // to seven significant digits.
    for (auto [rate, expected] : cases)
    {
        ProcessorHarness h (rate);
        h.processSilence (16);
        h.processor.gainState[0] = h.processor.gainState[1] = 0.99f; // as after an attack
        // 0.6 s of silence releases from 0.99 until the step rounds away.
        h.processSilence (h.samplesFor (0.6));

        const float settled = h.processor.gainState[0];
        char text[32];
        // Comparing the %.7g text fixes the value to seven digits without writing a float literal
        // that might round differently.
        std::snprintf (text, sizeof (text), "%.7g", (double) settled);
        EXPECT_STREQ (text, expected) << rate;

        // A further 50 ms leaves the state unchanged, which shows that it is a fixed point of the
        // float recursion and not a slow approach.
        h.processSilence (h.samplesFor (0.05));
        EXPECT_EQ (h.processor.gainState[0], settled) << "and stays there, " << rate;
    }
}

TEST (EngineKernel, CompressingModesReduceALoudSignalAndReportIt)
{
    struct Case
    {
        int mode;
        float maxOutputToInput;
        float minOutputToInput;
        const char* reason;
    };

    const Case cases[] = {
        { 0, 0.5f, 0.01f, "Soft: feedback detection, gain applied twice" },
        { 1, 0.5f, 0.01f, "Hard: feed-forward detection" },
        { 2, 0.5f, 0.01f, "RMS detector" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (c.mode));
        h.set ("thresh", 0.4f); // -20 dB
        auto buffer = makeSine (2, h.samplesFor (0.3), 48000.0, 1000.0, 0.8f);
        h.process (buffer);

        // Output-to-input ratio over the last 50 ms, after the attack has settled: the peak there
        // divided by the 0.8 input amplitude.
        const float ratio = peakFrom (buffer, buffer.getNumSamples() - h.samplesFor (0.05)) / 0.8f;
        EXPECT_LT (ratio, c.maxOutputToInput) << c.reason;
        EXPECT_GT (ratio, c.minOutputToInput) << c.reason;
        // The compressor meter is fed |1 - g|, so a peak above 0.5 means the gain fell below 0.5
        // at some point.
        EXPECT_GT (h.processor.compressorReductionMeter->peak[0].load(), 0.5f) << c.reason;
        // The limiter switch defaults to off, so its meter must stay at exactly 0.
        EXPECT_EQ (h.processor.limiterReductionMeter->peak[0].load(), 0.0f) << "limiter off: " << c.reason;
        EXPECT_TRUE (allFinite (buffer)) << c.reason;
    }
}

TEST (EngineKernel, ModesFiveToNinePassTheInputTimesTheOutputGain)
{
    juce::AudioBuffer<float> reference;

    for (int mode = 5; mode <= 9; ++mode)
    {
        ProcessorHarness h (96000.0);
        h.set ("cmp_mode", modeValue (mode));
        h.set ("thresh", 0.0f);
        // With threshold 0 any compressing mode would reduce the signal, so an unreduced output
        // here shows that these modes only apply the output gain.
        h.set ("output", 0.25f); // gain 1/8
        auto buffer = makeSine (2, 2000, 96000.0, 500.0, 0.8f);
        h.process (buffer);

        EXPECT_EQ (h.processor.compressorReductionMeter->peak[0].load(), 0.0f) << mode;
        EXPECT_EQ (h.processor.compressorReductionMeter->peak[1].load(), 0.0f) << mode;

        if (mode == 5)
        {
            reference = buffer;
            // 0.8 input times the 1/8 gain gives a 0.1 output peak, within 1 %.
            EXPECT_TRUE (nearRelative (h.processor.outputMeter->peak[0].load(), 0.8 / 8.0, 0.01));
        }
        else
        {
            EXPECT_TRUE (identical (buffer, reference)) << mode;
        }
    }
}

TEST (EngineKernel, EachModeFeedsTheCompressorMeterWithOneMinusItsGain)
{
    // One frame through the kernel after the processor has run a while:
    // the compressor reduction meter's peak is |1 - g| of that frame.
    struct Case
    {
        int mode;
        // Returns the gain g that the kernel applied in the frame just processed, read back from
        // the state after that frame.
        float (*gainOf) (const InspectableProcessor&);
        const char* reason;
    };

    const Case cases[] = {
        { 0, [] (const InspectableProcessor& p) { return p.gainState[0]; }, "Soft: the gain state (ratio exponent 1)" },
        { 1, [] (const InspectableProcessor& p) { return p.gainState[0]; }, "Hard: the gain state (ratio exponent 1)" },
        { 3, [] (const InspectableProcessor& p) { const float l = std::log (p.gainState[0]); return l * l; }, "(ln envelope)^2" },
        { 4, [] (const InspectableProcessor& p) { return p.gainState[0]; }, "the envelope itself" },
        { 6, [] (const InspectableProcessor&) { return 1.0f; }, "no compression" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (c.mode));
        h.set ("thresh", 0.4f);
        // With link off, channel 0's meter depends only on channel 0's own state.
        h.set ("link", 0.0f);
        auto buffer = makeSine (2, h.samplesFor (0.1), 48000.0, 500.0, 0.7f);
        h.process (buffer);

        auto& p = h.processor;
        // Clears the peaks so the single frame below is the only value in the meter.
        clearMeterPeaks (p);
        p.processStereoSample ({ 0.7f, 0.7f });
        // The meter is compared bit for bit with |1 - g|, computed from the state after this
        // frame.
        EXPECT_EQ (p.compressorReductionMeter->peak[0].load(), std::abs (1.0f - c.gainOf (p))) << c.reason;
        EXPECT_TRUE (std::isfinite (p.gainState[0])) << c.reason;
    }
}

TEST (EngineKernel, SineShapingModesStayWithinTheSineAndFollowTheEnvelope)
{
    struct Case
    {
        int mode;
        // scaleOf rebuilds the factor the kernel applies inside the sine from the envelope. The
        // frame's output should then be sin(input times that factor).
        float (*scaleOf) (float envelope);
    };

    const Case cases[] = {
        { 3, [] (float env) { const float l = std::log (env); return 0.012f / (l * l + 0.01f); } },
        { 4, [] (float env) { return 0.03f / (std::sqrt (std::log (env)) + 0.004f); } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (c.mode));
        auto buffer = makeSine (2, h.samplesFor (0.2), 48000.0, 200.0, 0.9f);
        h.process (buffer);

        auto& p = h.processor;
        // The envelope never drops below 1, so ln(envelope) >= 0 and the sqrt in mode 4's scale
        // has a non-negative argument.
        EXPECT_GE (p.gainState[0], 1.0f) << "the envelope's floor";
        EXPECT_LE (peakFrom (buffer), 1.0f);

        // Opposite signs on the two channels: the shaping is odd, so the right output is the left
        // one negated.
        const StereoSample out = p.processStereoSample ({ 0.5f, -0.5f });
        const float c0 = c.scaleOf (p.gainState[0]);
        EXPECT_TRUE (nearRelative (out.left, std::sin (0.5 * c0), 1e-5)) << c.mode;
        EXPECT_TRUE (nearRelative (out.right, -std::sin (0.5 * c0), 1e-5)) << c.mode;
    }
}

TEST (EngineKernel, SoftModeAppliesItsGainTwiceAndFeedsBackTheOnceGainedSignal)
{
    // Modes 0 and 1 run side by side so that the only difference is whether the gain is applied a
    // second time.
    for (int mode : { 0, 1 })
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (mode));
        h.set ("thresh", 0.4f);
        auto buffer = makeSine (2, h.samplesFor (0.05), 48000.0, 1000.0, 0.8f);
        h.process (buffer);

        auto& p = h.processor;
        const StereoSample out = p.processStereoSample ({ 0.6f, 0.6f });
        const float g = p.gainState[0];
        // In both modes the value fed back is the input gained once, g * 0.6.
        EXPECT_EQ (p.previousOutput[0], g * 0.6f) << mode;
        // Soft mode outputs (g * 0.6) * g, with the multiplications in that order so the float
        // result matches exactly. Hard mode outputs g * 0.6.
        EXPECT_EQ (out.left, mode == 0 ? (g * 0.6f) * g : g * 0.6f) << mode;
    }
}

TEST (EngineKernel, AttackStartsOnlyAboveTheThreshold)
{
    // Bracket the threshold: a gain state that puts |gainState * e| exactly
    // on the threshold releases, the next float above it attacks.
    ProcessorHarness h (48000.0);
    h.set ("thresh", 0.6f);
    h.processSilence (64);
    auto& p = h.processor;
    const StereoSample in { 0.75f, 0.75f };
    // Saves the bassLowPass state before the listen frame. Restoring it before each case frame
    // gives every frame the same sidechain value e.
    const OnePoleLowPass highPassState = *p.bassLowPass;

    // The listen path outputs the sidechain this frame sees.
    p.listenEnabled = true;
    // With listen on the frame's output is the sidechain, so e is the detector input this frame
    // sees.
    const float e = std::abs (p.processStereoSample (in).left);
    p.listenEnabled = false;

    // The search starts at threshold / e. The first loop steps down until the product is at or
    // below the threshold, the second steps up while the next float still stays at or below it.
    // This gives the largest state whose product does not exceed the threshold.
    float onThreshold = p.threshold / e;

    while (std::abs (onThreshold * e) > p.threshold)
        onThreshold = std::nextafter (onThreshold, 0.0f);

    while (std::abs (std::nextafter (onThreshold, 2.0f) * e) <= p.threshold)
        onThreshold = std::nextafter (onThreshold, 2.0f);

    // The bracket only works if some float state makes the product equal the threshold exactly. If
    // rounding skips it, the test stops here.
    ASSERT_EQ (std::abs (onThreshold * e), p.threshold) << "no exact product for this input";

    struct Case
    {
        float state;
        bool rises;
        const char* reason;
    };

    const Case cases[] = {
        { onThreshold, true, "exactly on the threshold: release" },
        { std::nextafter (onThreshold, 2.0f), false, "just above: attack" },
    };

    for (const auto& c : cases)
    {
        *p.bassLowPass = highPassState;
        // Both channels get the same state, so linking cannot move channel 0 away from the tested
        // value.
        p.gainState[0] = p.gainState[1] = c.state;
        p.processStereoSample (in);
        // A rise means the release recursion ran toward 1. An attack lowers the state.
        EXPECT_EQ (p.gainState[0] > c.state, c.rises) << c.reason;
    }
}

TEST (EngineKernel, LinkSharesTheGainBetweenChannels)
{
    struct Case
    {
        int mode;
        bool link;
        bool rightReduced;
        const char* reason;
    };

    const Case cases[] = {
        { 1, true, true, "Hard, linked: the silent right channel follows the left" },
        { 1, false, false, "Hard, unlinked: the silent right channel is not reduced" },
        { 2, true, true, "RMS, linked" },
        { 2, false, false, "RMS, unlinked" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        h.set ("cmp_mode", modeValue (c.mode));
        h.set ("thresh", 0.4f);
        h.set ("link", c.link ? 1.0f : 0.0f);
        auto& p = h.processor;
        h.processSilence (16);
        // The state starts from 1, so any reduction on the right channel must come from the loud
        // left channel.
        p.gainState[0] = p.gainState[1] = 1.0f; // as after a long quiet passage

        // The right channel is silent: the last argument gives it amplitude 0, and the single
        // frame below feeds 0 on the right as well.
        auto buffer = makeSine (2, h.samplesFor (0.2), 48000.0, 1000.0, 0.8f, 0.0f);
        h.process (buffer);

        clearMeterPeaks (p);
        p.processStereoSample ({ 0.8f, 0.0f });
        const float left = p.compressorReductionMeter->peak[0].load();
        const float right = p.compressorReductionMeter->peak[1].load();
        EXPECT_GT (left, 0.3f) << c.reason;

        if (! c.rightReduced)
        {
            // Unlinked, the silent right channel is never reduced, so its meter stays at exactly
            // 0.
            EXPECT_EQ (right, 0.0f) << c.reason;
        }
        else if (c.mode == 2)
        {
            // RMS linked shares one gain, so both meters match exactly. Hard linked may lag by one
            // frame's update, so it is given 1 %.
            EXPECT_EQ (right, left) << c.reason;
        }
        else
        {
            EXPECT_TRUE (nearRelative (right, left, 0.01)) << c.reason << ": differ by one frame's update";
        }
    }
}

TEST (EngineKernel, LimiterShapesWithASineAndReportsItsGain)
{
    struct Case
    {
        float amplitude;
        float outputParam;
        float expectedOutputPeak;
        float expectedLimiterPeak;
        double tolerance;
        const char* reason;
    };

    const Case cases[] = {
        { 0.0f, 0.5f, 0.0f, 0.0f, 0.0, "v = 0: output 0 and a limiter gain of exactly 1" },
        { 0.5f, 1.0f, 0.9885f, -1.0f, 0.0, "|v| >= pi/2: exactly 0.9885" },
        { 0.001f, 0.5f, 0.001f * 0.9885f, 0.0115f, 1e-3, "quiet: scaled by about 0.9885" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        // Mode 9 does not compress, so the output meter shows only the limiter's shaping and the
        // output gain.
        h.set ("cmp_mode", modeValue (9));
        h.set ("limiter", 1.0f);
        h.set ("output", c.outputParam);
        auto buffer = makeSine (2, h.samplesFor (0.05), 48000.0, 700.0, c.amplitude);
        h.process (buffer);

        auto& p = h.processor;

        // A tolerance of 0 marks the exact cases: silence and a saturated limiter.
        if (c.tolerance == 0.0)
        {
            EXPECT_EQ (p.outputMeter->peak[0].load(), c.expectedOutputPeak) << c.reason;
        }
        else
        {
            EXPECT_TRUE (nearRelative (p.outputMeter->peak[0].load(), c.expectedOutputPeak, 0.02)) << c.reason;
        }

        // A negative expected limiter peak marks a case whose limiter meter is not checked.
        if (c.expectedLimiterPeak >= 0.0f)
        {
            EXPECT_TRUE (nearRelative (p.limiterReductionMeter->peak[1].load(), c.expectedLimiterPeak, c.tolerance))
                << c.reason;
        }

        // Whatever the input, the limited output stays within full scale.
        EXPECT_LE (peakFrom (buffer), 1.0f) << c.reason;
    }
}

TEST (EngineKernel, BypassLeavesTheAudioAloneAndOnlyFeedsTheMeters)
{
    for (int channels : { 2, 1 })
    {
        // The second argument is the channel count: stereo first, then mono.
        ProcessorHarness h (44100.0, channels);
        h.set ("thresh", 0.2f);
        auto warmUp = makeSine (channels, 1000, 44100.0, 300.0, 0.9f);
        h.process (warmUp);

        auto& p = h.processor;
        clearMeterPeaks (p);
        // A known mean square of 0.5, so the test can see whether bypass lets the meter decay.
        p.compressorReductionMeter->meanSquare[0] = 0.5f;
        const float gainStateBefore = p.gainState[0];
        const bool updateBefore = p.needsUpdate.load();

        auto buffer = makeNoise (channels, 777, 0.25f, 7);
        // 50 lies above the meter's clamp of 30, so the output peak reads 30 and not the raw
        // sample.
        buffer.setSample (0, 100, 50.0f); // above the meter clamp
        const auto original = buffer;
        h.processBypassed (buffer);

        EXPECT_TRUE (identical (buffer, original)) << channels;
        EXPECT_EQ (p.outputMeter->peak[0].load(), 30.0f) << "clamped to +-30";
        // In mono the left sample feeds both meter channels, so the right peak is 30 too.
        float rightPeak = 30.0f; // mono: the left sample on both channels

        if (channels == 2)
        {
            rightPeak = 0.0f;

            // In stereo the right peak is the largest magnitude on the untouched right input.
            for (int i = 0; i < original.getNumSamples(); ++i)
                rightPeak = std::max (rightPeak, std::abs (original.getSample (1, i)));
        }

        EXPECT_EQ (p.outputMeter->peak[1].load(), rightPeak)
            << "mono feeds the left sample to both channels";
        EXPECT_EQ (p.compressorReductionMeter->peak[0].load(), 0.0f);
        EXPECT_EQ (p.limiterReductionMeter->peak[1].load(), 0.0f);
        EXPECT_LT (p.compressorReductionMeter->meanSquare[0].load(), 0.5f) << "the mean square decays";
        // The gain state and the update flag stay as they were: bypass only feeds the meters.
        EXPECT_EQ (p.gainState[0], gainStateBefore) << "no DSP state touched";
        EXPECT_EQ (p.needsUpdate.load(), updateBefore);
    }
}
