/*
 * Checks OnePoleLowPass's default coefficients and how setCutoff derives new ones. The input
 * weight is six times the cutoff over the rate, clamped to the range 0 to 1.88. The feedback is
 * one minus that weight, and the filter state is left as it was.
 */
#include <gtest/gtest.h>
#include "engine/OnePoleLowPass.h"

TEST (OnePoleLowPass, ConstructionValues)
{
    const OnePoleLowPass f;
    EXPECT_EQ (f.inputWeight, 1.88f);
    EXPECT_EQ (f.feedback, -0.88f);
    EXPECT_EQ (f.lowPassed[0], 0.0f);
    EXPECT_EQ (f.lowPassed[1], 0.0f);
    EXPECT_EQ (f.previousInput[0], 0.0f);
    EXPECT_EQ (f.previousInput[1], 0.0f);
}

TEST (OnePoleLowPass, WeightIsSixTimesCutoffOverRateWithinLimits)
{
    struct Case { float fs, cutoff, inputWeight, feedback; const char* why; };
    // For example, 6 * 100 / 384000 gives 0.0015625, 6 * 1880 / 6000 gives exactly 1.88, and 6 *
    // 8000 / 48000 gives 1.
    const Case cases[] = {
        { 48000.0f,  0.0f,    0.0f,  1.0f,   "no cutoff: no low-pass" },
        { 48000.0f,  -100.0f, 0.0f,  1.0f,   "negative cutoff clamps to 0" },
        { 48000.0f,  8000.0f, 1.0f,  0.0f,   "c = 1" },
        { 6000.0f,   1880.0f, 1.88f, -0.88f, "exactly at the limit" },
        { 1000.0f,   1000.0f, 1.88f, -0.88f, "c = 6 is limited to 1.88" },
        { 48000.0f,  1.0e9f,  1.88f, -0.88f, "far above the limit" },
        { 384000.0f, 100.0f,  0.0015625f, 1.0f - 0.0015625f, "typical low cutoff" },
    };

    for (const auto& c : cases)
    {
        OnePoleLowPass f;
        f.lowPassed[0] = 0.5f;
        f.previousInput[1] = 0.25f;
        f.setCutoff (c.fs, c.cutoff);
        EXPECT_FLOAT_EQ (f.inputWeight, c.inputWeight) << c.why;
        EXPECT_FLOAT_EQ (f.feedback, c.feedback) << c.why;
        EXPECT_EQ (f.lowPassed[0], 0.5f) << "state is kept: " << c.why;
        EXPECT_EQ (f.previousInput[1], 0.25f) << "state is kept: " << c.why;
    }
}

TEST (OnePoleLowPass, DegenerateRateNeverGivesNonFiniteWeights)
{
    OnePoleLowPass f;
    // A rate and cutoff of 0 must give weight 0 and feedback 1, not the result of 0 divided by 0.
    f.setCutoff (0.0f, 0.0f);
    EXPECT_EQ (f.inputWeight, 0.0f);
    EXPECT_EQ (f.feedback, 1.0f);
}
