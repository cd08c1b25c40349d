// Properties of the engine that users rely on, checked frame by frame on the
// real kernel: unity gain at ratio 1:1, the release cap after leaving a
// sine-shaping mode, the RMS mode's ratio, the listen path and the bypass
// meter clamp.
#include <gtest/gtest.h>
#include "helpers/ProcessorHarness.h"
#include "helpers/ToleranceCompare.h"
#include <cmath>
#include <initializer_list>
#include <utility>

using namespace testhelpers;

namespace
{

/** A processor driven frame by frame: settings go in through the parameters
    and one coefficient update, frames straight into the kernel. */
struct FrameRig
{
    explicit FrameRig (std::initializer_list<std::pair<const char*, float>> settings)
    {
        apply (settings);
    }

    void apply (std::initializer_list<std::pair<const char*, float>> settings)
    {
        for (const auto& [id, value] : settings)
            harness.set (id, value);

        p.updateParameters();
    }

    StereoSample frame (float left, float right) { return p.processStereoSample ({ left, right }); }

    /** A loud or quiet test frame: alternating sign at the frame rate, so the
        sidechain high-pass passes it and its level is steady. */
    static float alternating (int n, float amplitude) { return n % 2 == 0 ? amplitude : -amplitude; }

    ProcessorHarness harness { 48000.0 };
    InspectableProcessor& p = harness.processor;
};
} // namespace

TEST (EngineUserProperties, RatioOneToOneIsUnityGainWhileTheDetectorAttacks)
{
    // The ratio at its minimum: the detector still attacks (its state falls far
    // below 1) but the output is exactly the input times the output gain.
    struct Case
    {
        int mode;
        float output;
        const char* reason;
    };

    const Case cases[] = {
        { 0, 0.5f, "Soft, unity output gain" },
        { 0, 0.66f, "Soft, output gain 2.3" },
        { 1, 0.5f, "Hard, unity output gain" },
        { 1, 0.37f, "Hard, output gain 0.41" },
        { 2, 0.5f, "RMS, unity output gain" },
        { 2, 0.71f, "RMS, output gain 2.9" },
    };

    for (const auto& c : cases)
    {
        FrameRig rig { { "cmp_mode", modeValue (c.mode) }, { "ratio", 0.0f }, { "thresh", 0.2f }, { "output", c.output } };
        const float outputGain = rig.p.outputGain;
        ASSERT_EQ (rig.p.ratioExponent, 0.0f) << c.reason;
        int mismatches = 0;

        for (int n = 0; n < 8000; ++n)
        {
            const float left = FrameRig::alternating (n, 0.9f), right = 0.5f * left;
            const auto out = rig.frame (left, right);
            mismatches += out.left != left * outputGain || out.right != right * outputGain;
        }

        EXPECT_EQ (mismatches, 0) << c.reason;

        if (c.mode <= 1)
        {
            EXPECT_LT (rig.p.gainState[0], 0.1f) << c.reason << ": the detector did attack";
        }
    }
}

TEST (EngineUserProperties, QuietSignalAfterLeavingASineShaperIsNotLouderThanItsInput)
{
    // The envelope of modes 3 and 4 (well above 1) becomes the gain state of
    // mode 1; the first release step must cap it at 1 at once.
    struct Case
    {
        int from;
        float loud;
        float minEnvelope;
        const char* reason;
    };

    const Case cases[] = {
        { 3, 1.5f, 1.8f, "magnitude shaper to Hard" },
        { 4, 1.5f, 5.0f, "power shaper to Hard" },
    };

    for (const auto& c : cases)
    {
        FrameRig rig { { "cmp_mode", modeValue (c.from) } };

        for (int n = 0; n < 20000; ++n)
            rig.frame (FrameRig::alternating (n, c.loud), FrameRig::alternating (n, c.loud));

        ASSERT_GT (rig.p.gainState[0], c.minEnvelope) << c.reason << ": the envelope the switch carries over";

        rig.apply ({ { "cmp_mode", modeValue (1) } });
        float worst = 0.0f;

        for (int n = 0; n < 2000; ++n)
        {
            const float x = FrameRig::alternating (n, 0.003f);
            const auto out = rig.frame (x, x);
            worst = std::max ({ worst, std::abs (out.left) / 0.003f, std::abs (out.right) / 0.003f });
        }

        EXPECT_LE (worst, 1.0f) << c.reason << ": output over input";
    }
}

