/*
 * Designs a Butterworth low-pass with the bilinear transform and runs samples through it. The
 * filter is a cascade of second-order sections, plus one first-order section for odd orders. The
 * design fills the coefficient tables and the section count that processing reads. Each section
 * keeps its own two state values, carried from sample to sample.
 */
#include "engine/ButterworthSections.h"
#include "engine/Maths.h"
#include <algorithm>

namespace
{
    constexpr double pi = 3.141592653589793;
}

void designButterworthLowPass (double cutoff, double samplingInterval, int order,
                               ButterworthSections& sections, int& sectionCount) noexcept
{
    // The tables hold 11 sections; larger orders would write past them.
    order = std::clamp (order, 0, ButterworthSections::maxOrder);

    // Prewarped cutoff for the bilinear transform.
    const double t = maths::tan (pi * cutoff * samplingInterval);
    const double tSquared = t * t;
    // Even orders place poles at (k - 0.5)π/n, so order 4 gives π/8 and 3π/8. Odd orders use kπ/n
    // plus a first-order section, so order 3 gives π/3 plus that section. Order 0 gives no
    // sections, and the input passes through unchanged.
    const double h = (order % 2 == 0) ? 0.5 : 0.0;
    const int pairs = order / 2;

    sectionCount = pairs + order % 2;

    for (int k = 1; k <= pairs; ++k)
    {
        const double theta = ((double) k - h) * pi / (double) order;
        const double twoTCos = 2.0 * t * maths::cos (theta);
        const double r = 1.0 / (1.0 + twoTCos + tSquared);
        const int i = k - 1;

        sections.c1[i] = (1.0 - (2.0 * tSquared - 1.0)) * r;
        sections.c2[i] = -(1.0 - twoTCos + tSquared) * r;
        sections.d1[i] = 2.0;
        sections.d2[i] = 1.0;
        // With numerator 1 + 2z^-1 + z^-2, this gain makes each section's DC gain exactly 1.
        sections.sectionGain[i] = tSquared * r;
    }

    if (order % 2 != 0)
    {
        const double r = 1.0 / (1.0 + t);
        const int i = pairs;

        sections.c1[i] = (1.0 - t) * r;
        sections.c2[i] = 0.0;
        sections.d1[i] = 1.0;
        sections.d2[i] = 0.0;
        sections.sectionGain[i] = t * r;
    }
}

double processButterworthSections (double input, int sectionCount,
                                   const ButterworthSections& sections,
                                   ButterworthState& state) noexcept
{
    const int count = std::min (sectionCount, ButterworthSections::maxSections);
    double x = input;

    for (int i = 0; i < count; ++i)
    {
        const double s1 = state.s1[i];
        const double s2 = state.s2[i];
        // Direct form II: w adds feedback of the two previous w values, and each section's output
        // feeds the next.
        const double w = (x + sections.c1[i] * s1) + sections.c2[i] * s2;
        x = ((w + sections.d1[i] * s1) + sections.d2[i] * s2) * sections.sectionGain[i];
        state.s2[i] = s1;
        state.s1[i] = w;
    }

    return x;
}
