#include "engine/MorvekCompressorAudioProcessor.h"
#include "engine/Maths.h"
#include <cmath>

// Every mapping from a normalised parameter value to a physical quantity
// happens here. Single precision unless a step says double: the precision of
// each step is part of the sound.

namespace
{
/** Writes a display range, minimum first. */
void setDisplayRange (juce::AudioParameterFloatBrennik& param, float minValue, float maxValue) noexcept
{
    param.minValue.store (minValue, std::memory_order_relaxed);
    param.maxValue.store (maxValue, std::memory_order_relaxed);
}

/** A sidechain band's gain in dB: +range at 0, 0 at 0.5, -range at 1. */
float bandGain (float x, float range) noexcept
{
    return range - 2.0f * (x * range);
}

/** exp (g - x g): the per-second speed behind the attack and release coefficients. */
float speedFactor (float x, float g) noexcept
{
    return maths::exp (g - x * g);
}
} // namespace

void MorvekCompressorAudioProcessor::updateParameters()
{
    // The display ranges follow the extreme switch; they serve the parameter texts only.
    const bool extremeOn = extremeParam->get();

    if (extremeOn != extremeRangesApplied)
    {
        extremeRangesApplied = extremeOn;

        attackParam->maxValue.store (0.5001f, std::memory_order_relaxed);
        attackParam->minValue.store (extremeOn ? 0.00005001f : 0.001001f, std::memory_order_relaxed);
        setDisplayRange (*releaseParam, extremeOn ? 0.0002001f : 0.002001f, 2.0001f);

        const float sensitivityRange = extremeOn ? 20.0f : 10.0f;
        setDisplayRange (*sensLowsParam, sensitivityRange, -sensitivityRange);
        setDisplayRange (*sensMidsParam, sensitivityRange, -sensitivityRange);
        setDisplayRange (*sensHighsParam, sensitivityRange, -sensitivityRange);
    }

    // A rate of 0 (not yet set by the host) or a nonsensical one keeps the last valid rate.
    const double hostRate = getSampleRate();

    if (hostRate > 999.0 && hostRate < 10000000001.0)
        sampleRate = hostRate;

    const double fs = (double) oversamplingFactor * sampleRate;
    const auto fsf = (float) fs;

    // 16 Hz at 0 to 630 Hz at 1, exponentially.
    bassLowPass->setCutoff (fsf, maths::exp (sensBassParam->get() * 3.673131f + 2.7725887f));

    // 30 Hz at 0 to 1 Hz at 1; the smoothers design themselves when next run.
    attackSmoother->setCutoff ((double) maths::exp ((1.0f - attackParam->get()) * 3.4011974f), fs);
    releaseSmoother->setCutoff ((double) maths::exp ((1.0f - releaseParam->get()) * 3.4011974f), fs);

    const bool extremeNow = extremeParam->get();
    const float speedRange = extremeNow ? 6.0f : 4.0f;
    const float sensitivityRange = extremeNow ? 20.0f : 10.0f;

    lowsFilter->setParameters (fsf, bandGain (sensLowsParam->get(), sensitivityRange), 150.0f);
    midsFilter->setParameters (fsf, bandGain (sensMidsParam->get(), sensitivityRange), 800.0f);
    highsFilter->setParameters (fsf, bandGain (sensHighsParam->get(), sensitivityRange), 9000.0f);

    // -40 dB at 0, 0 dB at 0.8, +10 dB at 1.
    threshold = maths::pow (10.0f, (thresholdParam->get() * 50.0f - 40.0f) * 0.05f);
    ratioExponent = std::sqrt (ratioParam->get());

    const float output = outputParam->get();
    outputGain = ((output * output) * output) * 8.0f;

    const double framePeriod = 1.0 / fs;
    attackCoefficient = (float) ((double) speedFactor (attackParam->get(), speedRange)
                                 * (framePeriod + framePeriod));
    releaseCoefficient = (float) (((double) speedFactor (releaseParam->get(), speedRange)
                                   * framePeriod) * 0.5);

    // May exceed 1 (fast extreme attack at low rates); used as it is.
    envelopeAttackWeight = attackCoefficient * attackCoefficient * 50000.0f;
    envelopeAttackDecay = 1.0f - envelopeAttackWeight;
    envelopeReleaseWeight = releaseCoefficient * releaseCoefficient * 50000.0f;
    envelopeReleaseDecay = 1.0f - envelopeReleaseWeight;

    compressorMode = modeParam->displayType == DisplayType::modes && modeParam->numSteps > 1
                         ? (int) std::round ((float) (modeParam->numSteps - 1) * modeParam->get())
                         : 0;

    linkEnabled = linkParam->get();
    listenEnabled = listenParam->get();
    limiterEnabled = limiterParam->get();

    outputMeter->configure (fsf);
    compressorReductionMeter->configure (fsf);
    limiterReductionMeter->configure (fsf);
}
