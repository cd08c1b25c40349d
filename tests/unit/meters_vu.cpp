/*
 * Tests for the level meter, which takes one sample pair per feed(), keeping per-channel absolute
 * peaks and a running mean square. On each update() it maps the peak through the display curve
 * x^curvePower into a falling bar and a held peak with its own countdown, and reads the louder
 * held peak back as decibels. configure() sets the ballistics and enabled; before it the meter
 * runs on its construction defaults. Many checks compare floats exactly, so they fix the order of
 * the single-precision arithmetic as well as the results.
 */
#include <gtest/gtest.h>
#include "editor/VuMeter.h"

#include <cmath>
#include <cstring>

namespace
{
    // Copies the float's bytes into an integer so a test can compare the exact bit pattern; memcpy
    // avoids the aliasing of a pointer cast.
    std::uint32_t bitsOf (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }

    // update() repaints, which belongs to the message thread.
    class VuMeterTest : public ::testing::Test
    {
    protected:
        VuMeterTest() { juce::MessageManager::getInstance(); }

        VuMeter meter;

        // Defaults to 192000, the rate most tests use.
        void configured (float fs = 192000.0f) { meter.configure (fs); }

        // Updates with no feeds in between, so each one sees zero peaks.
        void updates (int count)
        {
            for (int i = 0; i < count; ++i)
                meter.update();
        }
    };

    const float halfDisplay = 0.8122524f;   // 0.5^0.3
}

TEST_F (VuMeterTest, ConstructionValues)
{
    EXPECT_EQ (meter.decayStep, 0.02f);
    // Before configure the display curve is a cube root; configure switches it to 0.3.
    EXPECT_EQ (meter.curvePower, 1.0f / 3.0f);
    EXPECT_EQ (meter.scale, 1.0f);
    EXPECT_EQ (meter.peakHoldTicks, 200);
    EXPECT_EQ (meter.meanSquareWeight, 0.00001f);
    EXPECT_EQ (meter.meanSquareDecay, 0.99999f);
    EXPECT_EQ (meter.decibels, 0.0f);
    EXPECT_FALSE (meter.updated);
    EXPECT_FALSE (meter.enabled);
}

TEST_F (VuMeterTest, ConfigureSetsBallisticsAndClearsEverythingButTheReadout)
{
    // Fed and updated before any configure, so there is state for configure to clear or keep.
    meter.feed (0.5f, -0.7f);
    meter.update();
    meter.feed (0.4f, 0.3f);
    const float rmsBefore = meter.rms[1], decibelsBefore = meter.decibels;

    meter.configure (176400.0f);

    // The weight here is 0.5 / sample rate, a third of the reduction meter's factor.
    const float weight = (1.0f / 176400.0f) * 0.5f;
    EXPECT_EQ (meter.meanSquareWeight, weight);
    EXPECT_EQ (meter.meanSquareDecay, 1.0f - weight);
    EXPECT_EQ (meter.peakHoldTicks, 80);
    EXPECT_EQ (meter.decayStep, 0.01f);
    EXPECT_EQ (meter.curvePower, 0.3f);
    // scale is pinned to its exact bit pattern; the next test checks what it means.
    EXPECT_EQ (bitsOf (meter.scale), 0x3F3EDEFBu);
    EXPECT_TRUE (meter.enabled);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (meter.meanSquare[i], 0.0f);
        EXPECT_EQ (meter.peak[i], 0.0f);
        EXPECT_EQ (meter.level[i], 0.0f);
        EXPECT_EQ (meter.heldPeak[i], 0.0f);
        // Each hold countdown restarts at 1 rather than 0.
        EXPECT_EQ (meter.holdCounter[i], 1);
    }

    // rms, the readout and updated keep their values until the next update.
    EXPECT_EQ (meter.rms[1], rmsBefore);
    EXPECT_EQ (meter.decibels, decibelsBefore);
    EXPECT_TRUE (meter.updated);
}

TEST_F (VuMeterTest, ScaleMakesPlusEightAndAHalfDecibelsFillTheBar)
{
    configured();
    // scale is 1 / (10^(8.5/20))^0.3, so a peak 8.5 dB above full scale, once curved and scaled,
    // reaches exactly 1.
    EXPECT_NEAR (std::pow (std::pow (10.0, 8.5 / 20.0), 0.3) * meter.scale, 1.0, 1e-6);
}

