// The engine's maths against correctly rounded references (MPFR, 200 bits),
// frozen in tests/golden/maths by tools/maths/reference.cpp: each caller's
// range densely, and the edges. A single-precision result must be the
// correctly rounded one unless the exact value lies within 2^-20 units of a
// midpoint, and its double-precision value before the rounding must keep
// the error bound engine/Maths.h states (a float result alone would hide
// most faults of a polynomial); a double-precision result must be within
// one unit in the last place. tools/maths/reference.sh sweep runs every
// float argument.
#include <gtest/gtest.h>
#include "engine/Maths.h"
#include "helpers/Golden.h"
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
template <typename Float, typename Bits>
Float fromBits (Bits b)
{
    Float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

struct Reference
{
    std::vector<double> arguments; // each exact as a double
    double expected;               // the correctly rounded result
    double distance;               // (exact - expected) in gaps toward the exact value
    double exact = 0.0;            // the exact value rounded to a double (single-precision functions)
};

/** The lines of a reference table; the argument and result words are float
    bits (8 hex digits) or double bits (16). */
std::vector<Reference> readReferences (const std::string& name, int argumentCount, bool isDouble)
{
    std::ifstream in (testhelpers::goldenFile ("maths", name + ".txt"));
    std::vector<Reference> references;
    std::string line;

    auto value = [isDouble] (const std::string& word)
    {
        const auto bits = std::stoull (word, nullptr, 16);
        return isDouble ? fromBits<double> ((std::uint64_t) bits) : (double) fromBits<float> ((std::uint32_t) bits);
    };

    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;

        std::istringstream words (line);
        std::string word;
        Reference r;

        for (int i = 0; i < argumentCount; ++i)
        {
            words >> word;
            r.arguments.push_back (value (word));
        }

        words >> word;
        r.expected = value (word);
        words >> r.distance;

        if (words >> word)
            r.exact = fromBits<double> ((std::uint64_t) std::stoull (word, nullptr, 16));

        references.push_back (r);
    }

    return references;
}

struct Function
{
    const char* name;
    int argumentCount;
    bool isDouble;
    std::function<double (const std::vector<double>&)> evaluate;

    /** The double-precision value before the final rounding, where the fast
        path takes the arguments; NaN elsewhere. */
    std::function<double (const std::vector<double>&)> wide = {};

