/*
 * Designs and runs one peaking biquad band. setParameters() turns a rate, a dB gain and a centre
 * frequency into coefficients divided by a0, and skips the work when an active band gets the same
 * inputs again. processStereo() passes each channel through a direct-form-I step with its own
 * history.
 */
#include "engine/PeakingFilter.h"
#include "engine/Maths.h"

namespace
{
    constexpr float bandwidthOctaves = 4.0f;
    constexpr float inactiveGainDb = 0.02f;
    constexpr double maxAngle = 3.12;
    constexpr double halfLn2 = 0.34657359027997;
    constexpr float maxBandwidthTerm = 0.99f;

    void filterChannel (const PeakingFilter::Normalised& n, PeakingFilter::History& h, float& sample) noexcept
    {
        const float x = sample;
        const float y = (n.b1 * h.x1 + n.b0 * x) + n.b2 * h.x2 - n.a1 * h.y1 - n.a2 * h.y2;
        h.x2 = h.x1;
        h.x1 = x;
        h.y2 = h.y1;
        h.y1 = y;
        sample = y;
    }
}

void PeakingFilter::setParameters (float sampleRate, float gainDb, float frequency) noexcept
{
    // The check also requires the band to be active, so an inactive band is redesigned on every
    // call.
    if (active && sampleRate == cachedSampleRate && frequency == cachedFrequency
        && gainDb == cachedGain && cachedBandwidth == bandwidthOctaves)
        return;

    // An inactive band leaves its history untouched, so when it becomes active again it resumes
    // from the samples it last saw.
    active = gainDb < -inactiveGainDb || gainDb > inactiveGainDb;
    cachedSampleRate = sampleRate;
    cachedFrequency = frequency;
    cachedGain = gainDb;
    cachedBandwidth = bandwidthOctaves;

    // 10^(gainDb/40) is the square root of the linear gain; at the centre frequency b0/a0 gives
    // amplitude squared. For example, 6 dB gives about 1.41 and a centre gain of about 2.
    const float amplitude = maths::pow (10.0f, gainDb * 0.025f);

    // For example, 9000 Hz at a rate of 192000 Hz gives about 0.295 rad.
    float w = (float) (2.0 * 3.141592653589793 * (double) frequency / (double) sampleRate);
    if ((double) w > maxAngle)
        w = (float) maxAngle;

    const float sinW = maths::sin (w);
    const float cosW = maths::cos (w);

    float term = (float) ((double) ((w * bandwidthOctaves) / sinW) * halfLn2);
    // The unlimited term is at least 1.386 for every angle, so it is always
    // limited; a zero angle (0/0) takes the same limit.
    if (! (term <= maxBandwidthTerm))
        term = maxBandwidthTerm;

    // With the term held at 0.99, alpha is about 1.16 times sinW.
    const float alpha = maths::sinh (term) * sinW;

    b0 = 1.0f + alpha * amplitude;
    b1 = -2.0f * cosW;
    b2 = 1.0f - alpha * amplitude;
    a0 = 1.0f + alpha / amplitude;
    a1 = -2.0f * cosW;
    a2 = 1.0f - alpha / amplitude;

    const float r = 1.0f / a0;
    normalised = { r * b0, r * b1, r * b2, r * a1, r * a2 };
}

void PeakingFilter::processStereo (float& leftSample, float& rightSample) noexcept
{
    if (! active)
        return;

    filterChannel (normalised, left, leftSample);
    filterChannel (normalised, right, rightSample);
}
