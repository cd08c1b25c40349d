/*
 * Checks a stereo smoother that runs a low-pass Butterworth cascade with a slew limit on its
 * output during a start-up ramp, and redesigns the cascade lazily when its cutoff changes.
 * ReferenceCascade builds the same cascade from the shared design and processing functions with no
 * slew limit, so the tests can demand bit-identical outputs once the ramp is over. The tests cover
 * the stored settings, the first-call reset, the ramp, the cutoff limit, the 0.01 Hz redesign
 * threshold with its call-count wrap, and the fact that section states survive a redesign.
 */
#include <gtest/gtest.h>
#include "engine/SmoothingFilter.h"

#include <cmath>

namespace
{
    // The cascade a smoother runs, without its slew limit.
    struct ReferenceCascade
    {
        ButterworthSections sections;
        ButterworthState state[2];
        int count = 0;

        ReferenceCascade (double cutoff, double rate)
        {
            // The second argument is the sample period; order 4 gives two sections, written into
            // sections with their number in count.
            designButterworthLowPass (cutoff, 1.0 / rate, 4, sections, count);
        }

        // Each channel keeps its own state, so channel 0 and channel 1 must each be fed once per
        // smoother call to keep pace with it.
        double process (int channel, double x) { return processButterworthSections (x, count, sections, state[channel]); }
    };

    SmoothingFilter smootherAt (double cutoff, double rate)
    {
        SmoothingFilter f;
        f.setCutoff (cutoff, rate);
        return f;
    }

    // Feeds the same value to both channels for the given number of calls.
    void run (SmoothingFilter& f, int calls, double value = 1.0)
    {
        for (int i = 0; i < calls; ++i)
        {
            double l = value, r = value;
            f.processStereo (l, r);
        }
    }
}

TEST (SmoothingFilter, ConstructionValues)
{
    const SmoothingFilter f;
    EXPECT_EQ (f.cutoff, 630.0);
    EXPECT_EQ (f.order, 4);
    EXPECT_EQ (f.rate, 96000.0);
    // 0.49900001287460327 is 0.499f widened to double, so the limit is worked out in double from a
    // float factor.
    EXPECT_EQ (f.cutoffLimit, 96000.0 * 0.49900001287460327);
    EXPECT_EQ (f.callCount, 0);
    EXPECT_EQ (f.rampFactor, 0.05);
    EXPECT_EQ (f.rampCallsLeft, 6000u);
    EXPECT_TRUE (f.resetPending);
    EXPECT_EQ (f.sectionCount[0], 0);
}

TEST (SmoothingFilter, SetCutoffStoresSettingsOnly)
{
    auto f = smootherAt (630.0, 384000.0);
    run (f, 10);
    f.setCutoff (1000.0, 192000.0);
    EXPECT_EQ (f.cutoff, 1000.0);
    EXPECT_EQ (f.rate, 192000.0);
    EXPECT_EQ (f.cutoffLimit, 192000.0 * 0.49900001287460327);
    // Ten calls have already used ten ramp calls, and setCutoff does not restart the ramp.
    EXPECT_EQ (f.rampCallsLeft, 5990u);
    EXPECT_FALSE (f.resetPending);
    // setCutoff only stores the new settings; the design happens lazily at the next processStereo
    // call.
    EXPECT_EQ (f.lastDesignedCutoff[0], 630.0) << "no design before the next call";
}

TEST (SmoothingFilter, FirstCallClearsAndDesignsBothChannels)
{
    auto f = smootherAt (630.0, 384000.0);
    // Values poked into the state must be cleared by the first call, which the zero outputs below
    // confirm.
    f.sectionState[0].s1[0] = 5.0;
    f.sectionState[1].s2[1] = -5.0;

    double l = 0.0, r = 0.0;
    f.processStereo (l, r);

    EXPECT_EQ (l, 0.0);
    EXPECT_EQ (r, 0.0);
    // Order 4 gives two second-order sections for each channel.
    EXPECT_EQ (f.sectionCount[0], 2);
    EXPECT_EQ (f.sectionCount[1], 2);
    EXPECT_EQ (f.lastDesignedCutoff[0], 630.0);
    EXPECT_EQ (f.lastDesignedCutoff[1], 630.0);
    EXPECT_EQ (f.callCount, 1);
    EXPECT_FALSE (f.resetPending);
}