    /** The bound on |wide - exact| that the header states. */
    std::function<double (const std::vector<double>&, double exact)> bound = {};
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double relative (double exact, double bits) { return std::abs (exact) * std::ldexp (1.0, (int) -bits); }

/** sin (quarterTurns 0) or cos (64) of a finite x before the rounding, on
    either reduction. */
double sinOrCosWide (float x, int quarterTurns)
{
    if (! std::isfinite (x))
        return nan;

    if (std::abs (x) < 0x1p14f)
        return quarterTurns == 0 ? maths::detail::sinWide (x) : maths::detail::cosWide (x);

    int k;
    double v;
    maths::detail::reduceLarge (x, k, v);
    return maths::detail::sinOf (k + quarterTurns, v);
}

const Function functions[] {
    { "exp", 1, false, [] (auto& a) { return (double) maths::exp ((float) a[0]); },
      [] (auto& a) { return std::abs (a[0]) < 87.0 ? maths::detail::expWide ((float) a[0]) : nan; },
      [] (auto&, double exact) { return relative (exact, 51); } },
    { "log", 1, false, [] (auto& a) { return (double) maths::log ((float) a[0]); },
      [] (auto& a)
      {
          const auto bits = maths::detail::bitsOf ((float) a[0]);
          return maths::detail::isPositiveNormal (bits) ? maths::detail::logOf (bits) : nan;
      },
      [] (auto&, double exact) { return relative (exact, 51); } },
    { "pow", 2, false, [] (auto& a) { return (double) maths::pow ((float) a[0], (float) a[1]); },
      [] (auto& a)
      {
          const auto bits = maths::detail::bitsOf ((float) a[0]);
          return maths::detail::isPositiveNormal (bits) && std::abs (a[1]) <= 1.0 ? maths::detail::powWide (bits, (float) a[1]) : nan;
      },
      // The exponent's own error grows with its size.
      [] (auto&, double exact) { return relative (exact, 51) * (1.0 + std::abs (std::log2 (exact))); } },
    { "sin", 1, false, [] (auto& a) { return (double) maths::sin ((float) a[0]); },
      [] (auto& a) { return std::abs (a[0]) >= 0x1p-12 ? sinOrCosWide ((float) a[0], 0) : nan; },
      [] (auto&, double exact) { return relative (exact, 50) + 0x1p-60; } },
    { "cos", 1, false, [] (auto& a) { return (double) maths::cos ((float) a[0]); },
      [] (auto& a) { return sinOrCosWide ((float) a[0], 64); },
      [] (auto&, double exact) { return relative (exact, 50) + 0x1p-60; } },
    { "sinh", 1, false, [] (auto& a) { return (double) maths::sinh ((float) a[0]); },
      [] (auto& a) { return std::abs (a[0]) < 90.0 ? maths::detail::sinhWide ((float) a[0]) : nan; },
      [] (auto&, double exact) { return relative (exact, 50); } },
    { "tan_double", 1, true, [] (auto& a) { return maths::tan (a[0]); } },
    { "cos_double", 1, true, [] (auto& a) { return maths::cos (a[0]); } },
};

/** The neighbour of expected on the side of the exact value. */
double neighbourTowardExact (double expected, double distance, bool isDouble)
{
    const double direction = distance >= 0 ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity();
    return isDouble ? std::nextafter (expected, direction)
                    : (double) std::nextafter ((float) expected, (float) direction);
}

std::string describe (const Function& f, const Reference& r, double result)
{
    char text[256];
    std::snprintf (text, sizeof text, "%s(%a%s%a) = %a, expected %a (exact value %+.6f units beyond it)", f.name,
                   r.arguments[0], r.arguments.size() > 1 ? ", " : "", r.arguments.size() > 1 ? r.arguments[1] : 0.0,
                   result, r.expected, r.distance);
    return text;
}

class MathsAccuracy : public ::testing::TestWithParam<Function> {};

TEST_P (MathsAccuracy, MatchesTheCorrectlyRoundedReference)
{
    const auto& f = GetParam();
    const auto references = readReferences (f.name, f.argumentCount, f.isDouble);
    ASSERT_GT (references.size(), 250u) << "reference table " << f.name << " missing or short";

    int misrounded = 0, wideChecked = 0;

    for (const auto& r : references)
    {
        const double result = f.evaluate (r.arguments);

        if (f.wide)
        {
            const double wide = f.wide (r.arguments);

            if (! std::isnan (wide))
            {
                ++wideChecked;
                EXPECT_LE (std::abs (wide - r.exact), f.bound (r.arguments, r.exact))
                    << describe (f, r, result) << "; before rounding " << std::hexfloat << wide << " against "
                    << r.exact << std::defaultfloat << ", error 2^" << std::log2 (std::abs (wide - r.exact) / std::abs (r.exact))
                    << " relative";
            }
        }

        if (std::isnan (r.expected))
        {
            EXPECT_TRUE (std::isnan (result)) << describe (f, r, result);
            continue;
        }

        if (result == r.expected && std::signbit (result) == std::signbit (r.expected))
            continue;

        // The other neighbour of the exact value is within one unit; a float
        // result may take it only where the exact value is this close to the
        // midpoint that a double-precision evaluation cannot tell.
        const bool withinOneUnit = result == neighbourTowardExact (r.expected, r.distance, f.isDouble);
        const bool nearMidpoint = std::abs (r.distance) > 0.5 - 0x1p-20;
        EXPECT_TRUE (withinOneUnit && (f.isDouble || nearMidpoint)) << describe (f, r, result);
        ++misrounded;
    }

    if (misrounded > 0)
        std::printf ("%s: %d of %zu results not correctly rounded, all within one unit\n", f.name, misrounded,
                     references.size());

    if (f.wide)
    {
        EXPECT_GT (wideChecked, 200) << "too few arguments on the fast path";
    }
}

INSTANTIATE_TEST_SUITE_P (Functions, MathsAccuracy, ::testing::ValuesIn (functions),
                          [] (const auto& parameter) { return std::string (parameter.param.name); });

//==============================================================================
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nanf = std::numeric_limits<float>::quiet_NaN();

struct SpecialCase
{
    const char* what;
    float result;
    float expected; // NaN: any NaN
};

TEST (MathsSpecialValues, GiveTheirDocumentedResults)
{
    const SpecialCase cases[] {
        { "exp(NaN)", maths::exp (nanf), nanf },
        { "exp(+inf)", maths::exp (inf), inf },
        { "exp(-inf)", maths::exp (-inf), 0.0f },
        { "exp(89) overflows", maths::exp (89.0f), inf },
        { "exp(-104) underflows", maths::exp (-104.0f), 0.0f },
        { "log(NaN)", maths::log (nanf), nanf },
        { "log(+inf)", maths::log (inf), inf },
        { "log(0)", maths::log (0.0f), -inf },
        { "log of a negative number", maths::log (-2.0f), -inf },
        { "log(1)", maths::log (1.0f), 0.0f },
        { "pow(x, 0)", maths::pow (0.3f, 0.0f), 1.0f },
        { "pow(NaN, 0)", maths::pow (nanf, 0.0f), 1.0f },
        { "pow(1, NaN)", maths::pow (1.0f, nanf), 1.0f },
        { "pow(NaN, y)", maths::pow (nanf, 0.5f), nanf },
        { "pow(x, NaN)", maths::pow (0.5f, nanf), nanf },
        { "pow(0, y > 0)", maths::pow (0.0f, 0.7f), 0.0f },
        { "pow(0, y < 0)", maths::pow (0.0f, -0.7f), inf },
        { "pow of a negative base", maths::pow (-0.5f, 0.7f), 0.0f },
        { "pow(inf, y > 0)", maths::pow (inf, 0.5f), inf },
        { "pow(inf, y < 0)", maths::pow (inf, -0.5f), 0.0f },
        { "pow overflows", maths::pow (0x1p27f, 5.0f), inf },
        { "pow underflows", maths::pow (1e-30f, 5.0f), 0.0f },
        { "pow(x < 1, +inf)", maths::pow (0.5f, inf), 0.0f },
        { "pow(x > 1, +inf)", maths::pow (2.0f, inf), inf },
        { "sin(NaN)", maths::sin (nanf), nanf },
        { "sin(inf)", maths::sin (inf), nanf },
        { "cos(-inf)", maths::cos (-inf), nanf },
        { "sinh(NaN)", maths::sinh (nanf), nanf },
        { "sinh(-inf)", maths::sinh (-inf), -inf },
        { "sinh(100)", maths::sinh (100.0f), inf },
        { "tan(NaN)", (float) maths::tan ((double) nanf), nanf },
        { "tan(inf)", (float) maths::tan ((double) inf), nanf },
        { "cos double (inf)", (float) maths::cos ((double) inf), nanf },
    };

    for (const auto& c : cases)
    {
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (c.result)) << c.what << " gave " << c.result;
        else
            EXPECT_EQ (c.result, c.expected) << c.what;
    }
}

