#include "engine/Maths.h"

// The arguments the fast paths of Maths.h leave out: special values,
// results beyond the normal floats, and sines and cosines of arguments far
// beyond what the plug-in gives them, kept so that every finite argument
// has a sound result.

namespace maths::detail
{
namespace
{
    /** The fraction of (m 2^e) / (2 pi), as a 64-bit fixed-point number,
        for an integer m < 2^53 and -32 <= e <= 971: the product of m with
        128 digits of 1/(2 pi) from the first that reaches the fraction, in
        32-bit pieces (the 32-bit builds have no wider product). The digits
        not used weigh less than 2^-64. */
    std::uint64_t turnFraction (std::uint64_t m, int e) noexcept
    {
        const int first = e + 32; // bit index of digit e + 1, after the zero word
        const int word = first >> 5, shift = first & 31;
        std::uint32_t w[4];

        for (int i = 0; i < 4; ++i)
        {
            const std::uint64_t pair = ((std::uint64_t) inverseTwoPiBits[word + i] << 32)
                                       | inverseTwoPiBits[word + i + 1];
            w[i] = (std::uint32_t) (pair >> (32 - shift));
        }

        const auto mLow = (std::uint32_t) m, mHigh = (std::uint32_t) (m >> 32);
        auto low = [] (std::uint64_t v) { return v & 0xffffffffu; };
        auto high = [] (std::uint64_t v) { return v >> 32; };

        // m w modulo 2^128, 32 bits at a time from the bottom; only the top
        // two pieces are kept.
        const std::uint64_t a0 = (std::uint64_t) mLow * w[3];
        const std::uint64_t a1 = (std::uint64_t) mLow * w[2], b1 = (std::uint64_t) mHigh * w[3];
        const std::uint64_t a2 = (std::uint64_t) mLow * w[1], b2 = (std::uint64_t) mHigh * w[2];
        const std::uint64_t a3 = (std::uint64_t) mLow * w[0], b3 = (std::uint64_t) mHigh * w[1];

        const std::uint64_t s1 = high (a0) + low (a1) + low (b1);
        const std::uint64_t s2 = high (s1) + high (a1) + high (b1) + low (a2) + low (b2);
        const std::uint64_t s3 = high (s2) + high (a2) + high (b2) + low (a3) + low (b3);
        return (low (s3) << 32) | low (s2);
    }

    /** A signed 64-bit integer as the nearest double (one rounding), without
        the 32-bit builds' x87 conversion. */
    double toDouble (std::int64_t v) noexcept
    {
        const auto highPart = (std::int32_t) (v >> 32);
        const auto lowPart = (std::uint32_t) v;
        return (double) highPart * 0x1p32 + (double) lowPart;
    }

    /** A fraction of a turn (in 2^-64 turns) split into the nearest multiple of
        2^-unitBits turns, counted modulo 2^(64 - unitBits), and the signed rest. */
    struct NearestMultiple
    {
        std::uint64_t nearest;
        std::int64_t rest;
    };

    NearestMultiple nearestMultiple (std::uint64_t turns, int unitBits) noexcept
    {
        const std::uint64_t nearest = (turns + (1ull << (unitBits - 1))) >> unitBits;
        return { nearest, (std::int64_t) (turns - (nearest << unitBits)) };
    }
} // namespace

void reduceLarge (float x, int& k, double& v) noexcept
{
    const std::uint32_t bits = bitsOf (x);
    const std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;
    const int e = (int) ((bits >> 23) & 0xff) - 150;

    // In 256ths of a turn: the nearest multiple k and the rest.
    const auto [nearest, rest] = nearestMultiple (turnFraction (m, e), 56);

    const bool negative = (bits >> 31) != 0;
    k = negative ? -(int) nearest : (int) nearest;
    const double rest256ths = toDouble (rest) * 0x1p-56;
    v = negative ? -rest256ths : rest256ths;
}

void reduceLarge (double x, int& k, DoubleDouble& r) noexcept
{
    const std::uint64_t bits = bitsOf (x);
    const std::uint64_t m = (bits & 0xfffffffffffffull) | (1ull << 52);
    const int e = (int) ((bits >> 52) & 0x7ff) - 1075;

    // In quarter turns: the nearest multiple k and the rest.
    const auto [nearest, rest] = nearestMultiple (turnFraction (m, e), 62);

    const bool negative = (bits >> 63) != 0;
    k = negative ? -(int) nearest : (int) nearest;
    // The rest exactly as two doubles, times 2 pi / 2^64 in double-double.
    const double restHigh = toDouble (rest);
    const double restLow = toDouble (rest - (std::int64_t) restHigh);
    const DoubleDouble product = twoProduct (restHigh, twoPiOver2To64High);
    const DoubleDouble radians = fastTwoSum (product.high, product.low + (restHigh * twoPiOver2To64Low
                                                                          + restLow * twoPiOver2To64High));
    r = negative ? DoubleDouble { -radians.high, -radians.low } : radians;
}

float expBeyond (float x) noexcept
{
    if (! (x > -104.0f)) // exp(-103.98) is below half the smallest float
        return x != x ? x : 0.0f;

    if (x > 89.0f)
        return infinity;

    return (float) expWide (x); // infinity above 88.72283; subnormal below -87.33654
}

float logBeyond (float x) noexcept
{
    if (x != x || x == infinity)
        return x;

    if (! (x > 0.0f)) // zero and negative numbers
        return -infinity;

    // A subnormal number: scaled into the normal range, then the scale taken off.
    return (float) logOf (bitsOf (x * 0x1p23f) - (23u << 23));
}

float powBeyond (float x, float y) noexcept
{
    if (y == 0.0f || x == 1.0f)
        return 1.0f;

    if (x != x || y != y)
        return x + y;

    std::uint32_t ix = bitsOf (x);

    if (! isPositiveNormal (ix))
    {
        if (! (x > 0.0f))
            return y > 0.0f ? 0.0f : infinity;

        if (x == infinity)
            return y > 0.0f ? infinity : 0.0f;

        ix = bitsOf (x * 0x1p23f) - (23u << 23);
    }

    const double t = (double) y * log2Of (ix);

    if (! (t < 128.0))
        return infinity;

    if (t < -151.0)
        return 0.0f;

    return (float) exp2Of (t);
}

float sinBeyond (float x) noexcept
{
    if (std::abs (x) < 0x1p-12f) // sin x rounds to x; keeps the sign of zero
        return x;

    if (! (std::abs (x) <= std::numeric_limits<float>::max()))
        return x - x; // NaN for infinities and NaN

    int k;
    double v;
    reduceLarge (x, k, v);
    return (float) sinOf (k, v);
}

float cosBeyond (float x) noexcept
{
    if (! (std::abs (x) <= std::numeric_limits<float>::max()))
        return x - x;

    int k;
    double v;
    reduceLarge (x, k, v);
    return (float) sinOf (k + 64, v);
}
} // namespace maths::detail
