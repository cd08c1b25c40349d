/*
 * Checks the Butterworth low-pass design and its cascade processing against a frequency response
 * computed here from each section's coefficients. Each section is evaluated on the unit circle as
 * gain times (1 + d1 z^-1 + d2 z^-2) over (1 - c1 z^-1 - c2 z^-2), and the cascade is the product
 * of these responses. The tests cover unity DC gain per section, half power at the cutoff, the
 * first-order last section of odd orders, limits on the order, the empty cascade, step settling,
 * and exact agreement between the whole cascade and its sections run one at a time.
 */
#include <gtest/gtest.h>
#include "engine/ButterworthSections.h"

#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.141592653589793;

    // The minus signs in the denominator mean c1 and c2 are feedback terms added in the difference
    // equation; w is in radians per sample, so z1 is e^(-jw).
    std::complex<double> sectionResponse (const ButterworthSections& s, int i, double w)
    {
        const std::complex<double> z1 = std::polar (1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        return s.sectionGain[i] * (1.0 + s.d1[i] * z1 + s.d2[i] * z2)
               / (1.0 - s.c1[i] * z1 - s.c2[i] * z2);
    }

    // Multiplies the first count section responses; a count of 0 leaves the magnitude at 1.
    double cascadeMagnitude (const ButterworthSections& s, int count, double w)
    {
        std::complex<double> h = 1.0;
        for (int i = 0; i < count; ++i)
            h *= sectionResponse (s, i, w);
        return std::abs (h);
    }
}

TEST (ButterworthLowPass, DesignHasUnityDcGainPerSectionAndHalfPowerAtTheCutoff)
{
    struct Case { int order, sections; double cutoff, rate; };
    // The section count is the order halved and rounded up: order 5 gives 3 and order 22 gives 11.
    const Case cases[] = {
        { 4,  2,  630.0,   384000.0 },
        { 4,  2,  47904.0, 96000.0 },
        { 1,  1,  1000.0,  48000.0 },
        { 2,  1,  5000.0,  44100.0 },
        { 3,  2,  200.0,   192000.0 },
        { 5,  3,  10000.0, 48000.0 },
        { 22, 11, 3000.0,  48000.0 },
    };

    for (const auto& c : cases)
    {
        ButterworthSections s;
        int count = -1;
        designButterworthLowPass (c.cutoff, 1.0 / c.rate, c.order, s, count);
        ASSERT_EQ (count, c.sections) << "order " << c.order;

        for (int i = 0; i < count; ++i)
            EXPECT_NEAR (std::abs (sectionResponse (s, i, 0.0)), 1.0, 1e-9) << "order " << c.order << " section " << i;

        EXPECT_NEAR (cascadeMagnitude (s, count, 2.0 * pi * c.cutoff / c.rate), std::sqrt (0.5), 1e-9) << "order " << c.order;
        // Only when the octave above the cutoff lies below Nyquist must the response there fall
        // under half power: 47904 Hz at 96 kHz skips this check.
        if (2.0 * c.cutoff < 0.5 * c.rate)
        {
            EXPECT_LT (cascadeMagnitude (s, count, 2.0 * pi * 2.0 * c.cutoff / c.rate), std::sqrt (0.5)) << "order " << c.order;
        }
    }
}

TEST (ButterworthLowPass, OddOrdersEndWithAFirstOrderSection)
{
    ButterworthSections s;
    int count = 0;
    designButterworthLowPass (1000.0, 1.0 / 48000.0, 3, s, count);
    ASSERT_EQ (count, 2);
    // The numerator 1 + 2z^-1 + z^-2 is a double zero at Nyquist; the last section, 1 + z^-1 with
    // c2 at 0, is first order.
    EXPECT_EQ (s.d1[0], 2.0);
    EXPECT_EQ (s.d2[0], 1.0);
    EXPECT_EQ (s.d1[1], 1.0);
    EXPECT_EQ (s.d2[1], 0.0);
    EXPECT_EQ (s.c2[1], 0.0);
}

TEST (ButterworthLowPass, OrdersOutsideTheTablesAreLimited)
{
    struct Case { int order, sections; };
    // Zero or negative orders give no sections, and anything above 22 stops at 11 sections, the
    // same as order 22.
    for (const auto& c : { Case { 0, 0 }, Case { -3, 0 }, Case { 23, 11 }, Case { 1000, 11 } })
    {
        ButterworthSections s;
        int count = -1;
        designButterworthLowPass (1000.0, 1.0 / 48000.0, c.order, s, count);
        EXPECT_EQ (count, c.sections) << "order " << c.order;
    }
}

TEST (ButterworthLowPass, EmptyCascadePassesItsInput)
{
    ButterworthSections s;
    ButterworthState state;
    EXPECT_EQ (processButterworthSections (0.375, 0, s, state), 0.375);
}

TEST (ButterworthLowPass, StepResponseSettlesAtOne)
{
    ButterworthSections s;
    ButterworthState state;
    int count = 0;
    designButterworthLowPass (2000.0, 1.0 / 48000.0, 4, s, count);

    double y = 0.0;
    for (int i = 0; i < 5000; ++i)
        y = processButterworthSections (1.0, count, s, state);

    EXPECT_NEAR (y, 1.0, 1e-12);
}

TEST (ButterworthLowPass, CascadeEqualsSectionBySectionExactly)
{
    // Eleven sections cover every grouping a faster loop might use.
    ButterworthSections all;
    ButterworthState allState;
    int count = 0;
    designButterworthLowPass (3000.0, 1.0 / 48000.0, 21, all, count);
    ASSERT_EQ (count, 11);

    ButterworthSections single[11];
    ButterworthState singleState[11];
    for (int i = 0; i < count; ++i)
    {
        single[i].c1[0] = all.c1[i];
        single[i].c2[0] = all.c2[i];
        single[i].d1[0] = all.d1[i];
        single[i].d2[0] = all.d2[i];
        single[i].sectionGain[0] = all.sectionGain[i];
    }

    for (int n = 0; n < 200; ++n)
    {
        const double x = std::sin (0.37 * n) + (n % 7 == 0 ? 0.5 : 0.0);
        double y = x;
        for (int i = 0; i < count; ++i)
            y = processButterworthSections (y, 1, single[i], singleState[i]);

        // The equality is exact, so the cascade must perform the same arithmetic in the same order
        // as the single-section calls.
        ASSERT_EQ (processButterworthSections (x, count, all, allState), y) << "sample " << n;
    }
}