TEST (EngineUserProperties, RmsModeAppliesTheRatioAsAnExponentOfItsGain)
{
    // Same signal, same detector: the gain at ratio value r is the gain at
    // ratio value 1 (exponent 1) raised to sqrt (r).
    const float ratios[] = { 0.25f, 0.49f, 0.81f };

    for (float r : ratios)
    {
        FrameRig full { { "cmp_mode", modeValue (2) }, { "thresh", 0.2f }, { "ratio", 1.0f } };
        FrameRig partial { { "cmp_mode", modeValue (2) }, { "thresh", 0.2f }, { "ratio", r } };

        // Past the smoothers' start-up ramp, to a steady level.
        for (int n = 0; n < 9000; ++n)
        {
            full.frame (FrameRig::alternating (n, 0.8f), FrameRig::alternating (n, 0.8f));
            partial.frame (FrameRig::alternating (n, 0.8f), FrameRig::alternating (n, 0.8f));
        }

        const float gainFull = full.frame (0.8f, 0.8f).left / 0.8f;
        const float gainPartial = partial.frame (0.8f, 0.8f).left / 0.8f;
        ASSERT_LT (gainFull, 0.1f) << "the full ratio compresses hard";
        EXPECT_TRUE (nearRelative (std::log (gainPartial), std::sqrt (r) * std::log (gainFull), 1e-4)) << r;
    }
}

TEST (EngineUserProperties, ListenOutputIsTheSidechainThroughTheThreeBands)
{
    // The listen output with the bands active equals the output with them
    // neutral run through the same three bands, 9000 Hz first, 150 Hz last.
    FrameRig banded { { "listen", 1.0f }, { "senslow", 0.2f }, { "sensmid", 0.8f }, { "senshigh", 0.3f } };
    FrameRig plain { { "listen", 1.0f } };
    ASSERT_TRUE (banded.p.lowsFilter->active && banded.p.midsFilter->active && banded.p.highsFilter->active);
    ASSERT_EQ (banded.p.outputGain, 1.0f);

    PeakingFilter highs = *banded.p.highsFilter, mids = *banded.p.midsFilter, lows = *banded.p.lowsFilter;
    int mismatches = 0;

    for (int n = 0; n < 3000; ++n)
    {
        const float left = 0.7f * (float) ((n * 37) % 101 - 50) / 50.0f, right = 0.3f - left;
        const auto expected = banded.frame (left, right);
        auto out = plain.frame (left, right);
        highs.processStereo (out.left, out.right);
        mids.processStereo (out.left, out.right);
        lows.processStereo (out.left, out.right);
        mismatches += out.left != expected.left || out.right != expected.right;
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (EngineUserProperties, ListenRaisesTheGainStateByOneHundredthPerFrame)
{
    const std::pair<int, float> cases[] = { { 1, 0.01f }, { 25, 0.25f }, { 50, 0.5f }, { 99, 0.99f } };

    for (auto [frames, expected] : cases)
    {
        FrameRig rig { { "listen", 1.0f } };

        for (int n = 0; n < frames; ++n)
            rig.frame (0.1f, 0.1f);

        EXPECT_TRUE (nearRelative (rig.p.gainState[0], expected, 1e-5)) << frames;
        EXPECT_TRUE (nearRelative (rig.p.gainState[1], expected, 1e-5)) << frames;
    }
}

TEST (EngineUserProperties, SineShaperEnvelopeMeetingItsTargetTakesTheReleaseBranch)
{
    // With a silent sidechain the detector target is exp (0.000001). Weights
    // that double on attack and hold on release show which branch ran.
    const float target = std::exp (0.000001f);
    const std::pair<float, float> cases[] = {
        { target, target },                                              // equal: release, held
        { std::nextafter (target, 0.0f), 2.0f * std::nextafter (target, 0.0f) }, // below: attack, doubled
    };

    for (int mode : { 3, 4 })
    {
        for (auto [envelope, expected] : cases)
        {
            FrameRig rig { { "cmp_mode", modeValue (mode) } };
            auto& p = rig.p;
            p.envelopeAttackDecay = 2.0f;
            p.envelopeAttackWeight = 0.0f;
            p.envelopeReleaseDecay = 1.0f;
            p.envelopeReleaseWeight = 0.0f;
            p.gainState[0] = envelope;

            rig.frame (0.0f, 0.0f);
            EXPECT_EQ (p.gainState[0], expected) << "mode " << mode << ", envelope " << envelope;
        }
    }
}

TEST (EngineUserProperties, BypassFeedsTheOutputMeterClampedToThirty)
{
    struct Case
    {
        float left, right;
        float peakLeft, peakRight;
    };

    const Case cases[] = {
        { -25.0f, -25.0f, 25.0f, 25.0f },
        { -35.0f, -31.0f, 30.0f, 30.0f },
        { 29.0f, 45.0f, 29.0f, 30.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (48000.0);
        h.processSilence (8);
        h.processor.outputMeter->configure (192000.0f); // clears the peaks

        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, c.left);
        buffer.setSample (1, 0, c.right);
        h.processBypassed (buffer);

        EXPECT_EQ (h.processor.outputMeter->peak[0].load(), c.peakLeft) << c.left;
        EXPECT_EQ (h.processor.outputMeter->peak[1].load(), c.peakRight) << c.right;
    }
}