TEST_F (VuMeterTest, ZerosGiveSilence)
{
    configured();
    meter.feed (0.0f, 0.0f);
    meter.update();

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (meter.level[i], 0.0f);
        EXPECT_EQ (meter.heldPeak[i], 0.0f);
        // Zero input still reaches the held 0, so the countdown restarts at 80; the readout sits
        // at the −1000 dB floor.
        EXPECT_EQ (meter.holdCounter[i], 80);
    }
    EXPECT_EQ (meter.decibels, -1000.0f);
    EXPECT_TRUE (meter.updated);
}

TEST_F (VuMeterTest, SinglePeakIsHeldForEightyUpdatesWhileTheBarFalls)
{
    configured();
    meter.feed (0.5f, 0.5f);
    meter.update();

    EXPECT_FLOAT_EQ (meter.level[0], halfDisplay);
    EXPECT_FLOAT_EQ (meter.heldPeak[1], halfDisplay);
    EXPECT_NEAR (meter.decibels, -6.0206f, 1e-4);
    EXPECT_EQ (meter.peak[0], 0.0f) << "update takes the peak";

    // The bar falls 0.01 per update from 0.8122524 while the held value stays, its counter at 80 −
    // k; at k = 80 the counter runs out and the held value takes the current display value, 0
    // here.
    for (int k = 1; k <= 80; ++k)
    {
        meter.feed (0.0f, 0.0f);
        meter.update();
        ASSERT_NEAR (meter.level[0], std::max (halfDisplay - 0.01f * (float) k, 0.0f), 1e-5) << "update " << k;

        if (k < 80)
        {
            ASSERT_FLOAT_EQ (meter.heldPeak[0], halfDisplay) << "update " << k;
            ASSERT_NEAR (meter.decibels, -6.0206f, 1e-4) << "update " << k;
            ASSERT_EQ (meter.holdCounter[0], 80 - k);
        }
    }

    EXPECT_EQ (meter.heldPeak[0], 0.0f);
    EXPECT_EQ (meter.heldPeak[1], 0.0f);
    EXPECT_EQ (meter.holdCounter[0], 0);
    EXPECT_EQ (meter.decibels, -1000.0f);

    // 0.8122524 − 85·0.01 is below 0, so the bar stops at 0.
    updates (5);
    EXPECT_EQ (meter.level[0], 0.0f) << "the bar stops at 0";
}

TEST_F (VuMeterTest, AfterExpiryTheValueAtExpiryIsKeptUntilReachedAgain)
{
    configured();
    meter.feed (0.5f, 0.5f);
    meter.update();

    for (int k = 0; k < 80; ++k)
    {
        meter.feed (0.1f, 0.1f);
        meter.update();
    }
    // At expiry the held value takes the current 0.1^0.3, not 0.
    const float atExpiry = std::pow (0.1f, 0.3f);
    EXPECT_EQ (meter.heldPeak[0], atExpiry);
    EXPECT_EQ (meter.holdCounter[0], 0);

    // 0.05 is below the held value and no counter is running, so nothing changes; the readout
    // comes from the held 0.1, giving 20·log10 (0.1) = −20 dB.
    for (int k = 0; k < 200; ++k)
    {
        meter.feed (0.05f, 0.05f);
        meter.update();
    }
    EXPECT_EQ (meter.heldPeak[0], atExpiry) << "no counter left, so the value stays";
    EXPECT_EQ (meter.holdCounter[0], 0);
    EXPECT_NEAR (meter.decibels, -20.0f, 1e-3);

    // 0.1 equals the held value, which counts as reaching it.
    meter.feed (0.1f, 0.1f);
    meter.update();
    EXPECT_EQ (meter.holdCounter[0], 80) << "reaching the value restarts the hold";

    meter.feed (0.05f, 0.05f);
    meter.update();
    EXPECT_EQ (meter.holdCounter[0], 79);
    EXPECT_EQ (meter.heldPeak[0], atExpiry);
}

