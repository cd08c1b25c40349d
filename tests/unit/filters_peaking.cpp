/*
 * Checks a single peaking EQ band: its state after construction, the small gain range that leaves
 * it inactive, its coefficients against closed-form expressions, its response at DC and at its
 * centre, its sample-by-sample output and when it skips a repeated design. The helpers design a
 * band through setParameters and evaluate its transfer function in double precision from the
 * stored single-precision coefficients. The impulse test rebuilds the band's difference equation
 * in double precision and compares it with processStereo sample by sample.
 */
#include <gtest/gtest.h>
#include "engine/PeakingFilter.h"

#include <cmath>
#include <complex>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Magnitude of the band's response at angle w, from its coefficients.
    double magnitudeAt (const PeakingFilter& f, double w)
    {
        // z1 is e^-jw and z2 is e^-2jw, so the quotient is H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 +
        // a1 z^-1 + a2 z^-2); at w = 0 both are 1 and the result is simply the sum of the b's over
        // the sum of the a's.
        const std::complex<double> z1 = std::polar (1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        return std::abs (((double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z2)
                         / ((double) f.a0 + (double) f.a1 * z1 + (double) f.a2 * z2));
    }

    // The angle the band is designed at: single precision, limited to 3.12.
    float designAngle (float fs, float f)
    {
        // The angle is worked out in double and then rounded to float, and the limit is compared
        // in double; for example fs 18000 and f 9000 give pi, about 3.1416, which is above 3.12
        // and so returns 3.12f.
        const auto w = (float) (twoPi * f / fs);
        return (double) w > 3.12 ? 3.12f : w;
    }

    PeakingFilter designed (float fs, float gainDb, float f)
    {
        PeakingFilter filter;
        filter.setParameters (fs, gainDb, f);
        return filter;
    }
}

// The -1 values are what a default-constructed band holds before any setParameters call, and a0 of
// zero means no coefficients have been written yet.
TEST (PeakingFilter, ConstructionLeavesTheBandInactiveWithUnsetCache)
{
    const PeakingFilter f;
    EXPECT_FALSE (f.active);
    EXPECT_EQ (f.cachedSampleRate, -1.0f);
    EXPECT_EQ (f.cachedFrequency, -1.0f);
    EXPECT_EQ (f.cachedGain, -1.0f);
    EXPECT_EQ (f.cachedBandwidth, -1.0f);
    EXPECT_EQ (f.a0, 0.0f);
}

// Gains with a magnitude up to 0.02 dB leave the band inactive, while 0.0201 activates it in
// either direction.
TEST (PeakingFilter, GainsWithinTwoHundredthsOfADecibelLeaveTheBandInactive)
{
    struct Case { float gainDb; bool active; const char* why; };
    const Case cases[] = {
        { 0.0f,     false, "no gain" },
        { 0.02f,    false, "upper edge is still inactive" },
        { -0.02f,   false, "lower edge is still inactive" },
        { 0.0201f,  true,  "just above the edge" },
        { -0.0201f, true,  "just below the edge" },
        { 12.0f,    true,  "boost" },
        { -24.0f,   true,  "cut" },
    };

    for (const auto& c : cases)
    {
        const auto f = designed (192000.0f, c.gainDb, 800.0f);
        EXPECT_EQ (f.active, c.active) << c.why;
        // The requested gain is cached unchanged, but the bandwidth is always cached as 4 whatever
        // the call, because setParameters takes no bandwidth argument.
        EXPECT_EQ (f.cachedGain, c.gainDb) << c.why;
        EXPECT_EQ (f.cachedBandwidth, 4.0f) << c.why;
        // An inactive band still gets a full design, so switching it on again needs no fresh
        // coefficients.
        EXPECT_NE (f.a0, 0.0f) << "coefficients are written either way: " << c.why;
    }
}

TEST (PeakingFilter, InactiveBandPassesSamplesAndResumesFromItsOldHistory)
{
    PeakingFilter f = designed (48000.0f, 6.0f, 800.0f);
    for (float x : { 0.5f, -0.25f, 0.125f })
    {
        // The right input is the negated left input, so the two channel histories end up different
        // and can be told apart below.
        float r = -x;
        f.processStereo (x, r);
    }
    // Snapshots both channel histories before the inactive stretch, to be compared once the band
    // is active again.
    const auto left = f.left, right = f.right;

    // A gain of 0 dB makes the band inactive, and the exact equalities below show that samples
    // pass through it bit for bit.
    f.setParameters (48000.0f, 0.0f, 800.0f);
    float l = 0.7f, r = -0.3f;
    f.processStereo (l, r);
    EXPECT_EQ (l, 0.7f);
    EXPECT_EQ (r, -0.3f);

    f.setParameters (48000.0f, 6.0f, 800.0f);
    // These checks come after the pass-through sample as well, so neither the inactive processing
    // nor the reactivating design touched the history.
    EXPECT_EQ (f.left.x1, left.x1);
    EXPECT_EQ (f.left.x2, left.x2);
    EXPECT_EQ (f.left.y1, left.y1);
    EXPECT_EQ (f.left.y2, left.y2);
    EXPECT_EQ (f.right.x1, right.x1);
    EXPECT_EQ (f.right.y2, right.y2);
}

TEST (PeakingFilter, DesignHasTheFixedBandwidthAndTheLimitedAngle)
{
    struct Case { float fs, gainDb, f; const char* why; };
    const Case cases[] = {
        { 192000.0f, 6.0f,   9000.0f, "high band" },
        { 192000.0f, -12.0f, 800.0f,  "mid band" },
        { 176400.0f, 3.0f,   150.0f,  "low band" },
        { 18000.0f,  6.0f,   9000.0f, "at Nyquist: angle limited to 3.12" },
        { 8000.0f,   -6.0f,  9000.0f, "above Nyquist: angle limited to 3.12" },
    };

    // The test expects alpha to be sinh(0.99) times sin w at every angle, including the limited
    // ones.
    const double sinhLimit = std::sinh (0.99);

    for (const auto& c : cases)
    {
        const auto f = designed (c.fs, c.gainDb, c.f);
        const double w = designAngle (c.fs, c.f);
        // a is 10^(gain/40), the amplitude of half the gain in dB; 6 dB gives about 1.4125.
        const double a = std::pow (10.0, c.gainDb / 40.0);

        EXPECT_NEAR (f.b1, -2.0 * std::cos (w), 1e-6) << c.why;
        // The numerator and denominator share the middle coefficient exactly, not just to within
        // rounding.
        EXPECT_EQ (f.a1, f.b1) << c.why;
        EXPECT_NEAR (f.b0 + f.b2, 2.0, 1e-6) << c.why;
        // Each pair sums to 2 because the design gives b0, b2 = 1 ± alpha·a and a0, a2 = 1 ±
        // alpha/a.
        EXPECT_NEAR (f.a0 + f.a2, 2.0, 1e-6) << c.why;

        // alpha from both halves of the design
        EXPECT_NEAR ((f.b0 - f.b2) / (2.0 * a), sinhLimit * std::sin (w), 2e-6) << c.why;
        // In the denominator, a0 - a2 is 2·alpha/a, so multiplying by a/2 must give the same alpha
        // found in the numerator.
        EXPECT_NEAR ((f.a0 - f.a2) * a / 2.0, sinhLimit * std::sin (w), 2e-6) << c.why;
    }

    // The limit is visible: cos 3.12 differs from cos pi by 1.3e-4.
    EXPECT_NEAR (designed (18000.0f, 6.0f, 9000.0f).b1, -2.0 * std::cos (3.12), 1e-6);
}

// A peaking band leaves DC alone and reaches its full gain at the centre frequency, so both ends
// of the response are checked.
TEST (PeakingFilter, ActiveBandHasUnityGainAtDcAndTheDesignGainAtItsCentre)
{
    struct Case { float fs, gainDb, f; };
    const Case cases[] = {
        { 192000.0f, 6.0f, 9000.0f },
        { 192000.0f, -18.0f, 800.0f },
        { 176400.0f, 0.5f, 150.0f },
        { 384000.0f, -3.0f, 150.0f },
        { 48000.0f, 12.0f, 9000.0f },
    };

    for (const auto& c : cases)
    {
        const auto f = designed (c.fs, c.gainDb, c.f);

        // At DC the sums of the single-precision coefficients cancel down to
        // 2 - 2 cos w, so their rounding limits how close to 1 the gain gets.
        const double w = designAngle (c.fs, c.f);
        // 8 · 2^-24 is a few float roundings near 1, divided by the size the cancelling sums
        // shrink to; at 192 kHz and 9 kHz w is about 0.2945, 2 - 2 cos w about 0.0861 and the
        // tolerance about 5.5e-6, while at 176.4 kHz and 150 Hz it widens to about 0.0167.
        const double dcTolerance = 8.0 * 0x1p-24 / (2.0 - 2.0 * std::cos (w));
        EXPECT_NEAR (magnitudeAt (f, 0.0), 1.0, dcTolerance) << c.f;
        // The centre is evaluated at the unlimited angle in double, which matches the design angle
        // here because every case lies far below the 3.12 limit.
        EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (f, twoPi * c.f / c.fs)), c.gainDb, 0.01) << c.f;
    }
}

