#include "engine/MorvekCompressorAudioProcessor.h"
#include "engine/Maths.h"
#include <algorithm>
#include <cmath>

// The per-frame compressor. All arithmetic is single precision except the
// sidechain high-pass sums and the mode 2 smoothers; the precision of each
// step is part of the sound, so keep the order of operations as it is.

namespace
{
constexpr float halfPi = 1.5707964f;
constexpr float limiterCeiling = 0.9885f;

/** gain^exponent out of line: inlined, the power function would take the
    frame's registers in every mode, also where it is never called. */
[[gnu::noinline]] float powerOfGain (float gain, float exponent) noexcept
{
    return maths::pow (gain, exponent);
}

/** gain^exponent; the exponents 1 and 0 give exactly gain and 1, without the call. */
inline float applyRatio (float gain, float exponent) noexcept
{
    if (exponent == 1.0f)
        return gain;

    if (exponent == 0.0f)
        return 1.0f;

    return powerOfGain (gain, exponent);
}

/** Runs a sidechain band, skipping the call while the band is inactive (it would pass the values). */
inline void runBand (PeakingFilter& band, float (&e)[2]) noexcept
{
    if (band.active)
        band.processStereo (e[0], e[1]);
}

/** One channel of the sine limiter: returns the output and sets the gain it applied. */
inline float limitSample (float v, float& gain) noexcept
{
    const float clamped = v < -halfPi ? -halfPi : (v > halfPi ? halfPi : v);
    const float y = maths::sin (clamped) * limiterCeiling;
    gain = v != 0.0f ? y / v : 1.0f;
    return y;
}
} // namespace

float MorvekCompressorAudioProcessor::highPassSidechain (int channel, float s) noexcept
{
    auto& lp = *bassLowPass;

    // Weighted inputs and their sum in double; the feedback product in float, added in double.
    const double averaged = 0.53 * (double) s + 0.47 * (double) lp.previousInput[channel];
    const float fedBack = lp.feedback * lp.lowPassed[channel];
    lp.lowPassed[channel] = (float) ((double) lp.inputWeight * averaged + (double) fedBack);
    lp.previousInput[channel] = s;

    return s - lp.lowPassed[channel];
}

forcedinline float MorvekCompressorAudioProcessor::updateDetectorEnvelope (float exponent) noexcept
{
    // The final test also turns an infinite or NaN result (a huge detector
    // value times a large weight) into the bound.
    const float t = maths::exp (exponent < maxDetectorExponent ? exponent : maxDetectorExponent);
    float envelope = gainState[0];

    if (t > envelope)
        envelope = envelope * envelopeAttackDecay + t * envelopeAttackWeight;
    else
        envelope = envelope * envelopeReleaseDecay + t * envelopeReleaseWeight;

    if (envelope < 1.0f)
        envelope = 1.0f;
    else if (! (envelope <= maxEnvelope))
        envelope = maxEnvelope;

    gainState[0] = envelope;
    return envelope;
}

void MorvekCompressorAudioProcessor::pollParameterChanges() noexcept
{
    // Only the first changed parameter records its new value in a frame; the
    // others are found in later frames.
    for (auto* param : polledParameters)
    {
        if (param->hasChangedSinceLastPoll())
        {
            needsUpdate.store (true, std::memory_order_relaxed);
            return;
        }
    }
}