TEST (SmoothingFilter, StartUpRampFadesInThenFollowsTheCascadeExactly)
{
    const double rate = 384000.0;
    auto f = smootherAt (630.0, rate);
    ReferenceCascade reference (630.0, rate);

    double previous = 0.0;
    for (int call = 1; call <= 6200; ++call)
    {
        double l = 1.0, r = 1.0;
        f.processStereo (l, r);
        const double expected = reference.process (0, 1.0);
        reference.process (1, 1.0);

        if (call < 6000)
        {
            // Summing every cap from call 1 to 5999 gives 0.05 · 17997000 / 384000², about
            // 6.10e-6, which is the origin of this bound.
            ASSERT_LT (l, 0.0000062) << "call " << call;
            // Each call's rise is capped at (6000 - call) · 0.05 / rate²; at call 1 that is 5999 ·
            // 0.05 / 384000², about 2.03e-9, and the 1e-9 factor allows for rounding.
            ASSERT_LE (l - previous, (6000 - call) * 0.05 / (rate * rate) * (1.0 + 1e-9)) << "call " << call;
        }
        else
        {
            // From call 6000 the output equals the reference exactly, so the slew limit acted only
            // on the output and never on the cascade state.
            ASSERT_EQ (l, expected) << "call " << call;
        }

        ASSERT_EQ (r, l) << "call " << call;
        previous = l;
    }

    EXPECT_GT (previous, 0.5) << "the cascade has long risen towards 1 by then";
    EXPECT_EQ (f.rampCallsLeft, 0u);
    // Once the ramp is over, the step is left at 1e20, far too large to limit anything.
    EXPECT_EQ (f.slewStep[0], 1.0e20);
}

TEST (SmoothingFilter, CutoffAboveTheLimitIsDesignedAtTheLimit)
{
    auto f = smootherAt (300000.0, 384000.0);
    run (f, 1);

    // At 384 kHz the limit is about 191616 Hz, well below the requested 300 kHz.
    const double limit = 384000.0 * (double) 0.499f;
    EXPECT_EQ (f.lastDesignedCutoff[0], limit);
    EXPECT_EQ (f.lastDesignedCutoff[1], limit);

    ReferenceCascade reference (limit, 384000.0);
    EXPECT_EQ (f.sections[0].c1[0], reference.sections.c1[0]);
    EXPECT_EQ (f.sections[1].sectionGain[1], reference.sections.sectionGain[1]);
}

TEST (SmoothingFilter, SmallCutoffChangesWaitUntilTheyAddUpOrTheCountWraps)
{
    struct Case { double firstStep, secondStep, designedAfterFirst, designedAfterSecond; const char* why; };
    const Case cases[] = {
        { 0.005,  0.010, 630.0,   630.015, "two small steps add up past 0.01 Hz" },
        { 0.0099, 0.0,   630.0,   630.0,   "below 0.01 Hz stays" },
        { 0.01,   0.0,   630.0,   630.0,   "0.01 Hz stays (the float 0.01f is a little less)" },
        { 0.0101, 0.0,   630.0101, 630.0101, "above 0.01 Hz redesigns" },
        { -0.02,  0.0,   629.98,  629.98,  "downward change" },
    };

    for (const auto& c : cases)
    {
        // Three warm-up calls get past the first-call design, so only the later setCutoff changes
        // can trigger a redesign.
        auto f = smootherAt (630.0, 96000.0);
        run (f, 3);
        f.setCutoff (630.0 + c.firstStep, 96000.0);
        run (f, 1);
        EXPECT_DOUBLE_EQ (f.lastDesignedCutoff[0], c.designedAfterFirst) << c.why;
        // The second target is measured from the last designed cutoff rather than from the
        // previous setting, so small steps can add up; 0.005 and then 0.010 reach 630.015, which
        // is 0.015 away.
        f.setCutoff (630.0 + c.firstStep + c.secondStep, 96000.0);
        run (f, 1);
        EXPECT_DOUBLE_EQ (f.lastDesignedCutoff[0], c.designedAfterSecond) << c.why;
        EXPECT_DOUBLE_EQ (f.lastDesignedCutoff[1], c.designedAfterSecond) << c.why;
    }
}

TEST (SmoothingFilter, CallCountWrapForcesARedesign)
{
    auto f = smootherAt (630.0, 96000.0);
    run (f, 3);
    f.setCutoff (630.005, 96000.0);
    // 65535 is the last value before the count wraps, and the call that wraps it still keeps the
    // old design.
    f.callCount = 65535;

    run (f, 1);
    EXPECT_EQ (f.callCount, 0);
    EXPECT_EQ (f.lastDesignedCutoff[0], 630.0);

    // The call that starts from the wrapped count redesigns even though 0.005 Hz is below the
    // threshold, and it does so for both channels.
    run (f, 1);
    EXPECT_EQ (f.callCount, 1);
    EXPECT_EQ (f.lastDesignedCutoff[0], 630.005);
    EXPECT_EQ (f.lastDesignedCutoff[1], 630.005);
}

TEST (SmoothingFilter, RedesignKeepsTheSectionStates)
{
    auto f = smootherAt (630.0, 96000.0);
    // 6000 calls use up the whole ramp, so the next output carries no slew limit and can be
    // compared exactly.
    run (f, 6000, 0.75);

    ButterworthState kept = f.sectionState[0];
    ReferenceCascade redesigned (700.0, 96000.0);
    // The kept state is run through the 700 Hz sections, which shows the redesign replaces only
    // the coefficients and leaves the section states as they were.
    const double expected = processButterworthSections (0.25, redesigned.count, redesigned.sections, kept);

    f.setCutoff (700.0, 96000.0);
    double l = 0.25, r = 0.25;
    f.processStereo (l, r);
    EXPECT_EQ (l, expected);
}