TEST (PeakingFilter, ProcessingSettlesOnDcAndKeepsChannelsApart)
{
    auto f = designed (48000.0f, 9.0f, 800.0f);
    float l = 0.0f, r = 0.0f;

    // processStereo overwrites its arguments, so the inputs are restored on each pass; 20000
    // samples give the band time to settle at its DC gain of 1.
    for (int i = 0; i < 20000; ++i)
    {
        l = 0.25f;
        r = 0.0f;
        f.processStereo (l, r);
    }

    EXPECT_NEAR (l, 0.25f, 1e-4);
    // A right channel fed only zeros must stay exactly zero, which it can only do if none of the
    // left channel's state reaches it.
    EXPECT_EQ (r, 0.0f);
}

TEST (PeakingFilter, ImpulseResponseFollowsTheDifferenceEquation)
{
    auto f = designed (48000.0f, -9.0f, 9000.0f);
    // Dividing by a0 gives the normalised coefficients of the difference equation the band is
    // expected to run.
    const double b0 = f.b0 / (double) f.a0, b1 = f.b1 / (double) f.a0, b2 = f.b2 / (double) f.a0;
    const double a1 = f.a1 / (double) f.a0, a2 = f.a2 / (double) f.a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (int n = 0; n < 64; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        // Direct form I: the output mixes the current and two past inputs with the two past
        // outputs, and the histories then shift by one sample.
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;

        float l = (float) x, r = (float) (-x);
        f.processStereo (l, r);
        ASSERT_NEAR (l, y, 1e-5) << "sample " << n;
        // Negating every input negates every rounded product and sum, so the right channel matches
        // -l exactly when both channels compute in the same way.
        ASSERT_EQ (r, -l) << "sample " << n;
    }
}

