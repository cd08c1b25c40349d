// Checks engine/Maths.h against MPFR's correctly rounded results.
//
//   maths-reference golden DIR     writes the reference tables the unit
//                                   tests read (tests/golden/maths)
//   maths-reference sweep [NAME]   every float argument of the single-
//                                   precision functions (pow: 2^28 pairs
//                                   from its callers' ranges) and 2^24
//                                   arguments of the double-precision ones
//
// Build and run with tools/maths/reference.sh (needs Debian's libmpfr-dev).
#include "engine/Maths.h"
#include "tests/helpers/SplitMix64.h"
#include <mpfr.h>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
//==============================================================================
// Correctly rounded references.

using MpfrFunction = int (*) (mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

/** result = f(args[0]), or args[0]^args[1] for pow, rounded to result's
    precision; returns MPFR's ternary value. */
int evaluate (mpfr_ptr result, MpfrFunction f, const std::vector<double>& args, bool isPow)
{
    // Both operands get 53 bits, so any double argument, including a widened float, is held
    // exactly. y is set up and freed even when only one argument is used.
    mpfr_t x, y;
    mpfr_inits2 (53, x, y, (mpfr_ptr) nullptr);
    mpfr_set_d (x, args[0], MPFR_RNDN);
    int inexact;

    if (isPow)
    {
        mpfr_set_d (y, args[1], MPFR_RNDN);
        // For pow the function pointer is ignored, which is why callers pass nullptr with isPow
        // true; args must then hold two values.
        inexact = mpfr_pow (result, x, y, MPFR_RNDN);
    }
    else
    {
        // Here f must be non-null, and only the first element of args is read.
        inexact = f (result, x, MPFR_RNDN);
    }

    mpfr_clears (x, y, (mpfr_ptr) nullptr);
    // This is MPFR's ternary value. It is zero when result is exact, positive when result lies
    // above the exact value and negative when it lies below; roundedFloat needs it to finish the
    // rounding.
    return inexact;
}

/** The float nearest to f(x), with IEEE single-precision range and subnormals. */
float roundedFloat (MpfrFunction f, const std::vector<float>& args, bool isPow = false)
{
    // MPFR writes numbers as m·2^e with m in [0.5, 1). emax 128 therefore puts overflow at 2^128,
    // just past the largest float, and emin −148 makes 2^−149, the smallest subnormal float, the
    // least magnitude.
    mpfr_set_emin (-148);
    mpfr_set_emax (128);
    mpfr_t result;
    mpfr_init2 (result, 24);
    int inexact = evaluate (result, f, { args.begin(), args.end() }, isPow);
    // The check only has effect with the narrowed exponents above. It turns results beyond them
    // into infinities or zeros and updates the ternary value that subnormalize needs.
    inexact = mpfr_check_range (result, inexact, MPFR_RNDN);
    // Below 2^−126 a float keeps fewer than 24 bits, so this re-rounds a tiny result once to a
    // multiple of 2^−149, as a float would.
    mpfr_subnormalize (result, inexact, MPFR_RNDN);
    const float value = mpfr_get_flt (result, MPFR_RNDN);
    mpfr_clear (result);
    // Restores the widest exponent range, which the 200-bit evaluations elsewhere rely on. The
    // bounds are MPFR state outside this call, so every path through here must reset them.
    mpfr_set_emin (mpfr_get_emin_min());
    mpfr_set_emax (mpfr_get_emax_max());
    return value;
}

double roundedDouble (MpfrFunction f, double a)
{
    mpfr_t result;
    // Rounded to 53 bits in MPFR's current exponent range and then converted with
    // round-to-nearest; the ternary value is not used.
    mpfr_init2 (result, 53);
    evaluate (result, f, { a }, false);
    const double value = mpfr_get_d (result, MPFR_RNDN);
    mpfr_clear (result);
    return value;
}

/** The exact f(args), rounded to the nearest double. */
double exactAsDouble (MpfrFunction f, const std::vector<double>& args, bool isPow = false)
{
    mpfr_t exact;
    // Computed at 200 bits and then rounded once more to a double, which keeps far more accuracy
    // than the float results compared against it.
    mpfr_init2 (exact, 200);
    evaluate (exact, f, args, isPow);
    const double value = mpfr_get_d (exact, MPFR_RNDN);
    mpfr_clear (exact);
    return value;
}

/** (exact - rounded) in units of the gap from rounded toward the exact value. */
double distanceInUlps (MpfrFunction f, const std::vector<double>& args, double rounded, bool isPow = false,
                       bool isFloat = true)
{
    // An infinite or NaN result has no finite gap to measure, so it reports 0; the sweeps give
    // non-finite results an error of 1e9 instead.
    if (! std::isfinite (rounded))
        return 0.0;

    mpfr_t exact, difference;
    mpfr_inits2 (200, exact, difference, (mpfr_ptr) nullptr);
    evaluate (exact, f, args, isPow);
    mpfr_sub_d (difference, exact, rounded, MPFR_RNDN);
    // A zero difference counts as positive, so an exact result still gets a gap and yields 0.
    const double sign = mpfr_sgn (difference) >= 0 ? 1.0 : -1.0;
    // The gap is taken on the exact value's side of rounded. For rounded 1.0f and an exact value
    // just below it, the unit is 2^−24, not the 2^−23 above it. Double spacing is used when
    // isFloat is false.
    const double next = isFloat ? (double) std::nextafter ((float) rounded, (float) (sign * INFINITY))
                                : std::nextafter (rounded, sign * INFINITY);
    const double gap = std::abs (next - rounded);
    // Example: rounded 1.0f and exact 1 + 2^−25 give 2^−25 / 2^−23 = 0.25. The sign is kept, so a
    // correctly rounded result gives a value in [−0.5, 0.5]. A zero or infinite gap gives 0.
    const double d = std::isfinite (gap) && gap > 0 ? mpfr_get_d (difference, MPFR_RNDN) / gap : 0.0;
    mpfr_clears (exact, difference, (mpfr_ptr) nullptr);
    return d;
}

//==============================================================================
// The functions.

struct FloatFunction
{
    // The name also serves as the golden table's file name and the sweep's selector on the command
    // line.
    const char* name;
    float (*ours) (float);
    MpfrFunction reference;
    long double (*filter) (long double); // fast higher-precision estimate for the sweep
};

// Each entry gets a golden table and a full sweep, in this order. The filter is a long double
// library function that the sweep consults before MPFR.
const FloatFunction floatFunctions[] {
    { "exp", [] (float x) { return maths::exp (x); }, mpfr_exp, expl },
    { "log", [] (float x) { return maths::log (x); }, mpfr_log, logl },
    { "sin", [] (float x) { return maths::sin (x); }, mpfr_sin, sinl },
    { "cos", [] (float x) { return maths::cos (x); }, mpfr_cos, cosl },
    { "sinh", [] (float x) { return maths::sinh (x); }, mpfr_sinh, sinhl },
};

struct DoubleFunction
{
    const char* name;
    double (*ours) (double);
    MpfrFunction reference;
};

// The double-precision entries have no filter, so their sweep calls MPFR for every argument.
const DoubleFunction doubleFunctions[] {
    { "tan_double", [] (double x) { return maths::tan (x); }, mpfr_tan },
    { "cos_double", [] (double x) { return maths::cos (x); }, mpfr_cos },
};

//==============================================================================
// Arguments: each caller's range, densely, and the edges.

struct Random : testhelpers::SplitMix64
{

    /** A uniformly spread float in [low, high]. */
    float uniform (float low, float high)
    {
        // The top 53 bits of the 64-bit output give u in [0, 1) on a 2^−53 grid. The final float
        // conversion can still round a value up to high.
        const double u = (double) (next() >> 11) * 0x1p-53;
        return (float) (low + (high - low) * u);
    }

    /** A float spread evenly over the logarithm of [low, high] (both positive). */
    float logUniform (float low, float high)
    {
        const double u = (double) (next() >> 11) * 0x1p-53;
        // Interpolates between log(low) and log(high) in double, so each decade of the range gets
        // about the same share of values.
        return (float) std::exp (std::log ((double) low) + (std::log ((double) high) - std::log ((double) low)) * u);
    }

    double uniformDouble (double low, double high)
    {
        return low + (high - low) * ((double) (next() >> 11) * 0x1p-53);
    }
};

// memcpy reinterprets the bits without breaking aliasing rules. The sweep uses the raw pattern
// both to enumerate floats and to report the worst argument.
float floatFromBits (std::uint32_t b) { float f; std::memcpy (&f, &b, 4); return f; }
std::uint32_t bitsOfFloat (float f) { std::uint32_t b; std::memcpy (&b, &f, 4); return b; }
std::uint64_t bitsOfDouble (double d) { std::uint64_t b; std::memcpy (&b, &d, 8); return b; }

/** The floats nearest to each multiple of step up to limit, with their neighbours. */
void addNearMultiples (std::vector<float>& out, double step, int count)
{
    // Multiples run from step to count·step, skipping zero. Each adds three floats, so sin's 72
    // multiples of π add 216 arguments up to about 226.
    for (int i = 1; i <= count; ++i)
    {
        // The product is formed in double and rounded once to float, giving the float nearest the
        // multiple; its two neighbours bracket it.
        const auto f = (float) (step * i);
        out.insert (out.end(), { std::nextafter (f, 0.0f), f, std::nextafter (f, INFINITY) });
    }
}

std::vector<float> floatArguments (const std::string& name)
{
    // The seed mixes the name's length and first letter. Each table therefore has its own fixed
    // sequence, and regenerating it reproduces the same arguments.
    Random random { 0x5eed0000u + (std::uint64_t) name.size() * 977u + (std::uint64_t) name[0] };
    std::vector<float> a;
    // fill appends n values from make. The order of the fixed values and fill calls fixes a file's
    // contents, so reordering them changes every later random draw.
    auto fill = [&] (int n, std::function<float()> make) { for (int i = 0; i < n; ++i) a.push_back (make()); };

    if (name == "exp")
    {
        // Fixed edge cases come first, followed by seeded random blocks over the ranges listed.
        a = { 0.0f, -0.0f, 1e-6f, 1.0f, 0.5f, 2.0f, 1e-30f, -1e-30f, floatFromBits (0x42b17217), floatFromBits (0x42b17218),
              89.0f, -87.33654f, floatFromBits (0xc2aeac4f), floatFromBits (0xc2aeac50), -103.97207f, -103.97208f, -104.0f };
        fill (300, [&] { return random.uniform (1e-6f, 88.72283f); });
        fill (100, [&] { return random.logUniform (1e-6f, 1.0f); });
        fill (100, [&] { return random.uniform (0.0f, 6.0f); });
        fill (100, [&] { return random.uniform (2.7725887f, 6.4456997f); });
        fill (100, [&] { return random.uniform (0.0f, 3.4011974f); });
        fill (100, [&] { return random.uniform (-104.0f, 0.0f); });
    }
    else if (name == "log")
    {
        // 1e−40f and 1e−45f are subnormal, 3.4028235e38f is the largest float and 1.17549435e−38f
        // the smallest normal one.
        a = { 1.0f, std::nextafter (1.0f, 0.0f), std::nextafter (1.0f, 2.0f), 0x1p63f, 2.0f, 0.5f, 0.70117188f,
              1.40234375f, 3.4028235e38f, 1.17549435e-38f, 1e-40f, 1e-45f, 2.7182817f, 2.7182819f };
        fill (300, [&] { return random.logUniform (1.0f, 0x1p63f); });
        fill (100, [&] { return random.uniform (1.0f - 0x1p-8f, 1.0f + 0x1p-8f); });
        fill (100, [&] { return random.uniform (1.0f, 2.0f); });
        fill (100, [&] { return random.logUniform (1.17549435e-38f, 1.0f); });
    }
    else if (name == "sin" || name == "cos")
    {
        // sin and cos share these edges and the two fill blocks after the branch; only the dense
        // ranges and the multiples differ.
        a = { 0.0f, 1e-30f, 0x1p-12f, 1.5707964f, -1.5707964f, 3.12f, 225.0f, -225.0f, 0x1p14f, std::nextafter (0x1p14f, 0.0f), 0x1p17f,
              std::nextafter (0x1p17f, 0.0f), 1e5f, 3e7f, 1e20f, -1e30f, 3.4028235e38f };
        if (name == "sin")
        {
            fill (300, [&] { return random.uniform (-225.0f, 225.0f); });
            fill (150, [&] { return random.uniform (-1.5707964f, 1.5707964f); });
            // These are the floats near multiples of π, where sin crosses zero.
            addNearMultiples (a, M_PI, 72);
        }
        else
        {
            // Multiples of π/2 cover the zeros of cos at odd multiples and its extremes at even
            // ones. 144 of them reach 72π, the same span as sin's.
            addNearMultiples (a, M_PI_2, 144);
        }
        fill (200, [&] { return random.uniform (0.0f, 3.12f); });
        fill (50, [&] { return random.logUniform (0x1p14f, 3e38f); });
    }
    else if (name == "sinh")
    {
        a = { 0.99f, 0.0f, -0.0f, 1e-30f, 0.5f, std::nextafter (0.5f, 0.0f), 89.41599f, 89.416f, 90.0f, -89.416f };
        fill (200, [&] { return random.uniform (-1.0f, 1.0f); });
        fill (100, [&] { return random.uniform (0.5f, 89.4f); });
    }

    // A name with no branch above gets an empty list.
    return a;
}

std::vector<std::pair<float, float>> powArguments()
{
    Random random { 0x90090u };
    std::vector<std::pair<float, float>> a {
        { 0.0f, 1.0f }, { 0.0f, 0.5f }, { 0x1p27f, 0.99999994f }, { 0x1p27f, 0.5f }, { 1e-30f, 0.001f },
        { 10.0f, -2.0f }, { 10.0f, 0.5f }, { 10.0f, 0.0f }, { 0.5f, 1.0f }, { 1e-45f, 0.5f }, { 3e38f, 0.999f },
        // results below the normal floats, from normal bases
        { 3.4028235e38f, -1.0f }, { 0x1.8p127f, -0.99999994f }, { 0x1p126f, -1.0f }, { 1.1754944e-38f, 0.99f },
    };

    for (int i = 0; i < 300; ++i)
    {
        const float gain = (i % 2 == 0) ? random.uniform (0.0f, 1.0f) : random.logUniform (1e-30f, 0x1p27f);
        // Even steps draw a base in [0, 1], odd ones a log-spread base from 1e−30 to 2^27. The
        // square root of a uniform value skews the exponents toward 1.
        a.push_back ({ gain, std::sqrt (random.uniform (0.0f, 1.0f)) });
    }

    for (int i = 0; i < 150; ++i) // the threshold: 10^((x 50 - 40) 0.05)
        a.push_back ({ 10.0f, (random.uniform (0.0f, 1.0f) * 50.0f - 40.0f) * 0.05f });

    for (int i = 0; i < 100; ++i) // a band's gain: 10^(g 0.025), |g| <= 20
        a.push_back ({ 10.0f, random.uniform (-20.0f, 20.0f) * 0.025f });

    return a;
}

std::vector<double> doubleArguments (const std::string& name)
{
    Random random { 0xd0ab1eu + (std::uint64_t) name.size() };
    constexpr double pi = 3.141592653589793;
    std::vector<double> a;

    if (name == "tan_double")
    {
        a = { 0.0, 1e-300, 1e-9, pi / 4, 0.499 * pi, pi / 2, std::nextafter (pi / 2, 0.0), -0.3, 2.0, 1e6, 1e300 };
        for (int i = 0; i < 300; ++i) a.push_back (random.uniformDouble (0.0, pi * 30.0 / 3996.0));
        for (int i = 0; i < 200; ++i) a.push_back (random.uniformDouble (0.0, 0.499 * pi));
        // π/2 − 2^−i for i from 1 to 40 closes in on the pole of tan.
        for (int i = 1; i <= 40; ++i) a.push_back (pi / 2 - std::ldexp (1.0, -i));
    }
    else
    {
        // For each k, the orders 4, 2k and 2k+1 with offsets k − 0.5 and k give six angles. For
        // example, k = 1 yields π/8, π/4, π/4, π/2, π/6 and π/3. Duplicates are kept, giving 66
        // values in all.
        for (int k = 1; k <= 11; ++k) // the design's angles for orders 1 to 22
            for (int order : { 4, 2 * k, 2 * k + 1 })
                for (double h : { 0.5, 0.0 })
                    a.push_back (((double) k - h) * pi / (double) order);
        a.insert (a.end(), { 0.0, pi / 2, std::nextafter (pi / 2, 0.0), 1e-9, 3.0, -1.0, 1e6, 1e300 });
        for (int i = 0; i < 300; ++i) a.push_back (random.uniformDouble (0.0, pi / 2));
    }

    return a;
}

//==============================================================================
// golden: the tables the unit tests read.

int writeGolden (const std::string& folder)
{
    for (const auto& f : floatFunctions)
    {
        // Each table is created or truncated. A failed open stops with status 1 and leaves the
        // tables already written in place.
        const std::string path = folder + "/" + f.name + ".txt";
        FILE* out = std::fopen (path.c_str(), "w");
        if (out == nullptr) { std::perror (path.c_str()); return 1; }
        std::fprintf (out, "# %s: argument bits, correctly rounded result bits, (exact - result) in units of\n"
                           "# the gap toward the exact value, the exact value as a double's bits. Written by\n"
                           "# tools/maths/reference.cpp (MPFR).\n", f.name);

        for (float x : floatArguments (f.name))
        {
            // Every row costs three MPFR evaluations: the float result, its distance and the
            // 200-bit exact value.
            const float expected = roundedFloat (f.reference, { x });
            // Since expected is correctly rounded, this lies within [−0.5, 0.5] when expected is
            // finite and is 0 when it is infinite.
            const double d = distanceInUlps (f.reference, { (double) x }, (double) expected);
            // The columns are the argument and the result as 8 hex digits, the signed distance to
            // 9 decimals, and the exact value's double bits as 16 hex digits.
            std::fprintf (out, "%08" PRIx32 " %08" PRIx32 " %+.9f %016" PRIx64 "\n", bitsOfFloat (x), bitsOfFloat (expected), d,
                          bitsOfDouble (exactAsDouble (f.reference, { (double) x })));
        }

        std::fclose (out);
    }

    {
        const std::string path = folder + "/pow.txt";
        FILE* out = std::fopen (path.c_str(), "w");
        if (out == nullptr) { std::perror (path.c_str()); return 1; }
        std::fprintf (out, "# pow: base bits, exponent bits, correctly rounded result bits, (exact - result) in\n"
                           "# units of the gap toward the exact value, the exact value as a double's bits.\n"
                           "# Written by tools/maths/reference.cpp (MPFR).\n");

        for (auto [x, y] : powArguments())
        {
            // With isPow true the function pointer is unused, so nullptr is passed.
            const float expected = roundedFloat (nullptr, { x, y }, true);
            const double d = distanceInUlps (nullptr, { (double) x, (double) y }, (double) expected, true);
            std::fprintf (out, "%08" PRIx32 " %08" PRIx32 " %08" PRIx32 " %+.9f %016" PRIx64 "\n",
                          bitsOfFloat (x), bitsOfFloat (y), bitsOfFloat (expected), d,
                          bitsOfDouble (exactAsDouble (nullptr, { (double) x, (double) y }, true)));
        }

        std::fclose (out);
    }

    for (const auto& f : doubleFunctions)
    {
        const std::string path = folder + "/" + f.name + ".txt";
        FILE* out = std::fopen (path.c_str(), "w");
        if (out == nullptr) { std::perror (path.c_str()); return 1; }
        std::fprintf (out, "# %s: argument bits, correctly rounded result bits, (exact - result) in units of\n"
                           "# the gap toward the exact value. Written by tools/maths/reference.cpp (MPFR).\n", f.name);

        // The double tables have no exact column, only the argument, the result and the distance.
        for (double x : doubleArguments (f.name))
        {
            const double expected = roundedDouble (f.reference, x);
            const double d = distanceInUlps (f.reference, { x }, expected, false, false);
            std::fprintf (out, "%016" PRIx64 " %016" PRIx64 " %+.9f\n", bitsOfDouble (x), bitsOfDouble (expected), d);
        }

        std::fclose (out);
    }

    std::printf ("reference tables written to %s\n", folder.c_str());
    return 0;
}

//==============================================================================
// sweep: every float argument.

/** Runs body (begin, end) over [0, count) on every processor. */
void parallelFor (std::uint64_t count, const std::function<void (std::uint64_t, std::uint64_t)>& body)
{
    // hardware_concurrency may report 0, so at least one thread is used.
    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    // This is ceiling division: 2^32 floats over 12 threads give chunks of 357913942, and the last
    // range is clipped to count.
    const std::uint64_t chunk = (count + threads - 1) / threads;

    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back ([&, t] { body (std::min (count, t * chunk), std::min (count, (t + 1) * chunk)); });

    // The threads must be joined before the vector is destroyed, since destroying a joinable
    // std::thread terminates the program.
    for (auto& thread : pool)
        thread.join();
}

/** One thread's counts; the threads' tallies are merged when they end. */
struct Tally
{
    // The caller counts total for every argument it tries; note counts only the misses.
    std::uint64_t total = 0, notCorrectlyRounded = 0, beyondOneUlp = 0;
    std::uint64_t worstBits = 0;
    double worstError = 0.0;

    void note (std::uint64_t argumentBits, double errorInUlps)
    {
        // Each call records one argument whose result differs from the reference. Errors of one
        // unit or more also count in beyondOneUlp.
        ++notCorrectlyRounded;
        if (errorInUlps >= 1.0) ++beyondOneUlp;
        // The comparison is strict, so within one thread the first argument to reach the largest
        // error is kept. The value 1e9 marks non-finite results and wrong log results.
        if (errorInUlps > worstError)
        {
            worstError = errorInUlps;
            worstBits = argumentBits;
        }
    }

    void add (const Tally& other)
    {
        total += other.total;
        notCorrectlyRounded += other.notCorrectlyRounded;
        beyondOneUlp += other.beyondOneUlp;
        // On a tie the tally merged earlier is kept, so which argument is reported can depend on
        // the order in which threads finish.
        if (other.worstError > worstError)
        {
            worstError = other.worstError;
            worstBits = other.worstBits;
        }
    }
};

/** Runs body (begin, end, tally) over [0, count) on every processor and
    merges the threads' tallies. */
Tally parallelTally (std::uint64_t count, const std::function<void (std::uint64_t, std::uint64_t, Tally&)>& body)
{
    std::mutex mutex;
    Tally merged;
    parallelFor (count, [&] (std::uint64_t begin, std::uint64_t end)
    {
        // Each thread fills its own tally without locking and takes the mutex once, to merge its
        // counts at the end.
        Tally local;
        body (begin, end, local);
        const std::lock_guard<std::mutex> lock (mutex);
        merged.add (local);
    });
    return merged;
}

void sweepFloat (const FloatFunction& f)
{
    // Walks all 2^32 bit patterns, positive and negative, split across the threads by the chunked
    // index.
    const Tally sum = parallelTally (1ull << 32, [&] (std::uint64_t begin, std::uint64_t end, Tally& tally)
    {
        for (std::uint64_t b = begin; b < end; ++b)
        {
            const float x = floatFromBits ((std::uint32_t) b);
            // NaN inputs are skipped and left out of total.
            if (std::isnan (x)) continue;
            ++tally.total;

            const float ours = f.ours (x);

            // By design the logarithm of a negative number is minus infinity.
            if (std::strcmp (f.name, "log") == 0 && x < 0.0f)
            {
                if (ours != -INFINITY)
                    tally.note (b, 1e9);
                continue;
            }

            // The long double library result settles most arguments without MPFR.
            const long double estimate = f.filter ((long double) x);
            float expected = (float) estimate;

            // Far beyond the float range the result is plain; near a midpoint
            // between two floats, or near the subnormals, ask MPFR.
            const long double magnitude = std::abs (estimate);
            // neighbour is the float on the estimate's side of expected, and midpoint is the
            // rounding boundary between the two.
            const float neighbour = std::nextafter (expected, estimate > expected ? INFINITY : -INFINITY);
            const long double midpoint = ((long double) expected + (long double) neighbour) / 2;
            // MPFR is asked when the estimate is NaN or lies in [2^−151, 2^−124), and also when it
            // lies in the normal band within magnitude·2^−58 of the midpoint. For example, an
            // estimate of 1 + 2^−24 casts to 1, with neighbour 1 + 2^−23 and midpoint 1 + 2^−24;
            // its distance of 0 sends it to MPFR.
            if (std::isnan (estimate) || (magnitude >= 0x1p-151L && magnitude < 0x1p-124L)
                || (magnitude >= 0x1p-124L && magnitude < 0x1p129L
                    && ! (std::abs (estimate - midpoint) > magnitude * 0x1p-58L)))
                expected = roundedFloat (f.reference, { x });

            // Comparing bits counts +0 against −0 as a miss, while any two NaNs count as a match.
            if (bitsOfFloat (ours) == bitsOfFloat (expected) || (std::isnan (ours) && std::isnan (expected)))
                continue;

            // A non-finite result that differs from the reference gets 1e9. Otherwise the error is
            // the absolute distance from our result to the exact value.
            const double error = std::isfinite (ours) ? std::abs (distanceInUlps (f.reference, { (double) x }, (double) ours))
                                                      : 1e9;
            tally.note (b, error);
        }
    });

    std::printf ("%-6s %12" PRIu64 " floats: %" PRIu64 " not correctly rounded, %" PRIu64
                 " one unit or more off; largest error %.6f units (argument %08" PRIx64 ")\n",
                 f.name, sum.total, sum.notCorrectlyRounded, sum.beyondOneUlp,
                 sum.worstError, sum.worstBits);
    std::fflush (stdout);
}

void sweepPow()
{
    constexpr std::uint64_t count = 1ull << 28;

    const Tally sum = parallelTally (count, [&] (std::uint64_t begin, std::uint64_t end, Tally& tally)
    {
        // Seeding from begin gives each thread its own stream. But begin depends on the processor
        // count, so the sampled pairs change from machine to machine.
        Random random { 0xabcdef12345ull + begin };

        for (std::uint64_t i = begin; i < end; ++i)
        {
            // i mod 3 rotates three families: a base in [0, 1], a log-spread base from 1e−38 to
            // 2^27, and base 10 with an exponent in [−2, 0.5].
            const float x = (i % 3 == 0) ? random.uniform (0.0f, 1.0f)
                          : (i % 3 == 1) ? random.logUniform (1e-38f, 0x1p27f) : 10.0f;
            const float y = (i % 3 == 2) ? random.uniform (-2.0f, 0.5f) : std::sqrt (random.uniform (0.0f, 1.0f));
            ++tally.total;

            const float ours = maths::pow (x, y);
            // pow has no filter, so MPFR rounds every pair.
            const float expected = roundedFloat (nullptr, { x, y }, true);

            if (bitsOfFloat (ours) == bitsOfFloat (expected))
                continue;

            const double error = std::isfinite (ours) ? std::abs (distanceInUlps (nullptr, { (double) x, (double) y }, (double) ours, true))
                                                      : 1e9;
            // The worst pair is packed with the base's bits high and the exponent's bits low, and
            // printed as 16 hex digits.
            tally.note (((std::uint64_t) bitsOfFloat (x) << 32) | bitsOfFloat (y), error);
        }
    });

    std::printf ("pow    %12" PRIu64 " pairs:  %" PRIu64 " not correctly rounded, %" PRIu64
                 " one unit or more off; largest error %.6f units (arguments %016" PRIx64 ")\n",
                 sum.total, sum.notCorrectlyRounded, sum.beyondOneUlp,
                 sum.worstError, sum.worstBits);
    std::fflush (stdout);
}

void sweepDouble (const DoubleFunction& f)
{
    constexpr std::uint64_t count = 1ull << 24;
    constexpr double pi = 3.141592653589793;

    const Tally sum = parallelTally (count, [&] (std::uint64_t begin, std::uint64_t end, Tally& tally)
    {
        // This is seeded per chunk as in sweepPow, so the sampled arguments also depend on the
        // processor count.
        Random random { 0x1234567ull + begin };

        for (std::uint64_t i = begin; i < end; ++i)
        {
            // i mod 4 picks the family. The last is π/2 − m·2^−(i mod 40) with m in [1, 2);
            // because i mod 4 is 3 there, i mod 40 is one of 3, 7, …, 39, so i = 3 gives π/2 −
            // m/8.
            const double x = (i % 4 == 0) ? random.uniformDouble (0.0, 0.0236)
                           : (i % 4 == 1) ? random.uniformDouble (-pi / 2, pi / 2)
                           : (i % 4 == 2) ? random.uniformDouble (-1000.0, 1000.0)
                                          : pi / 2 - std::ldexp (random.uniformDouble (1.0, 2.0), -(int) (i % 40));
            ++tally.total;

            const double ours = f.ours (x);
            const double expected = roundedDouble (f.reference, x);

            // This compares values, so +0 and −0 match here, unlike the float sweep.
            if (ours == expected)
                continue;

            const double error = std::isfinite (ours) ? std::abs (distanceInUlps (f.reference, { x }, ours, false, false))
                                                      : 1e9;
            tally.note (bitsOfDouble (x), error);
        }
    });

    std::printf ("%-10s %8" PRIu64 " arguments: %" PRIu64 " not correctly rounded, %" PRIu64
                 " one unit or more off; largest error %.6f units (argument %016" PRIx64 ")\n",
                 f.name, sum.total, sum.notCorrectlyRounded, sum.beyondOneUlp,
                 sum.worstError, sum.worstBits);
    std::fflush (stdout);
}

int sweep (const std::string& only)
{
    // An empty name runs every sweep in this order. A name that matches nothing runs none and
    // still returns 0.
    for (const auto& f : floatFunctions)
        if (only.empty() || only == f.name)
            sweepFloat (f);

    if (only.empty() || only == "pow")
        sweepPow();

    for (const auto& f : doubleFunctions)
        if (only.empty() || only == f.name)
            sweepDouble (f);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";

    // golden needs exactly one directory; any other argument count falls through to the usage
    // message.
    if (command == "golden" && argc == 3)
        return writeGolden (argv[2]);

    // Any arguments after the function name are ignored.
    if (command == "sweep")
        return sweep (argc > 2 ? argv[2] : "");

    std::fprintf (stderr, "usage: maths-reference golden DIR | sweep [exp|log|sin|cos|sinh|pow|tan_double|cos_double]\n");
    // Status 2 for unrecognised commands, distinct from writeGolden's 1 for file errors.
    return 2;
}
