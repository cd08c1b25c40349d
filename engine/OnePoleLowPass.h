#pragma once

/**
    Coefficients and per-channel state of the sidechain high-pass: a one-pole
    low-pass whose output the kernel subtracts from its input. The kernel runs
    the per-sample step itself:

        lowPassed = inputWeight * (0.53 * s + 0.47 * previousInput) + feedback * lowPassed
        previousInput = s
*/
struct OnePoleLowPass
{
    float inputWeight = 1.88f;
    float feedback = -0.88f;
    float lowPassed[2] { 0.0f, 0.0f };      // left, right
    float previousInput[2] { 0.0f, 0.0f };  // left, right

    /** Sets the weights for a cutoff.

        @param sampleRate  the rate the filter runs at, in Hz (positive)
        @param cutoff      the cutoff in Hz; 6 * cutoff / sampleRate is limited
                           to [0, 1.88], negative cutoffs giving 0
    */
    void setCutoff (float sampleRate, float cutoff) noexcept;
};
