#pragma once
// The renders of one module carried to another in a file, and their
// comparison bit for bit: what differs, where it starts and by how much.
#include "RenderCases.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace render
{
/** A render file: "BMR1", the count of renders, then each render's name
    length, name, sample count and samples as float bits, all 32-bit
    little-endian words (every build here is little-endian). */
namespace file
{
    using File = std::unique_ptr<std::FILE, int (*) (std::FILE*)>;

    inline bool writeWord (std::FILE* f, std::uint32_t word) { return std::fwrite (&word, 4, 1, f) == 1; }

    inline bool readWord (std::FILE* f, std::uint32_t& word) { return std::fread (&word, 4, 1, f) == 1; }

    constexpr std::uint32_t magic = 0x31524D42; // "BMR1"

    inline bool write (const std::string& path, const std::vector<Render>& renders)
    {
        File f (std::fopen (path.c_str(), "wb"), &std::fclose);
        if (f == nullptr || ! writeWord (f.get(), magic) || ! writeWord (f.get(), (std::uint32_t) renders.size()))
            return false;
        for (const auto& r : renders)
        {
            if (! writeWord (f.get(), (std::uint32_t) r.name.size())
                || std::fwrite (r.name.data(), 1, r.name.size(), f.get()) != r.name.size()
                || ! writeWord (f.get(), (std::uint32_t) r.samples.size())
                || std::fwrite (r.samples.data(), 4, r.samples.size(), f.get()) != r.samples.size())
                return false;
        }
        return std::fflush (f.get()) == 0;
    }

    inline bool read (const std::string& path, std::vector<Render>& renders)
    {
        File f (std::fopen (path.c_str(), "rb"), &std::fclose);
        std::uint32_t word = 0, count = 0;
        if (f == nullptr || ! readWord (f.get(), word) || word != magic || ! readWord (f.get(), count))
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            Render r;
            std::uint32_t length = 0, samples = 0;
            if (! readWord (f.get(), length) || length > 256)
                return false;
            r.name.resize (length);
            if (std::fread (&r.name[0], 1, length, f.get()) != length || ! readWord (f.get(), samples)
                || samples > (1u << 24))
                return false;
            r.samples.resize (samples);
            if (std::fread (r.samples.data(), 4, samples, f.get()) != samples)
                return false;
            renders.push_back (std::move (r));
        }
        return true;
    }
} // namespace file

inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

/** How one render differs from the reference's render of the same case. */
struct Difference
{
    std::string name;
    std::size_t differing = 0; // samples whose bits differ
    std::size_t total = 0;
    std::size_t firstFrame = 0;
    int firstChannel = 0;
    float reference = 0.0f, value = 0.0f; // at the first difference
    double largest = 0.0;                 // largest |value - reference|
    double peak = 0.0;                    // the reference's peak
};

/** Compares two renders of one case, sample by sample, as bits; both must
    hold the same number of samples. */
inline Difference compare (const Render& reference, const Render& candidate)
{
    Difference d;
    d.name = reference.name;
    d.total = reference.samples.size();
    for (std::size_t i = 0; i < d.total; ++i)
    {
        const float a = reference.samples[i], b = candidate.samples[i];
        d.peak = std::max (d.peak, std::fabs ((double) a));
        if (bitsOf (a) == bitsOf (b))
            continue;
        if (d.differing++ == 0)
        {
            d.firstFrame = i / 2;
            d.firstChannel = (int) (i % 2);
            d.reference = a;
            d.value = b;
        }
        const double gap = std::fabs ((double) b - (double) a);
        if (! (gap <= d.largest)) // a NaN stays
            d.largest = gap;
    }
    return d;
}

inline std::string describeSample (float value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "0x%08x (%.9g)", (unsigned) bitsOf (value), (double) value);
    return text;
}

/** One line naming the case, the first differing sample and the extent. */
inline std::string describe (const Difference& d)
{
    char extent[160];
    std::snprintf (extent, sizeof (extent), "; largest difference %.3g, %.1f dB below the case's peak %.3g",
                   d.largest, d.peak > 0.0 && d.largest > 0.0 ? -20.0 * std::log10 (d.largest / d.peak) : 0.0,
                   d.peak);
    return d.name + ": " + std::to_string (d.differing) + " of " + std::to_string (d.total)
         + " samples differ; first at frame " + std::to_string (d.firstFrame) + " channel "
         + std::to_string (d.firstChannel) + ": reference " + describeSample (d.reference) + ", this module "
         + describeSample (d.value) + extent;
}

/** Compares every render with the reference's; prints one line per
    differing case and a summary; returns the number of failures (a missing
    or misshapen render counts as one). */
inline int compareAll (const std::vector<Render>& reference, const std::vector<Render>& candidate, const char* module)
{
    int failures = 0;
    if (reference.size() != candidate.size())
    {
        std::printf ("%s: %zu renders, the reference has %zu\n", module, candidate.size(), reference.size());
        ++failures;
    }
    for (std::size_t i = 0; i < std::min (reference.size(), candidate.size()); ++i)
    {
        const auto& ref = reference[i];
        const auto& own = candidate[i];
        if (ref.name != own.name || ref.samples.size() != own.samples.size())
        {
            std::printf ("%s: render %zu is %s with %zu samples, the reference's %s with %zu\n", module, i,
                         own.name.c_str(), own.samples.size(), ref.name.c_str(), ref.samples.size());
            ++failures;
            continue;
        }
        const auto d = compare (ref, own);
        if (d.differing > 0)
        {
            std::printf ("%s: %s\n", module, describe (d).c_str());
            ++failures;
        }
    }
    std::printf ("%s: %zu renders compared with the reference, %d differ\n", module, candidate.size(), failures);
    return failures;
}

/** A render program's main: "render FILE" writes this module's renders,
    "check FILE" renders and compares with the file's; create() gives a fresh
    instance. Returns the process's exit code. */
template <typename Create>
int run (const char* module, const std::string& command, const std::string& path, Create&& create)
{
    std::vector<Render> own;
    if (! renderAll (create, own))
    {
        std::fprintf (stderr, "%s: cannot set up an instance\n", module);
        return 1;
    }
    if (command == "render")
        return file::write (path, own) ? 0 : 1;

    std::vector<Render> reference;
    if (! file::read (path, reference))
    {
        std::fprintf (stderr, "%s: cannot read %s\n", module, path.c_str());
        return 1;
    }
    return compareAll (reference, own, module) == 0 ? 0 : 1;
}
} // namespace render