TEST (PeakingFilter, RepeatedSettingsSkipTheDesignOnlyWhileActive)
{
    struct Case { float gainDb, secondFrequency; bool designedAgain; const char* why; };
    const Case cases[] = {
        { 6.0f, 800.0f, false, "active band, same settings: skipped" },
        { 0.0f, 800.0f, true,  "inactive band is designed on every call" },
        { 6.0f, 801.0f, true,  "active band, new frequency" },
    };

    for (const auto& c : cases)
    {
        auto f = designed (48000.0f, c.gainDb, 800.0f);
        // A redesign rewrites b0, so whether the marker survives the second call shows whether the
        // design ran.
        const float marker = 123.0f;
        f.b0 = marker;
        f.setParameters (48000.0f, c.gainDb, c.secondFrequency);
        // Only an active band with unchanged settings skips its design; an inactive band is
        // redesigned even when nothing has changed.
        EXPECT_EQ (f.b0 != marker, c.designedAgain) << c.why;
    }
}

TEST (PeakingFilter, ZeroFrequencyGivesAFiniteTransparentBand)
{
    // 0/0 in the bandwidth term takes the same limit as every other angle.
    auto f = designed (48000.0f, 6.0f, 0.0f);
    // At w = 0, sin w is 0 and cos w is 1, so alpha is 0 and the coefficients become b = a = (1,
    // -2, 1); the identical numerator and denominator make the band pass the samples through.
    EXPECT_TRUE (std::isfinite (f.b0) && std::isfinite (f.a0));
    float l = 0.5f, r = -0.5f;
    f.processStereo (l, r);
    EXPECT_FLOAT_EQ (l, 0.5f);
    EXPECT_FLOAT_EQ (r, -0.5f);
}