TEST_F (VuMeterTest, ChannelsAreHeldApartAndTheReadoutFollowsTheLouder)
{
    configured();
    // Two feeds before one update: the right peak takes |−0.5|, and the left keeps 0.25 over the
    // later 0.125.
    meter.feed (0.25f, -0.5f);
    meter.feed (0.125f, 0.0f);
    meter.update();

    EXPECT_FLOAT_EQ (meter.heldPeak[0], std::pow (0.25f, 0.3f));
    EXPECT_FLOAT_EQ (meter.heldPeak[1], halfDisplay);
    EXPECT_NEAR (meter.decibels, -6.0206f, 1e-4);
}

TEST_F (VuMeterTest, FeedingZeroKeepsPeaksAndDecaysTheMeanSquares)
{
    configured (1000.0f);
    meter.feed (0.3f, -0.4f);
    const float before[2] { meter.meanSquare[0], meter.meanSquare[1] };

    meter.feed (0.0f, 0.0f);

    EXPECT_EQ (meter.peak[0], 0.3f);
    // The peak stores the absolute value, so −0.4 is kept as 0.4.
    EXPECT_EQ (meter.peak[1], 0.4f);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (meter.meanSquare[i], meter.meanSquareDecay * before[i]);
}

TEST_F (VuMeterTest, MeanSquareIsUpdatedInSinglePrecision)
{
    configured (48000.0f);
    struct Case { float start, v; };
    for (const auto& c : { Case { 0.0f, 0.7f }, Case { 0.3f, -0.9f }, Case { 0.123456f, 0.654321f } })
    {
        meter.meanSquare[0] = c.start;
        meter.feed (c.v, 0.0f);
        const float w = meter.meanSquareWeight, d = meter.meanSquareDecay;
        const float vv = c.v * c.v;
        const float weighted = vv * w;
        const float decayed = d * c.start;
        // Exact equality pins the form weight·v² + decay·start, each product rounded to float
        // before the sum.
        EXPECT_EQ (meter.meanSquare[0], weighted + decayed) << c.v;
    }
}

TEST_F (VuMeterTest, ConstantInputSettlesAtItsMeanSquare)
{
    struct Case { float x, rms; };
    // The display rms is (√2·√meanSquare)^0.3: for 0.5 that is 0.7071^0.3 ≈ 0.9012505.
    for (const auto& c : { Case { 0.5f, 0.9012505f }, Case { -0.25f, (float) std::pow (std::sqrt (2.0) * 0.25, 0.3) } })
    {
        // A weight of 0.5/1000 gives a time constant of 2000 frames; 60000 frames is 30 of them.
        configured (1000.0f);   // a time constant of 2000 frames
        for (int n = 0; n < 60000; ++n)
            meter.feed (c.x, c.x);
        meter.update();

        EXPECT_NEAR (meter.meanSquare[0], c.x * c.x, 1e-4) << c.x;
        EXPECT_NEAR (meter.rms[0], c.rms, 1e-4) << c.x;
        EXPECT_NEAR (meter.rms[1], c.rms, 1e-4) << c.x;
    }
}

TEST_F (VuMeterTest, NeverFedMeterOnlyCountsItsHoldsAndReadsSilence)
{
    meter.update();

    EXPECT_TRUE (meter.updated);
    EXPECT_EQ (meter.decibels, -1000.0f);
    for (int i = 0; i < 2; ++i)
    {
        // update restarts each countdown at the default 200 even with no input, and enabled stays
        // false because only configure sets it.
        EXPECT_EQ (meter.holdCounter[i], 200);
        EXPECT_EQ (meter.level[i], 0.0f);
        EXPECT_EQ (meter.heldPeak[i], 0.0f);
        EXPECT_EQ (meter.rms[i], 0.0f);
        EXPECT_EQ (meter.meanSquare[i], 0.0f);
    }
    EXPECT_FALSE (meter.enabled);
}

TEST_F (VuMeterTest, PeakFedAfterAnUpdateCountsInTheNextOne)
{
    configured();
    meter.feed (0.5f, 0.5f);
    meter.update();
    meter.feed (0.9f, 0.0f);
    // update zeroes the peak, so a feed after an update counts only in the next one.
    EXPECT_EQ (meter.peak[0], 0.9f);

    meter.update();
    EXPECT_FLOAT_EQ (meter.level[0], std::pow (0.9f, 0.3f));
    EXPECT_EQ (meter.peak[0], 0.0f);
}
