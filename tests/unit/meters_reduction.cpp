/*
 * Tests for the reduction meter, which takes a left and right reduction per frame through feed(),
 * keeps their peaks and a running mean square, and on each update() turns the larger held peak
 * into a gain readout in decibels. The tests read the meter's fields directly after each call, so
 * they pin the exact arithmetic. They cover the bar falling by decayStep, a held peak lasting a
 * fixed number of updates and then being cleared, and configure() deriving the ballistics from the
 * sample rate while leaving the bar and mean squares where they were.
 */
#include <gtest/gtest.h>
#include "editor/VuMeter.h"

#include <cmath>

namespace
{
    // update() repaints, which belongs to the message thread.
    class VuMeterReductionTest : public ::testing::Test
    {
    protected:
        // Creating the MessageManager singleton on the test thread gives update()'s repaint a
        // message thread; meter is already constructed by then, but no test calls update() before
        // this body runs.
        VuMeterReductionTest() { juce::MessageManager::getInstance(); }

        VuMeterReduction meter;

        // One feed per update, so each update sees exactly the pair fed just before it as its
        // peaks.
        void feedAndUpdate (float left, float right, int times = 1)
        {
            for (int i = 0; i < times; ++i)
            {
                meter.feed (left, right);
                meter.update();
            }
        }
    };
}

TEST_F (VuMeterReductionTest, ConstructionValues)
{
    // Unconfigured defaults; configure (192000) or configure (96000) gives 0.03 and 60 instead, as
    // the later tests show.
    EXPECT_EQ (meter.decayStep, 0.02f);
    EXPECT_EQ (meter.curvePower, 1.0f);
    EXPECT_EQ (meter.peakHoldTicks, 50);
    EXPECT_EQ (meter.meanSquareWeight, 0.00001f);
    EXPECT_EQ (meter.meanSquareDecay, 0.99999f);
    EXPECT_EQ (meter.decibels, 0.0f);
    EXPECT_FALSE (meter.updated);
}

TEST_F (VuMeterReductionTest, ReadoutIsTheGainOfTheLargestHeldReduction)
{
    // The readout is 20·log10 (1 − larger reduction), floored at −1000: 0.9 leaves a gain of 0.1,
    // giving −20 dB, and 0.5 leaves 0.5, giving −6.0206 dB; reductions of 1 or more leave no gain
    // and read the floor.
    struct Case { float left, right, decibels; const char* why; };
    const Case cases[] = {
        { 0.5f,  0.5f,  -6.0206f, "half the gain" },
        { 0.25f, 0.5f,  -6.0206f, "the larger reduction counts" },
        { 0.9f,  0.0f,  -20.0f,   "a tenth of the gain" },
        { 0.0f,  0.0f,  0.0f,     "no reduction" },
        { 1.0f,  0.2f,  -1000.0f, "no gain left" },
        { 0.1f,  1.5f,  -1000.0f, "more than the whole gain" },
    };

    for (const auto& c : cases)
    {
        // A fresh meter per case, so no value held from an earlier case can win the maximum.
        VuMeterReduction m;
        m.configure (192000.0f);
        m.feed (c.left, c.right);
        m.update();
        EXPECT_NEAR (m.decibels, c.decibels, 1e-3) << c.why;
    }
}

TEST_F (VuMeterReductionTest, HeldValueIsClearedSixtyUpdatesAfterTheLastMaximum)
{
    meter.configure (192000.0f);
    feedAndUpdate (0.5f, 0.5f);
    // At this rate a new maximum starts the countdown at 60.
    EXPECT_EQ (meter.holdCounter[0], 60);

    for (int k = 1; k < 60; ++k)
    {
        feedAndUpdate (0.2f, 0.2f);
        ASSERT_EQ (meter.heldPeak[0], 0.5f) << "update " << k;
        ASSERT_NEAR (meter.decibels, -6.0206f, 1e-3) << "update " << k;
    }

    // The 60th update after the maximum runs the counter out, and the held value is cleared to 0,
    // not kept.
    feedAndUpdate (0.2f, 0.2f);
    EXPECT_EQ (meter.heldPeak[0], 0.0f);
    EXPECT_EQ (meter.holdCounter[0], 0);
    EXPECT_EQ (meter.decibels, 0.0f) << "nothing held: full gain";

    // With nothing held, the current 0.2 is taken and the countdown restarts at 60.
    feedAndUpdate (0.2f, 0.2f);
    EXPECT_EQ (meter.heldPeak[0], 0.2f) << "the next update holds the current value";
    EXPECT_EQ (meter.holdCounter[0], 60);
}

