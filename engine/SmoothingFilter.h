#pragma once

#include "engine/ButterworthSections.h"
#include <cstdint>

/**
    A stereo Butterworth low-pass (order 4) whose outputs move by at most a
    slew step per call. The slew step grows during the first 6000 calls, so the
    output fades in from 0 after construction; from then on it follows the
    cascade exactly.
*/
struct SmoothingFilter
{
    double cutoff = 630.0;                        // requested cutoff, Hz
    int order = 4;
    double rate = 96000.0;                        // Hz
    double cutoffLimit = 96000.0 * 0.499f;        // highest cutoff designed, Hz
    std::uint16_t callCount = 0;                  // wraps, forcing a redesign
    double rampFactor = 0.05;
    std::uint32_t rampCallsLeft = 6000;
    bool resetPending = true;
    double smoothedValue[2] { 0.0, 0.0 };         // left, right
    double slewStep[2] { 0.0, 0.0 };              // set by the first call
    double lastDesignedCutoff[2] { 0.0, 0.0 };
    ButterworthSections sections[2];
    ButterworthState sectionState[2];
    int sectionCount[2] { 0, 0 };

    /** Stores the cutoff and rate; the next call designs at
        min (cutoff, 0.499 * rate).

        @param newCutoff  cutoff in Hz
        @param newRate    sample rate in Hz (positive)
    */
    void setCutoff (double newCutoff, double newRate) noexcept;

    /** Filters one pair of values in place. Redesigns a channel when its
        effective cutoff moved by more than 0.01 Hz, and every 65536 calls.
    */
    void processStereo (double& left, double& right) noexcept;
};