StereoSample MorvekCompressorAudioProcessor::processStereoSample (StereoSample input)
{
    pollParameterChanges();

    const float x[2] { input.left, input.right };

    // "Soft" detects from its own previous output.
    const bool feedbackDetection = compressorMode == 0 && ! listenEnabled;
    float e[2] { highPassSidechain (0, feedbackDetection ? previousOutput[0] : x[0]),
                 highPassSidechain (1, feedbackDetection ? previousOutput[1] : x[1]) };

    runBand (*highsFilter, e);
    runBand (*midsFilter, e);
    runBand (*lowsFilter, e);

    float g[2] { 1.0f, 1.0f };
    float p[2];

    if (listenEnabled)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            gainState[ch] = std::min (gainState[ch] + 0.01f, 1.0f);
            p[ch] = e[ch];
        }
    }
    else if (compressorMode <= 1)
    {
        // A mode change hands over the envelope of modes 3 and 4 as the left state.
        if (gainState[0] > maxCarriedGainState)
            gainState[0] = maxCarriedGainState;

        if (linkEnabled)
            gainState[0] = gainState[1] = (gainState[0] + gainState[1]) * 0.5f;

        for (int ch = 0; ch < 2; ++ch)
        {
            float& state = gainState[ch];

            if (std::abs (state * e[ch]) > threshold)
            {
                state = state / (std::abs (e[ch] / threshold) * attackCoefficient + 1.0f);
            }
            else
            {
                state = state + (1.0f - state) * releaseCoefficient;

                if (state > 1.0f)
                    state = 1.0f;
            }

            g[ch] = applyRatio (state, ratioExponent);
            p[ch] = g[ch] * x[ch];
        }
    }
    else if (compressorMode == 2)
    {
        double attackLevel[2], releaseLevel[2];

        for (int ch = 0; ch < 2; ++ch)
            attackLevel[ch] = releaseLevel[ch] = (double) (e[ch] * e[ch]);

        attackSmoother->processStereo (attackLevel[0], attackLevel[1]);
        releaseSmoother->processStereo (releaseLevel[0], releaseLevel[1]);

        float k[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            // The smoothers overshoot below zero after a drop in level: a sum
            // that is not positive reads as silence instead of a NaN level.
            const auto power = (float) (attackLevel[ch] + releaseLevel[ch]);
            const float level = power > 0.0f ? std::sqrt (power) : 0.0f;
            k[ch] = threshold / (level > threshold ? level : threshold);
        }

        if (linkEnabled)
            k[0] = k[1] = (k[0] + k[1]) * 0.5f;

        for (int ch = 0; ch < 2; ++ch)
        {
            g[ch] = applyRatio (k[ch], ratioExponent);
            p[ch] = g[ch] * x[ch];
        }
    }
    else if (compressorMode == 3)
    {
        const float envelope = updateDetectorEnvelope (
            0.5f * std::sqrt (std::abs (e[0]) + std::abs (e[1])) + 0.000001f);
        const float logEnvelope = maths::log (envelope);
        g[0] = g[1] = logEnvelope * logEnvelope;

        const float c = 1.0f / (g[0] + 0.01f);

        for (int ch = 0; ch < 2; ++ch)
            p[ch] = maths::sin (c * x[ch] * 0.012f);
    }
    else if (compressorMode == 4)
    {
        const float envelope = updateDetectorEnvelope ((e[1] * e[1] + e[0] * e[0]) * 0.5f + 0.000001f);
        g[0] = g[1] = envelope;

        const float c = 1.0f / (std::sqrt (maths::log (envelope)) + 0.004f);

        for (int ch = 0; ch < 2; ++ch)
            p[ch] = maths::sin (c * x[ch] * 0.03f);
    }
    else
    {
        p[0] = x[0];
        p[1] = x[1];
    }

    // The feedback value carries the gain once; "Soft" applies it twice.
    previousOutput[0] = p[0];
    previousOutput[1] = p[1];

    if (compressorMode == 0)
    {
        p[0] = p[0] * g[0];
        p[1] = p[1] * g[1];
    }

    float y[2], l[2] { 1.0f, 1.0f };

    for (int ch = 0; ch < 2; ++ch)
    {
        const float v = p[ch] * outputGain;
        y[ch] = limiterEnabled ? limitSample (v, l[ch]) : v;
    }

    compressorReductionMeter->feed (1.0f - g[0], 1.0f - g[1]);
    limiterReductionMeter->feed (1.0f - l[0], 1.0f - l[1]);
    outputMeter->feed (y[0], y[1]);

    return { y[0], y[1] };
}

void MorvekCompressorAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() == 0)
        return;

    // NaN reads as the lower bound, as in the block loop's clamp.
    auto clamp30 = [] (float v) { return v > 30.0f ? 30.0f : (v >= -30.0f ? v : -30.0f); };

    const float* left = buffer.getReadPointer (0);
    const float* right = getTotalNumInputChannels() > 1 && buffer.getNumChannels() > 1
                             ? buffer.getReadPointer (1)
                             : left;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        outputMeter->feed (clamp30 (left[i]), clamp30 (right[i]));
        compressorReductionMeter->feed (0.0f, 0.0f);
        limiterReductionMeter->feed (0.0f, 0.0f);
    }
}
