/*
 * Checks that the engine values the processor derives are what its parameter values and the host
 * rate should give. These are levels, ratio exponent, mode step, filter settings, smoother
 * cutoffs, envelope weights and meter weights. Each test builds a ProcessorHarness at a host rate,
 * sets parameters by id and processes a little silence so the processor applies them. It then
 * reads the inner fields through InspectableProcessor. Once prepared, the engine runs at four
 * times the host rate. Host rates below 1000 Hz or far too high are ignored.
 */
#include <gtest/gtest.h>
#include "helpers/ProcessorHarness.h"
#include "helpers/ToleranceCompare.h"
#include <cmath>
#include <functional>

using testhelpers::InspectableProcessor;
using testhelpers::nearRelative;
using testhelpers::ProcessorHarness;

namespace
{
/** The sidechain high-pass cutoff in Hz, read back from its weights. */
double highPassCutoff (const InspectableProcessor& p)
{
    // Recovers the cutoff from the low-pass input weight as weight times the oversampled rate
    // divided by 6. At 48000 Hz with factor 4, a weight of 0.003125 gives 0.003125 × 192000 / 6 =
    // 100 Hz.
    return (double) p.bassLowPass->inputWeight * (double) p.oversamplingFactor * p.sampleRate / 6.0;
}

// The same checks run at each host rate listed in the instantiation below.
class EngineCoefficientsAtRate : public ::testing::TestWithParam<double> {};
} // namespace

TEST_P (EngineCoefficientsAtRate, DefaultsGiveTheNeutralCompressor)
{
    const double hostRate = GetParam();
    ProcessorHarness h (hostRate);
    // The silence gives the engine a pass in which it derives its values from the default
    // parameters.
    h.processSilence (100);
    const auto& p = h.processor;
    // The oversampled rate, which the filters, smoothers and coefficients use.
    const double fs = 4.0 * hostRate;

    EXPECT_EQ (p.sampleRate, hostRate);
    EXPECT_EQ (p.threshold, 1.0f);
    EXPECT_EQ (p.ratioExponent, 1.0f);
    EXPECT_EQ (p.outputGain, 1.0f);
    EXPECT_EQ (p.compressorMode, 1);
    EXPECT_TRUE (p.linkEnabled);
    EXPECT_FALSE (p.listenEnabled);
    EXPECT_FALSE (p.limiterEnabled);

    EXPECT_FALSE (p.lowsFilter->active);
    EXPECT_FALSE (p.midsFilter->active);
    EXPECT_FALSE (p.highsFilter->active);
    EXPECT_EQ (p.lowsFilter->cachedFrequency, 150.0f);
    EXPECT_EQ (p.midsFilter->cachedFrequency, 800.0f);
    EXPECT_EQ (p.highsFilter->cachedFrequency, 9000.0f);
    EXPECT_EQ (p.highsFilter->cachedSampleRate, (float) fs);

    // The default cutoff is the geometric mean of the 16 to 630 Hz range: 16 × √(630/16) = √10080,
    // about 100.4 Hz.
    EXPECT_TRUE (nearRelative (highPassCutoff (p), 16.0 * std::sqrt (630.0 / 16.0), 1e-5)) << "about 100.4 Hz";
    // One-pole filter: the feedback and the input weight always sum to 1.
    EXPECT_EQ (p.bassLowPass->feedback, 1.0f - p.bassLowPass->inputWeight);
    // √30 is the geometric mean of the 1 to 30 Hz smoother range, which the default mid position
    // gives.
    EXPECT_TRUE (nearRelative (p.attackSmoother->cutoff, std::sqrt (30.0), 1e-6));
    EXPECT_TRUE (nearRelative (p.releaseSmoother->cutoff, std::sqrt (30.0), 1e-6));
    EXPECT_EQ (p.attackSmoother->rate, fs);

    // Attack runs from e⁴ down to e⁰ times 2/fs, so the default mid position gives e² × 2/fs. At
    // 48000 Hz that is 14.78 / 192000, about 7.7e-5.
    EXPECT_TRUE (nearRelative (p.attackCoefficient, std::exp (2.0) * 2.0 / fs, 1e-6));
    EXPECT_TRUE (nearRelative (p.releaseCoefficient, std::exp (2.0) * 0.5 / fs, 1e-6));
    // The envelope weight is the coefficient squared times 50000, and the decay is its complement.
    EXPECT_EQ (p.envelopeAttackWeight, p.attackCoefficient * p.attackCoefficient * 50000.0f);
    EXPECT_EQ (p.envelopeAttackDecay, 1.0f - p.envelopeAttackWeight);
    EXPECT_EQ (p.envelopeReleaseWeight, p.releaseCoefficient * p.releaseCoefficient * 50000.0f);
    EXPECT_EQ (p.envelopeReleaseDecay, 1.0f - p.envelopeReleaseWeight);

    // The output meter averages with 0.5/fs and the compressor meter with 1.5/fs.
    EXPECT_TRUE (nearRelative (p.outputMeter->meanSquareWeight.load(), 0.5 / fs, 1e-6));
    EXPECT_TRUE (nearRelative (p.compressorReductionMeter->meanSquareWeight.load(), 1.5 / fs, 1e-6));
    EXPECT_TRUE (p.outputMeter->enabled.load());
}

