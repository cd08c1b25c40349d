// The comparison of renders between modules: what it counts as a difference,
// what its report names, and the file that carries renders between builds.
#include "RenderFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
using render::Render;

// Steps x up by one unit in the last place, so a test can change a sample by the least amount that
// still changes its bits.
float nextUp (float x) { return std::nextafter (x, std::numeric_limits<float>::infinity()); }

/** Four stereo frames: 0.5, -0.25, 0.75, -1 on the left, half that on the right. */
Render fourFrames()
{
    // Samples are interleaved left then right, so index i is frame i / 2, channel i % 2; index 3
    // is frame 1's right sample, -0.125.
    return { "case@48000", { 0.5f, 0.25f, -0.25f, -0.125f, 0.75f, 0.375f, -1.0f, -0.5f } };
}

// One edit to the reference render, with what compare() should report for it: how many samples
// differ and the frame and channel of the first.
struct Alteration
{
    const char* reason;
    std::vector<std::pair<std::size_t, float>> samples; // interleaved index, new value
    std::size_t differing, firstFrame;
    int firstChannel;
};

TEST (RenderCompare, CountsEveryChangedBitAndNamesTheFirstDifference)
{
    // The third row edits index 7 before index 4, but compare() scans in index order, so frame 2,
    // channel 0 is reported first; the NaN at index 6 is frame 3, left.
    const Alteration alterations[] = {
        { "one unit in the last place, right channel", { { 3, nextUp (-0.125f) } }, 1, 1, 1 },
        { "the very first sample", { { 0, nextUp (0.5f) } }, 1, 0, 0 },
        { "the first in time is reported, not the largest", { { 7, 1.0f }, { 4, nextUp (0.75f) } }, 2, 2, 0 },
        { "a NaN differs", { { 6, std::numeric_limits<float>::quiet_NaN() } }, 1, 3, 0 },
    };

    for (const auto& a : alterations)
    {
        SCOPED_TRACE (a.reason);
        auto changed = fourFrames();
        for (const auto& [index, value] : a.samples)
            changed.samples[index] = value;

        const auto d = render::compare (fourFrames(), changed);
        EXPECT_EQ (d.differing, a.differing);
        EXPECT_EQ (d.total, 8u);
        EXPECT_EQ (d.firstFrame, a.firstFrame);
        EXPECT_EQ (d.firstChannel, a.firstChannel);
    }
}

TEST (RenderCompare, IdenticalRendersHaveNoDifference)
{
    const auto d = render::compare (fourFrames(), fourFrames());
    EXPECT_EQ (d.differing, 0u);
    // Peak is the reference's largest magnitude, 1 from the -1 at index 6, even when nothing
    // differs.
    EXPECT_EQ (d.largest, 0.0);
    EXPECT_EQ (d.peak, 1.0);
}

TEST (RenderCompare, ReportNamesCaseSampleBothValuesCountAndExtent)
{
    auto changed = fourFrames();
    // One step toward -1 turns bits 0xbe000000 into 0xbe000001. Replacing 0.375 with 0.5 at index
    // 5 gives the largest gap, 0.125, and 20 log10 (1 / 0.125) is about 18.1 dB below the peak of
    // 1.
    changed.samples[3] = std::nextafter (-0.125f, -1.0f);
    changed.samples[5] = 0.5f;

    const auto text = render::describe (render::compare (fourFrames(), changed));
    for (const char* part : { "case@48000: 2 of 8 samples differ", "first at frame 1 channel 1",
                              "reference 0xbe000000 (-0.125)", "this module 0xbe000001 (-0.125000015)",
                              "largest difference 0.125", "18.1 dB below the case's peak 1" })
        EXPECT_NE (text.find (part), std::string::npos) << part << "\n in: " << text;
}

TEST (RenderCompare, EveryMismatchCountsAsAFailure)
{
    struct Case
    {
        const char* reason;
        std::vector<Render> candidate;
        int failures;
    };
    auto otherName = fourFrames();
    otherName.name = "case@96000";
    auto shorter = fourFrames();
    shorter.samples.pop_back();
    auto changed = fourFrames();
    changed.samples[1] = 0.0f;

    // The reference is two copies of fourFrames(). A render missing at the end or cut short counts
    // once: the mismatch is one failure, and the other pair compares equal.
    const Case cases[] = {
        { "the same renders", { fourFrames(), fourFrames() }, 0 },
        { "one differs", { fourFrames(), changed }, 1 },
        { "one missing", { fourFrames() }, 1 },
        { "another case in its place", { fourFrames(), otherName }, 1 },
        { "a render cut short", { shorter, fourFrames() }, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (render::compareAll ({ fourFrames(), fourFrames() }, c.candidate, "test"), c.failures) << c.reason;
}

TEST (RenderCompare, FileCarriesEveryBit)
{
    auto nan = fourFrames();
    // A quiet NaN and negative zero must come back bit for bit, since compare() would count -0.0
    // against 0.0 as a difference.
    nan.samples[2] = std::numeric_limits<float>::quiet_NaN();
    nan.samples[4] = -0.0f;
    const std::vector<Render> written { fourFrames(), nan };
    const std::string path = ::testing::TempDir() + "render_compare_test.renders";

    ASSERT_TRUE (render::file::write (path, written));
    std::vector<Render> read;
    ASSERT_TRUE (render::file::read (path, read));
    ASSERT_EQ (read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ (read[i].name, written[i].name);
        EXPECT_EQ (render::compare (written[i], read[i]).differing, 0u);
    }

    // A file cut short is refused, not read as fewer samples.
    std::vector<char> bytes (1 << 12);
    std::FILE* in = std::fopen (path.c_str(), "rb");
    ASSERT_NE (in, nullptr);
    bytes.resize (std::fread (bytes.data(), 1, bytes.size(), in));
    std::fclose (in);
    std::FILE* out = std::fopen (path.c_str(), "wb");
    ASSERT_NE (out, nullptr);
    // Drops the last four bytes, the final sample of the second render, so read() gets seven of
    // its eight samples and must fail.
    std::fwrite (bytes.data(), 1, bytes.size() - 4, out);
    std::fclose (out);
    std::vector<Render> cut;
    EXPECT_FALSE (render::file::read (path, cut));
    std::remove (path.c_str());
}
} // namespace