TEST (MathsSpecialValues, SignOfZeroSurvivesTheOddFunctions)
{
    for (float zero : { 0.0f, -0.0f })
    {
        EXPECT_EQ (std::signbit (maths::sin (zero)), std::signbit (zero));
        EXPECT_EQ (std::signbit (maths::sinh (zero)), std::signbit (zero));
        EXPECT_EQ (std::signbit (maths::tan ((double) zero)), std::signbit (zero));
    }
}

TEST (MathsSpecialValues, EveryFiniteArgumentGivesAFiniteResult)
{
    // Powers of two and their neighbours across the whole finite range.
    for (int e = -149; e <= 127; ++e)
    {
        for (float scale : { 1.0f, 1.0000001f, 1.9999999f })
        {
            for (float sign : { 1.0f, -1.0f })
            {
                const float x = sign * std::ldexp (scale, e);
                EXPECT_TRUE (std::isfinite (maths::sin (x))) << "sin " << x;
                EXPECT_TRUE (std::isfinite (maths::cos (x))) << "cos " << x;
                EXPECT_LE (std::abs (maths::sin (x)), 1.0f) << "sin " << x;
                EXPECT_FALSE (std::isnan (maths::exp (x))) << "exp " << x;
                EXPECT_FALSE (std::isnan (maths::log (x))) << "log " << x;
                EXPECT_FALSE (std::isnan (maths::pow (x, 0.37f))) << "pow " << x;
                EXPECT_FALSE (std::isnan (maths::sinh (x))) << "sinh " << x;
                EXPECT_FALSE (std::isnan (maths::tan ((double) x))) << "tan " << x;
                EXPECT_LE (std::abs (maths::cos ((double) x)), 1.0) << "cos double " << x;
            }
        }
    }
}
} // namespace
