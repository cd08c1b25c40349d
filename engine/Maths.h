#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/**
    The transcendental functions of the audio path: exp, log, pow, sin, cos
    and sinh in single precision, tan and cos in double precision.

    They take the place of the C library's, whose results differ between
    platforms (and, with glibc, between processors with and without FMA)
    in the last bit: with these, every module computes the same bits. Every
    step is plain double-precision arithmetic, compiled like the rest of the
    project (SSE2, no contraction), on tables and polynomials of our own:
    engine/MathsTables.inc (tools/maths/make-tables.py) and the coefficients
    below (tools/maths/coefficients.sollya).

    The single-precision functions evaluate in double precision with a
    relative error of a few units of 2^-53 and round once, so their results
    are correctly rounded except where the exact value lies within that
    error of a midpoint between two floats ("tools/maths/reference.sh sweep" counts
    those), and always within one unit in the last place. The
    double-precision ones stay within one unit in the last place for
    |x| < 2^20, far beyond their callers' arguments. From 2^20 on, the
    reduction by pi/2 keeps its remainder to 2^-61 absolute only, so tan and
    cos there can be off by thousands of units, and by more still next to a
    multiple of pi/2.

    Each function states the arguments its callers give it, where the bound
    above is checked; other arguments still give a finite result (or the
    IEEE one for infinities and NaN) and never crash.