TEST_F (VuMeterReductionTest, BarFallsByTheDecayStep)
{
    meter.configure (192000.0f);
    feedAndUpdate (0.5f, 0.0f);
    EXPECT_EQ (meter.level[0], 0.5f);

    // At this rate the bar falls 0.03 per update: 0.5 − 10·0.03 = 0.2.
    feedAndUpdate (0.0f, 0.0f, 10);
    EXPECT_NEAR (meter.level[0], 0.2f, 1e-6);

    // Ten more steps would reach −0.1, so the bar is clamped at 0.
    feedAndUpdate (0.0f, 0.0f, 10);
    EXPECT_EQ (meter.level[0], 0.0f);
}

TEST_F (VuMeterReductionTest, ConfigureClearsPeaksAndHeldValuesOnly)
{
    // Run on construction defaults, so the bar sits at the left value 0.6 before configure.
    feedAndUpdate (0.6f, 0.3f);
    meter.feed (0.4f, 0.4f);
    const float meanSquare = meter.meanSquare[0];
    const int counter = meter.holdCounter[0];
    ASSERT_GT (meanSquare, 0.0f);

    meter.configure (96000.0f);

    // The mean-square weight is 1.5 / sample rate, and the decay is its complement.
    const float weight = (1.0f / 96000.0f) * 1.5f;
    EXPECT_EQ (meter.meanSquareWeight, weight);
    EXPECT_EQ (meter.meanSquareDecay, 1.0f - weight);
    EXPECT_EQ (meter.peakHoldTicks, 60);
    EXPECT_EQ (meter.decayStep, 0.03f);
    EXPECT_EQ (meter.curvePower, 1.0f);
    EXPECT_EQ (meter.peak[0], 0.0f);
    EXPECT_EQ (meter.heldPeak[0], 0.0f);
    EXPECT_EQ (meter.heldPeak[1], 0.0f);
    EXPECT_EQ (meter.level[0], 0.6f);
    EXPECT_EQ (meter.meanSquare[0], meanSquare);
    EXPECT_EQ (meter.holdCounter[0], counter);

    meter.feed (0.0f, 0.0f);
    EXPECT_EQ (meter.meanSquare[0], (1.0f - weight) * meanSquare) << "the mean square decays on";
    meter.update();
    // The bar keeps its 0.6 across configure and falls by the new step: 0.6 − 0.03 = 0.57.
    EXPECT_NEAR (meter.level[0], 0.57f, 1e-6) << "the bar falls on from where it was";
}

TEST_F (VuMeterReductionTest, ConstantReductionSettlesAtItsRms)
{
    // A weight of 1.5/1000 = 0.0015 means a time constant of 1/0.0015 ≈ 667 frames; 20000 frames
    // is about 30 of them, so what remains of the start is negligible. With curvePower 1 the rms
    // is the plain root: √0.25 = 0.5 and √0.0625 = 0.25.
    meter.configure (1000.0f);   // a time constant of 667 frames
    for (int n = 0; n < 20000; ++n)
        meter.feed (0.5f, 0.25f);
    meter.update();

    EXPECT_NEAR (meter.rms[0], 0.5f, 1e-4);
    EXPECT_NEAR (meter.rms[1], 0.25f, 1e-4);
}

TEST_F (VuMeterReductionTest, NeverFedMeterOnlyCountsItsHoldsAndReadsFullGain)
{
    meter.update();

    EXPECT_TRUE (meter.updated);
    EXPECT_EQ (meter.decibels, 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        // Even with no input, update restarts each countdown at the default peakHoldTicks of 50.
        EXPECT_EQ (meter.holdCounter[i], 50);
        EXPECT_EQ (meter.level[i], 0.0f);
        EXPECT_EQ (meter.heldPeak[i], 0.0f);
        EXPECT_EQ (meter.rms[i], 0.0f);
    }
}

TEST_F (VuMeterReductionTest, FeedingZeroKeepsPeaksAndDecaysTheMeanSquares)
{
    meter.configure (1000.0f);
    meter.feed (0.3f, 0.6f);
    const float before = meter.meanSquare[1];

    // Feed keeps the maximum, so zero leaves the peaks alone, while the mean square becomes
    // decay·before plus weight·0.
    meter.feed (0.0f, 0.0f);

    EXPECT_EQ (meter.peak[0], 0.3f);
    EXPECT_EQ (meter.peak[1], 0.6f);
    EXPECT_EQ (meter.meanSquare[1], meter.meanSquareDecay * before);
}
