// Speed of the engine's maths against the C library's, on arguments from
// each caller's range: a thousand independent calls per iteration, summed.
#include <benchmark/benchmark.h>
#include "engine/Maths.h"
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Returns 1024 arguments from low towards high. Each step is a 32-bit linear congruential update,
// with unsigned wrap-around giving the modulo 2^32. Its top 24 bits times 2^-24 form a fraction in
// [0, 1) that float holds exactly. The fixed seed gives ours and the library's function the same
// sequence for a given range.
template <typename Float>
std::vector<Float> spread (Float low, Float high)
{
    std::vector<Float> values (1024);
    std::uint32_t state = 12345;

    for (auto& v : values)
    {
        state = state * 1664525u + 1013904223u;
        v = low + (high - low) * (Float) (state >> 8) * (Float) 0x1p-24;
    }

    return values;
}

// Each iteration sums the function over all 1024 arguments. Passing the sum to DoNotOptimize keeps
// the calls from being removed as dead code.
template <typename Float, typename Function>
void run (benchmark::State& state, Float low, Float high, Function function)
{
    const auto arguments = spread (low, high);

    for (auto _ : state)
    {
        Float sum = 0;

        for (Float x : arguments)
            sum += function (x);

        benchmark::DoNotOptimize (sum);
    }

    // Items are iterations times 1024 calls, so the reported items per second is a per-call rate
    // that can be compared across each pair below.
    state.SetItemsProcessed ((std::int64_t) state.iterations() * (std::int64_t) arguments.size());
}

// The C library is called through a pointer, as the engine called it: the
// compiler cannot fold or vectorise either side.
float (*volatile libraryExp) (float) = std::exp;
float (*volatile libraryLog) (float) = std::log;
float (*volatile libraryPow) (float, float) = std::pow;
float (*volatile librarySin) (float) = std::sin;
float (*volatile libraryCos) (float) = std::cos;
float (*volatile librarySinh) (float) = std::sinh;
// These two bind the double overloads, matching the double arguments of the tan and double cos
// pairs.
double (*volatile libraryTan) (double) = std::tan;
double (*volatile libraryCosDouble) (double) = std::cos;

// An upper bound of 88 keeps exp's results below the float maximum, which exp passes just above
// 88.72.
void expOurs (benchmark::State& s) { run (s, 1e-6f, 88.0f, [] (float x) { return maths::exp (x); }); }
// Copying the volatile pointer into f reads it once, before timing. Every call in the loop is
// still an indirect call through an unknown address, so it cannot be inlined.
void expLibrary (benchmark::State& s) { auto f = libraryExp; run (s, 1e-6f, 88.0f, [f] (float x) { return f (x); }); }
void logOurs (benchmark::State& s) { run (s, 1.0f, 1e18f, [] (float x) { return maths::log (x); }); }
void logLibrary (benchmark::State& s) { auto f = libraryLog; run (s, 1.0f, 1e18f, [f] (float x) { return f (x); }); }
// Both sides hold the exponent at 0.37, so only the base varies over [0, 1).
void powOurs (benchmark::State& s) { run (s, 0.0f, 1.0f, [] (float x) { return maths::pow (x, 0.37f); }); }
void powLibrary (benchmark::State& s) { auto f = libraryPow; run (s, 0.0f, 1.0f, [f] (float x) { return f (x, 0.37f); }); }
void sinOurs (benchmark::State& s) { run (s, -225.0f, 225.0f, [] (float x) { return maths::sin (x); }); }
void sinLibrary (benchmark::State& s) { auto f = librarySin; run (s, -225.0f, 225.0f, [f] (float x) { return f (x); }); }
void cosOurs (benchmark::State& s) { run (s, 0.0f, 3.12f, [] (float x) { return maths::cos (x); }); }
void cosLibrary (benchmark::State& s) { auto f = libraryCos; run (s, 0.0f, 3.12f, [f] (float x) { return f (x); }); }
void sinhOurs (benchmark::State& s) { run (s, -1.0f, 1.0f, [] (float x) { return maths::sinh (x); }); }
void sinhLibrary (benchmark::State& s) { auto f = librarySinh; run (s, -1.0f, 1.0f, [f] (float x) { return f (x); }); }
// The Butterworth design's arguments stay below 0.024; its stated range is
// [0, 0.499 pi].
void tanOurs (benchmark::State& s) { run (s, 0.0, 0.024, [] (double x) { return maths::tan (x); }); }
void tanLibrary (benchmark::State& s) { auto f = libraryTan; run (s, 0.0, 0.024, [f] (double x) { return f (x); }); }
// 1.5 lies near the top of the stated range (0.499 pi is about 1.5676), so this pair times tan
// where the design's own arguments never go.
void tanWholeRangeOurs (benchmark::State& s) { run (s, 0.0, 1.5, [] (double x) { return maths::tan (x); }); }
void tanWholeRangeLibrary (benchmark::State& s) { auto f = libraryTan; run (s, 0.0, 1.5, [f] (double x) { return f (x); }); }
void cosDoubleOurs (benchmark::State& s) { run (s, 0.0, 1.5, [] (double x) { return maths::cos (x); }); }
void cosDoubleLibrary (benchmark::State& s) { auto f = libraryCosDouble; run (s, 0.0, 1.5, [f] (double x) { return f (x); }); }
} // namespace

BENCHMARK (expOurs);
BENCHMARK (expLibrary);
BENCHMARK (logOurs);
BENCHMARK (logLibrary);
BENCHMARK (powOurs);
BENCHMARK (powLibrary);
BENCHMARK (sinOurs);
BENCHMARK (sinLibrary);
BENCHMARK (cosOurs);
BENCHMARK (cosLibrary);
BENCHMARK (sinhOurs);
BENCHMARK (sinhLibrary);
BENCHMARK (tanOurs);
BENCHMARK (tanLibrary);
BENCHMARK (tanWholeRangeOurs);
BENCHMARK (tanWholeRangeLibrary);
BENCHMARK (cosDoubleOurs);
BENCHMARK (cosDoubleLibrary);