*/
namespace maths
{

namespace detail
{
#include "engine/MathsTables.inc"

inline std::uint64_t bitsOf (double x) noexcept { std::uint64_t b; std::memcpy (&b, &x, sizeof b); return b; }
inline std::uint32_t bitsOf (float x) noexcept { std::uint32_t b; std::memcpy (&b, &x, sizeof b); return b; }
inline double doubleFrom (std::uint64_t b) noexcept { double x; std::memcpy (&x, &b, sizeof x); return x; }

/** Added to a double below 2^51 in magnitude, rounds it to an integer
    (ties to even) and leaves that integer in the low bits of the sum. */
constexpr double roundingShift = 0x1.8p52;

/** z rounded to an integer (ties to even), for |z| < 2^51. */
inline double nearestInteger (double z) noexcept
{
    return (z + roundingShift) - roundingShift;
}

constexpr float infinity = std::numeric_limits<float>::infinity();

//==============================================================================
// exp: x 64/ln2 = k + u + d, where x times the leading 29 bits of 64/ln2 is
// exact (x has 24), so u is exact and |u| <= 1/2, and d, from the rest of
// 64/ln2, is below 2^-17. e^x = 2^(k/64) 2^(u/64) 2^(d/64): the power of two
// from expTable and the exponent field, 2^(u/64) from a degree-5 polynomial
// (fit error 2^-54.8), 2^(d/64) to second order, beside the polynomial so
// that it adds nothing to the latency. Relative error below 2^-51.

constexpr double expU1 = 0x1.62e42fefa3acp-7;
constexpr double expU2 = 0x1.ebfbdff82cp-15;
constexpr double expU3 = 0x1.c6b08cacp-23;
constexpr double expU4 = 0x1.3b2ac8p-31;
constexpr double expU5 = 0x1.627p-40;

/** 2^(k/64) from the table and the exponent field, for |k| < 2^16. */
inline double powerOfTwo (std::int32_t k) noexcept
{
    return doubleFrom (bitsOf (expTable[k & 63]) + ((std::uint64_t) (std::int64_t) (k >> 6) << 52));
}

/** e^x for |x| < 104. */
inline double expWide (float x) noexcept
{
    const double xd = x;
    const double z = xd * sixtyFourOverLn2High; // exact
    const double shifted = z + roundingShift;
    const auto k = (std::int32_t) (std::uint32_t) bitsOf (shifted); // the low bits hold k
    const double u = z - (shifted - roundingShift);                 // exact

    const double u2 = u * u, u4 = u2 * u2;
    const double p = (1.0 + u * expU1) + (u2 * (expU2 + u * expU3) + u4 * (expU4 + u * expU5));

    const double d = xd * expCorrection; // d ln2/64
    const double scale = powerOfTwo (k);
    return (scale + scale * (d + 0.5 * (d * d))) * p;
}

// exp2 (for pow): t = k/64 + f with |f| <= 1/128 (exact), or a little more
// where pow adds the small part of its exponent to f; 2^t = 2^(k/64) 2^f,
// 2^f from a degree-5 polynomial fitted for |f| <= 0.0135 (fit error 2^-55).

constexpr double exp2c1 = 0x1.62e42fefa39efp-1;
constexpr double exp2c2 = 0x1.ebfbdff818f6p-3;
constexpr double exp2c3 = 0x1.c6b08d7063c3p-5;
constexpr double exp2c4 = 0x1.3b2b0aeb6234p-7;
constexpr double exp2c5 = 0x1.5d87eb11cd4p-10;

/** 2^f for |f| <= 0.0135. */
inline double exp2Polynomial (double f) noexcept
{
    const double f2 = f * f, f4 = f2 * f2;
    return (1.0 + f * exp2c1) + (f2 * (exp2c2 + f * exp2c3) + f4 * (exp2c4 + f * exp2c5));
}

/** t split as k/64 + f, |f| <= 1/128, for |t| < 2^44: the shift's last
    place is 1/64, so the sum rounds t to k/64 and the difference is exact. */
inline double splitIn64ths (double t, std::int32_t& k) noexcept
{
    constexpr double shift = roundingShift / 64;
    const double shifted = t + shift;
    k = (std::int32_t) (std::uint32_t) bitsOf (shifted);
    return t - (shifted - shift);
}

/** 2^t for -151 <= t <= 129. */
inline double exp2Of (double t) noexcept
{
    std::int32_t k;
    const double f = splitIn64ths (t, k);
    return powerOfTwo (k) * exp2Polynomial (f);
}

//==============================================================================
// log: x = 2^e z with z in [0.7012, 1.4023); z = c (1 + r) for the centre c
// of one of 128 intervals, log x = e ln2 + log c + log(1 + r), |r| < 2^-8,
// log(1 + r) from a degree-6 polynomial (fit error 2^-55.5). The interval
// around 1 has c = 1, so near 1 the result keeps its relative accuracy.
// Relative error below 2^-51.

constexpr std::uint32_t logIntervalOffset = 0x3f338000;
constexpr double log3c = 0x1.555555551652p-2;
constexpr double log4c = -0x1.ffffffff86388p-3;
constexpr double log5c = 0x1.999b30f0205d4p-3;
constexpr double log6c = -0x1.5556c5a1bf274p-3;

// log2 (for pow): the same split, log2(1 + r) from a degree-6 polynomial
// (fit error 2^-56).
constexpr double log2c1 = 0x1.71547652b82fep0;
constexpr double log2c2 = -0x1.71547652b82fep-1;
constexpr double log2c3 = 0x1.ec709dc35b638p-2;
constexpr double log2c4 = -0x1.715476526b9fdp-2;
constexpr double log2c5 = 0x1.2777d9be4d39cp-2;
constexpr double log2c6 = -0x1.ec72a1353d83ep-3;

/** The split of a positive normal float x = 2^e c (1 + r). */
struct LogSplit
{
    int e, i;   // the power of two, the interval of c
    double r;
};

inline LogSplit splitForLog (std::uint32_t ix) noexcept
{
    const std::uint32_t tmp = ix - logIntervalOffset;
    const int i = (int) ((tmp >> 16) & 127);
    // z as a double straight from its bits: the fraction moves up by 29
    // places and the exponent field takes the other bias.
    const std::uint32_t iz = ix - (tmp & 0xff800000u);
    const double z = doubleFrom (((std::uint64_t) iz << 29) + ((std::uint64_t) (1023 - 127) << 52));
    // Exact: 24 by 29 significant bits, then a difference below 2^-7.
    return { (std::int32_t) tmp >> 23, i, z * logInverse[i] - 1.0 };
}

/** log x for the bits of a positive normal float x. */
inline double logOf (std::uint32_t ix) noexcept
{
    const auto [e, i, r] = splitForLog (ix);
    const double r2 = r * r, r4 = r2 * r2;
    const double start = (double) e * ln2 + logOfCentre[i];
    return ((start + r) + r2 * (-0.5 + r * log3c)) + r4 * ((log4c + r * log5c) + r2 * log6c);
}

/** log2 x for the bits of a positive normal float x. */
inline double log2Of (std::uint32_t ix) noexcept
{
    const auto [e, i, r] = splitForLog (ix);
    const double r2 = r * r, r4 = r2 * r2;
    const double start = (double) e + log2OfCentre[i];
    return ((start + r * log2c1) + r2 * (log2c2 + r * log2c3)) + r4 * ((log2c4 + r * log2c5) + r2 * log2c6);
}

/** The bits of a positive float that is zero, subnormal, negative, infinite
    or NaN fail this test. */
inline bool isPositiveNormal (std::uint32_t ix) noexcept
{
    return ix - 0x00800000u < 0x7f000000u;
}

// pow: y log2 x = y (e + log2 c) + y log2(1 + r). The first part, known
// before the polynomial, chooses k/64; the rest joins the fraction f, which
// stays within 0.0135 for |y| <= 1. Relative error below 2^-51 (1 + |t|)
// for the exponent t. A normal x and |y| <= 1 keep |t| below 128, so the
// result lies between 2^-128 and 2^128: a normal double, which rounds once
// to a float, subnormal or not.

/** x^y for the bits of a positive normal float x and |y| <= 1. */
inline double powWide (std::uint32_t ix, float y) noexcept
{
    const auto [e, i, r] = splitForLog (ix);
    const double yd = y;
    const double leading = yd * ((double) e + log2OfCentre[i]);

    std::int32_t k;
    const double leadingRest = splitIn64ths (leading, k);

    const double r2 = r * r, r4 = r2 * r2;
    const double p = (r * log2c1 + r2 * (log2c2 + r * log2c3)) + r4 * ((log2c4 + r * log2c5) + r2 * log2c6);
    return powerOfTwo (k) * exp2Polynomial (leadingRest + yd * p);
}

//==============================================================================
// sin and cos, single precision: x 128/pi = k + v, where x times the
// leading 29 bits of 128/pi is exact, less k exact too, and the rest of
// 128/pi adds below 2^-11 for |x| < 2^14. sin x = sin(k pi/128) cos(v pi/128)
// + cos(k pi/128) sin(v pi/128) with both from sinTable, |v| <= 1/2, the
// sine and cosine of v pi/128 from polynomials of degrees 5 and 4 (fit
// errors 2^-55, 2^-52.7). The reduction keeps 2^-69 absolute; beyond 2^14,
// reduceLarge works from the digits of 1/(2 pi) and keeps 2^-52 relative.
// Relative error below 2^-50, except within 2^-19 of a zero, where the
// absolute error stays below 2^-69.

constexpr double sinV1 = 0x1.921fb54442d18p-6;
constexpr double sinV3 = -0x1.4abbce62424a9p-19;
constexpr double sinV5 = 0x1.466b4cf5738dfp-34;
constexpr double cosV2 = -0x1.3bd3cc9bbf8p-12;
constexpr double cosV4 = 0x1.03c1798p-26;

/** x = (k + v) pi/128 for a finite |x| of at least 2^14 (Maths.cpp). */
void reduceLarge (float x, int& k, double& v) noexcept;

/** x = (k + v) pi/128, |v| <= 1/2 (plus rounding), for |x| < 2^14. */
inline void reduceToPiOver128 (float x, int& k, double& v) noexcept
{
    const double xd = x;
    const double z = xd * oneTwentyEightOverPiHigh; // exact
    const double shifted = z + roundingShift;
    k = (std::int32_t) (std::uint32_t) bitsOf (shifted);
    v = (z - (shifted - roundingShift)) + xd * oneTwentyEightOverPiLow;
}

/** sin((k + v) pi/128) for |v| <= 1/2. */
inline double sinOf (int k, double v) noexcept
{
    const double v2 = v * v;
    const double sinV = v * (sinV1 + v2 * (sinV3 + v2 * sinV5));
    const double cosV = 1.0 + v2 * (cosV2 + v2 * cosV4);
    return sinTable[k & 255] * cosV + sinTable[(k + 64) & 255] * sinV;
}

//==============================================================================
// Double precision: a value as the unevaluated sum of two doubles, and the
// exact sum and product of two doubles (products by Dekker's splitting, as
// the build has no fused multiply-add).

struct DoubleDouble
{
    double high, low;
};

inline DoubleDouble twoSum (double a, double b) noexcept
{
    const double s = a + b;
    const double bb = s - a;
    return { s, (a - (s - bb)) + (b - bb) };
}

/** a + b exactly, for |a| >= |b|. */
inline DoubleDouble fastTwoSum (double a, double b) noexcept
{
    const double s = a + b;
    return { s, b - (s - a) };
}

inline DoubleDouble twoProduct (double a, double b) noexcept
{
    constexpr double splitter = 0x1p27 + 1.0;
    const double ca = splitter * a, cb = splitter * b;
    const double aHigh = ca - (ca - a), aLow = a - aHigh;
    const double bHigh = cb - (cb - b), bLow = b - bHigh;
    const double p = a * b;
    return { p, ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow };
}

// sin and cos, double precision: x = k pi/2 + r with |r| <= pi/4 as a
// double-double (pi/2 in three parts, exact below |x| = 2^20; beyond,
// reduceLarge keeps 2^-61 absolute); sin r = r + r^3 s(r^2) and
// cos r = 1 - r^2/2 + r^4 c(r^2) with the fitted tails s and c (fit errors
// 2^-61) and the leading terms in double-double: both come out as
// double-doubles with a relative error below 2^-54.

constexpr double sinTail3 = -0x1.5555555555554p-3;
constexpr double sinTail5 = 0x1.1111111110fp-7;
constexpr double sinTail7 = -0x1.a01a019fcep-13;
constexpr double sinTail9 = 0x1.71de3a004p-19;
constexpr double sinTail11 = -0x1.ae63f26p-26;
constexpr double sinTail13 = 0x1.60e8bp-33;
constexpr double sinTail15 = -0x1.91p-41;
constexpr double cosTail4 = 0x1.555555555555p-5;
constexpr double cosTail6 = -0x1.6c16c16c15cp-10;
constexpr double cosTail8 = 0x1.a01a019dd8p-16;
constexpr double cosTail10 = -0x1.27e4f8f2p-22;
constexpr double cosTail12 = 0x1.1eea93p-29;
constexpr double cosTail14 = -0x1.9008p-37;

/** x = k pi/2 + r for a finite |x| of at least 2^20 (Maths.cpp). */
void reduceLarge (double x, int& k, DoubleDouble& r) noexcept;

/** x = k pi/2 + r, |r| <= pi/4 (plus rounding); x must be finite. */
inline void reduceToHalfPi (double x, int& k, DoubleDouble& r) noexcept
{
    if (std::abs (x) <= 0x1.921fb54442d18p-1)
    {
        k = 0;
        r = { x, 0.0 };
        return;
    }

    if (! (std::abs (x) < 0x1p20))
        return reduceLarge (x, k, r);

    const double kd = nearestInteger (x * twoOverPi);
    k = (int) kd;
    // The first two products are exact (32 significant bits by at most 21),
    // the first difference too; the rest is carried in double-double.
    const DoubleDouble a = twoSum (x - kd * halfPi1, -(kd * halfPi2));
    r = twoSum (a.high, a.low - kd * halfPi3);
}

inline DoubleDouble sinOf (DoubleDouble r) noexcept
{
    const double z = r.high * r.high;
    const double tail = (r.high * z) * (sinTail3 + z * (sinTail5 + z * (sinTail7 + z * (sinTail9
                            + z * (sinTail11 + z * (sinTail13 + z * sinTail15))))));
    // sin(high + low) = sin(high) + low cos(high), to the precision kept.
    return fastTwoSum (r.high, tail + (r.low - r.low * 0.5 * z));
}

inline DoubleDouble cosOf (DoubleDouble r) noexcept
{
    const DoubleDouble z = twoProduct (r.high, r.high);
    const double halfZ = 0.5 * z.high;
    const double w = 1.0 - halfZ;
    const double wError = (1.0 - w) - halfZ; // exact
    const double tail = (z.high * z.high) * (cosTail4 + z.high * (cosTail6 + z.high * (cosTail8
                            + z.high * (cosTail10 + z.high * (cosTail12 + z.high * cosTail14)))));
    // cos(high + low) = cos(high) - low sin(high), to the precision kept.
    return fastTwoSum (w, (wError - 0.5 * z.low) + (tail - r.high * r.low));
}

/** (a.high + a.low) / (b.high + b.low), rounded. */
inline double divide (DoubleDouble a, DoubleDouble b) noexcept
{
    const double q = a.high / b.high;
    const DoubleDouble p = twoProduct (q, b.high);
    const double remainder = (((a.high - p.high) - p.low) + a.low) - q * b.low;
    return q + remainder / b.high;
}

//==============================================================================
// The arguments the fast paths leave out (Maths.cpp).
float expBeyond (float x) noexcept;
float logBeyond (float x) noexcept;
float powBeyond (float x, float y) noexcept;
float sinBeyond (float x) noexcept;
float cosBeyond (float x) noexcept;

// The single-precision functions in double precision, before their one
// rounding, on their fast paths' arguments (the tests hold these to the
// exact values too).

/** sin x for 2^-12 <= |x| < 2^14. */
inline double sinWide (float x) noexcept
{
    int k;
    double r;
    reduceToPiOver128 (x, k, r);
    return sinOf (k, r);
}

/** cos x for |x| < 2^14. */
inline double cosWide (float x) noexcept
{
    int k;
    double r;
    reduceToPiOver128 (x, k, r);
    return sinOf (k + 64, r);
}

/** sinh x for |x| < 90. */
inline double sinhWide (float x) noexcept
{
    const double xd = x;

    if (std::abs (x) < 0.5f)
    {
        // x + x^3 q(x^2), q fitted on [0, 1/4] (fit error 2^-55).
        const double z = xd * xd;
        const double q = 0x1.5555555555555p-3 + z * (0x1.11111111112c7p-7 + z * (0x1.a01a019f7adb3p-13
                           + z * (0x1.71de3bd757e7p-19 + z * (0x1.ae60faa64a746p-26 + z * 0x1.645500821bf55p-33))));
        return xd + (xd * z) * q;
    }

    // (e^|x| - e^-|x|) / 2 loses at most a factor coth(1/2) = 2.2 of accuracy.
    const double e = expWide (std::abs (x));
    const double magnitude = 0.5 * (e - 1.0 / e);
    return x < 0.0f ? -magnitude : magnitude;
}

// Limits of the fast paths, on the bits of |x|.
constexpr std::uint32_t magnitudeMask = 0x7fffffffu;
constexpr std::uint32_t bitsOf87 = 0x42ae0000u;       // 87.0f
constexpr std::uint32_t bitsOf1 = 0x3f800000u;        // 1.0f
constexpr std::uint32_t bitsOfTiny = 0x39800000u;     // 2^-12
constexpr std::uint32_t bitsOfLarge = 0x46800000u;    // 2^14

} // namespace detail

//==============================================================================
/** e^x.

    Callers: the detector of modes 3 and 4 ([1e-6, 88.72283]), the attack and
    release speeds ([0, 6]), the bass high-pass cutoff ([2.77, 6.45]) and the
    smoother cutoffs ([0, 3.41]). Overflows to infinity above 88.72283 and
    underflows to 0 below -103.97.
*/
inline float exp (float x) noexcept
{
    if ((detail::bitsOf (x) & detail::magnitudeMask) < detail::bitsOf87)
        return (float) detail::expWide (x);

    return detail::expBeyond (x);
}

/** The natural logarithm.

    Callers: the envelope of modes 3 and 4 ([1, 2^63]). Zero and negative
    numbers give minus infinity.
*/
inline float log (float x) noexcept
{
    const auto ix = detail::bitsOf (x);

    if (detail::isPositiveNormal (ix))
        return (float) detail::logOf (ix);

    return detail::logBeyond (x);
}

/** x^y for a base that is a gain: a negative base counts as 0.

    Callers: the gain computer (base [0, 2^27], exponent [0, 1]), the
    threshold and the band gains (base 10, exponents [-2, 0.5]). x^0 and 1^y
    are 1, even for a NaN; otherwise a NaN gives a NaN.
*/
inline float pow (float x, float y) noexcept
{
    const auto ix = detail::bitsOf (x);

    // x^0 and 1^y come out as exactly 1 here too.
    if (detail::isPositiveNormal (ix) && (detail::bitsOf (y) & detail::magnitudeMask) <= detail::bitsOf1)
        return (float) detail::powWide (ix, y);

    return detail::powBeyond (x, y);
}

/** The sine of x radians.

    Callers: the limiter ([-1.5707964, 1.5707964]), the sine shaping of
    modes 3 and 4 ([-225, 225]) and the band filters' design ((0, 3.12]).
*/
inline float sin (float x) noexcept
{
    const auto magnitude = detail::bitsOf (x) & detail::magnitudeMask;

    if (magnitude - detail::bitsOfTiny < detail::bitsOfLarge - detail::bitsOfTiny)
        return (float) detail::sinWide (x);

    return detail::sinBeyond (x);
}

/** The cosine of x radians.

    Callers: the band filters' design ((0, 3.12]).
*/
inline float cos (float x) noexcept
{
    if ((detail::bitsOf (x) & detail::magnitudeMask) < detail::bitsOfLarge)
        return (float) detail::cosWide (x);

    return detail::cosBeyond (x);
}

/** The hyperbolic sine.

    Callers: the band filters' design, always at 0.99. Overflows to
    infinity beyond |x| = 89.41599.
*/
inline float sinh (float x) noexcept
{
    if (std::abs (x) < 90.0f)
        return (float) detail::sinhWide (x);

    return x != x ? x : std::copysign (detail::infinity, x);
}

/** The tangent of x radians, in double precision: within one unit in the
    last place for |x| < 2^20 (see above).

    Callers: the smoothers' Butterworth design ([0, 0.499 pi]; below 0.024
    for the cutoffs of at most 30 Hz at four times a host rate of at least
    1 kHz that the engine gives them).
*/
inline double tan (double x) noexcept
{
    if (std::abs (x) <= 0x1p-4)
    {
        // x + x^3 t(x^2), t fitted on [0, 1/256] (fit error 2^-55): the tail
        // is below x/300, so its rounding errors hardly count. Keeps the
        // sign of zero.
        const double z = x * x;
        const double t = 0x1.5555555555555p-2 + z * (0x1.111111111117fp-3 + z * (0x1.ba1ba1c668ebep-5
                           + z * (0x1.664ee410f0b73p-6 + z * 0x1.237bb08f751d5p-7)));
        return x + (x * z) * t;
    }

    if (! (std::abs (x) <= std::numeric_limits<double>::max()))
        return x - x;

    int k;
    detail::DoubleDouble r;
    detail::reduceToHalfPi (x, k, r);
    const auto s = detail::sinOf (r), c = detail::cosOf (r);
    return (k & 1) == 0 ? detail::divide (s, c) : -detail::divide (c, s);
}

/** The cosine of x radians, in double precision: within one unit in the
    last place for |x| < 2^20 (see above).

    Callers: the smoothers' Butterworth design (pi/8 and 3 pi/8 for order 4;
    (0, pi/2) for any order).
*/
inline double cos (double x) noexcept
{
    if (! (std::abs (x) <= std::numeric_limits<double>::max()))
        return x - x;

    int k;
    detail::DoubleDouble r;
    detail::reduceToHalfPi (x, k, r);

    switch (k & 3)
    {
        case 0:  return detail::cosOf (r).high;
        case 1:  return -detail::sinOf (r).high;
        case 2:  return -detail::cosOf (r).high;
        default: return detail::sinOf (r).high;
    }
}

// The precision of each call is part of the sound: a call with the other
// precision is a mistake, not a conversion.
double exp (double) = delete;
double log (double) = delete;
double pow (double, double) = delete;
double sin (double) = delete;
double sinh (double) = delete;
float tan (float) = delete;

} // namespace maths
