#pragma once

/**
    One band of the sidechain equaliser: a peaking biquad with a fixed shape,
    designed at a centre frequency and a gain.

    Coefficients and the left and right histories sit side by side. A band
    whose gain is within +-0.02 dB is inactive and passes samples untouched
    without touching its history.
*/
struct PeakingFilter
{
    /** The last two inputs and outputs of one channel. */
    struct History
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    /** The coefficients times 1/a0, each product in single precision: what
        every sample uses, so they are formed once per design. */
    struct Normalised
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    } normalised;

    History left, right;
    float cachedSampleRate = -1.0f;   // Hz
    float cachedFrequency = -1.0f;    // Hz
    float cachedGain = -1.0f;         // dB
    float cachedBandwidth = -1.0f;    // octaves
    bool active = false;

    /** Designs the band.

        @param sampleRate  the rate the band runs at, in Hz (positive)
        @param gainDb      the gain at the centre frequency, in dB; within
                           +-0.02 dB the band becomes inactive
        @param frequency   the centre frequency, in Hz; an angle 2*pi*f/fs
                           above 3.12 is designed at 3.12

        Skips all work when an active band is asked for the same settings again.
    */
    void setParameters (float sampleRate, float gainDb, float frequency) noexcept;

    /** Filters one frame in place; does nothing while the band is inactive. */
    void processStereo (float& leftSample, float& rightSample) noexcept;
};