INSTANTIATE_TEST_SUITE_P (HostRates, EngineCoefficientsAtRate, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (EngineCoefficients, ParameterExtremesMapToTheirPhysicalQuantities)
{
    using Quantity = std::function<double (const InspectableProcessor&)>;
    const Quantity threshold = [] (auto& p) { return p.threshold; };
    const Quantity ratio = [] (auto& p) { return p.ratioExponent; };
    const Quantity output = [] (auto& p) { return p.outputGain; };
    const Quantity mode = [] (auto& p) { return p.compressorMode; };
    const Quantity attack = [] (auto& p) { return p.attackCoefficient; };
    const Quantity release = [] (auto& p) { return p.releaseCoefficient; };
    const Quantity attackCutoff = [] (auto& p) { return p.attackSmoother->cutoff; };
    const Quantity releaseCutoff = [] (auto& p) { return p.releaseSmoother->cutoff; };
    const Quantity highPass = [] (auto& p) { return highPassCutoff (p); };
    // An inactive band filter reads as 0, so "off" and "0 dB" compare the same.
    const Quantity lowsGain = [] (auto& p) { return p.lowsFilter->active ? p.lowsFilter->cachedGain : 0.0; };
    const Quantity midsGain = [] (auto& p) { return p.midsFilter->active ? p.midsFilter->cachedGain : 0.0; };
    const Quantity highsGain = [] (auto& p) { return p.highsFilter->active ? p.highsFilter->cachedGain : 0.0; };
    const Quantity link = [] (auto& p) { return p.linkEnabled ? 1.0 : 0.0; };
    const Quantity listen = [] (auto& p) { return p.listenEnabled ? 1.0 : 0.0; };
    const Quantity limiter = [] (auto& p) { return p.limiterEnabled ? 1.0 : 0.0; };

    // The harness below runs at 48000 Hz, which is 192000 Hz after oversampling.
    constexpr double fs = 4.0 * 48000.0;
    const double e = std::exp (1.0);

    struct Case
    {
        const char* id;
        float value;
        bool extreme;
        Quantity quantity;
        double expected;
        const char* reason;
    };

    // Threshold runs from 0.01 (-40 dB) to 3.162 (+10 dB). Output is 8v³. Mode is round(9v).
    // Attack and release span e⁴ to e⁰, widened to e⁶ by extreme. Band gains run from +10 to -10
    // dB, or +20 to -20 dB with extreme.
    const Case cases[] = {
        { "thresh", 0.0f, false, threshold, 0.01, "-40 dB" },
        { "thresh", 1.0f, false, threshold, 3.1622777, "+10 dB" },
        { "ratio", 0.0f, false, ratio, 0.0, "no compression" },
        { "ratio", 0.25f, false, ratio, 0.5, "square root" },
        { "output", 0.0f, false, output, 0.0, "silence" },
        { "output", 1.0f, false, output, 8.0, "cubic, times 8" },
        { "cmp_mode", 0.0f, false, mode, 0.0, "Soft" },
        { "cmp_mode", 0.5f, false, mode, 5.0, "4.5 rounds away from zero" },
        { "cmp_mode", 1.0f, false, mode, 9.0, "last step" },
        { "attack", 0.0f, false, attack, std::pow (e, 4.0) * 2.0 / fs, "fastest attack" },
        { "attack", 0.0f, true, attack, std::pow (e, 6.0) * 2.0 / fs, "fastest extreme attack" },
        { "attack", 1.0f, true, attack, 2.0 / fs, "slowest attack, either range" },
        { "release", 0.0f, false, release, std::pow (e, 4.0) * 0.5 / fs, "fastest release" },
        { "release", 0.0f, true, release, std::pow (e, 6.0) * 0.5 / fs, "fastest extreme release" },
        { "release", 1.0f, false, release, 0.5 / fs, "slowest release" },
        { "attack", 0.0f, false, attackCutoff, 30.0, "smoother at 30 Hz" },
        { "attack", 1.0f, false, attackCutoff, 1.0, "smoother at 1 Hz" },
        { "release", 0.0f, false, releaseCutoff, 30.0, "smoother at 30 Hz" },
        { "sensbass", 0.0f, false, highPass, 16.0, "lowest high-pass" },
        { "sensbass", 1.0f, false, highPass, 630.0, "highest high-pass" },
        { "senslow", 0.0f, false, lowsGain, 10.0, "+10 dB band" },
        { "senslow", 1.0f, true, lowsGain, -20.0, "-20 dB extreme band" },
        { "sensmid", 1.0f, false, midsGain, -10.0, "-10 dB band" },
        { "senshigh", 0.0f, true, highsGain, 20.0, "+20 dB extreme band" },
        { "link", 0.0f, false, link, 0.0, "link off" },
        { "link", 0.5f, false, link, 1.0, "exactly 0.5 is on" },
        { "listen", 0.5f, false, listen, 1.0, "exactly 0.5 is on" },
        { "limiter", 0.49f, false, limiter, 0.0, "below 0.5 is off" },
        { "limiter", 1.0f, false, limiter, 1.0, "limiter on" },
    };

    for (const auto& c : cases)
    {
        // A fresh harness for each case keeps the cases independent. Extreme is set before the
        // parameter under test.
        ProcessorHarness h (48000.0);
        h.set ("extreme", c.extreme ? 1.0f : 0.0f);
        h.set (c.id, c.value);
        h.processSilence (32);
        // The message names the id, the value, the range and the expected meaning.
        EXPECT_TRUE (nearRelative (c.quantity (h.processor), c.expected, 2e-6, 1e-9))
            << c.id << " = " << c.value << (c.extreme ? " (extreme)" : "") << ": " << c.reason;
    }
}

TEST (EngineCoefficients, ModeIndexIsAlwaysOneOfTheTenSteps)
{
    ProcessorHarness h (44100.0);

    // The test walks 37 values in steps of 1/36. For example, i = 2 gives x = 1/18 and 9x = 0.5,
    // which rounds away from zero to step 1.
    for (int i = 0; i <= 36; ++i)
    {
        const float x = (float) i / 36.0f;
        h.set ("cmp_mode", x);
        h.processSilence (8);
        EXPECT_EQ (h.processor.compressorMode, (int) std::round (9.0f * x)) << x;
    }
}

// At 44100 Hz, fs = 176400 and the extreme attack coefficient is e⁶ × 2/176400 ≈ 0.004574. Its
// square times 50000 is about 1.046, so the decay is about -0.046. At 48000 Hz the same weight is
// about 0.883.
TEST (EngineCoefficients, FastExtremeAttackAtLowRatesGivesANegativeEnvelopeDecay)
{
    ProcessorHarness h (44100.0);
    h.set ("extreme", 1.0f);
    h.set ("attack", 0.0f);
    h.processSilence (32);
    EXPECT_GT (h.processor.envelopeAttackWeight, 1.0f);
    EXPECT_LT (h.processor.envelopeAttackDecay, 0.0f);
}

TEST (EngineCoefficients, OnlyPlausibleHostRatesAreTaken)
{
    struct Case
    {
        double hostRate;
        double expectedRate;
        const char* reason;
    };

    // Rates from 1000 Hz upwards are taken. Zero, 999 Hz and 10000000001 Hz fall back to the rate
    // the processor starts with.
    const Case cases[] = {
        { 0.0, 96000.0, "not set yet: the construction rate" },
        { 999.0, 96000.0, "too low" },
        { 1000.0, 1000.0, "lowest accepted" },
        { 10000000001.0, 96000.0, "too high" },
        { 44100.0, 44100.0, "normal" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (c.hostRate);
        h.processSilence (16);
        EXPECT_EQ (h.processor.sampleRate, c.expectedRate) << c.reason;
        // The release coefficient must use four times whichever rate was accepted.
        EXPECT_TRUE (nearRelative (h.processor.releaseCoefficient, std::exp (2.0) * 0.5 / (4.0 * c.expectedRate), 1e-6))
            << c.reason;
    }
}

TEST (EngineCoefficients, AnInvalidRateLaterKeepsTheLastValidOne)
{
    ProcessorHarness h (48000.0);
    h.processSilence (16);
    // An invalid rate arrives through both calls a host makes, and the earlier 48000 must stay.
    h.processor.setRateAndBufferSizeDetails (0.0, 512);
    h.processor.prepareToPlay (0.0, 512);
    h.processSilence (16);
    EXPECT_EQ (h.processor.sampleRate, 48000.0);
}

TEST (EngineCoefficients, BeforePrepareToPlayTheHostRateIsUsedUnoversampled)
{
    // Without prepareToPlay the factor stays 1. The attack coefficient then uses 48000 directly:
    // e² × 2/48000 ≈ 3.08e-4.
    ProcessorHarness h (48000.0, 2, false);
    h.processSilence (16);
    EXPECT_EQ (h.processor.oversamplingFactor, 1);
    EXPECT_TRUE (nearRelative (h.processor.attackCoefficient, std::exp (2.0) * 2.0 / 48000.0, 1e-6));
}
