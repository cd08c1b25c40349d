#pragma once

/**
    Coefficients of a cascade of second-order sections, one array per
    coefficient kind so that consecutive sections are adjacent in memory.
    Room for 11 sections, so orders up to 22.
*/
struct ButterworthSections
{
    static constexpr int maxSections = 11;
    static constexpr int maxOrder = 2 * maxSections;

    double c1[maxSections] {};
    double c2[maxSections] {};
    double d1[maxSections] {};
    double d2[maxSections] {};
    double sectionGain[maxSections] {};
};

/** The two state values of every section of a cascade. */
struct ButterworthState
{
    double s1[ButterworthSections::maxSections] {};
    double s2[ButterworthSections::maxSections] {};
};

/** Designs a Butterworth low-pass of the given order by the bilinear transform
    with pre-warping, as a cascade of second-order sections (plus one
    first-order section for odd orders). Every section has unity gain at DC.

    @param cutoff            cutoff in Hz, below half the sample rate
    @param samplingInterval  1 / sample rate, in seconds
    @param order             the filter order, limited to [0, 22]
    @param sections          receives the coefficients of the sections used
    @param sectionCount      receives the number of sections used
*/
void designButterworthLowPass (double cutoff, double samplingInterval, int order,
                               ButterworthSections& sections, int& sectionCount) noexcept;

/** Runs one value through the first sectionCount sections (direct form II)
    and returns the cascade's output; the input itself when sectionCount is 0.
*/
double processButterworthSections (double input, int sectionCount,
                                   const ButterworthSections& sections,
                                   ButterworthState& state) noexcept;
