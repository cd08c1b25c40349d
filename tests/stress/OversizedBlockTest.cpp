// Blocks far above the size the host announced (and above the oversampler's
// capacity) with hostile samples: the output stays finite and equals what
// the same input gives in blocks of the announced size.
#include "engine/MorvekCompressorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
constexpr double hostRate = 44100.0;
constexpr int announcedBlock = 512;
constexpr int oversizedBlock = 100000; // about 195 times the announced size
constexpr std::uint32_t inputSeed = 0xB10C;

// Builds a fresh processor on each call, always prepared for announcedBlock whatever blockSize is,
// so two renders differ only in how the input is cut; the last block is shorter, e.g. 200777
// samples in blocks of 512 give 392 full blocks and one of 73.
juce::AudioBuffer<float> render (int mode, const juce::AudioBuffer<float>& input, int blockSize)
{
    MorvekCompressorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (hostRate, announcedBlock);
    processor.prepareToPlay (hostRate, announcedBlock);
    // Ten modes map onto 0..1 in steps of 1/9, so mode 7 is set as 7/9.
    processor.modeParam->setValueNotifyingHost ((float) mode / 9.0f);
    processor.thresholdParam->setValueNotifyingHost (0.5f);

    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, output.getNumSamples() - start);
        // The view aliases output's two channels from start, so processBlock writes its result in
        // place.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (view, midi);
    }
    return output;
}

TEST (OversizedBlock, FarAboveTheAnnouncedSizeIsFiniteAndMatchesAnnouncedBlocks)
{
    // Noise, then the hostile values, then noise again.
    std::mt19937 rng (inputSeed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float hostile[] = { 1.0e30f, -1.0e30f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0e-40f };
    // Two oversized blocks plus a 777-sample tail, so the last block of either split is short.
    juce::AudioBuffer<float> input (2, 2 * oversizedBlock + 777);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Samples 50001 to 99999 lie inside the first oversized block and switch hostile value
            // every 1000 samples; noise is drawn only outside them, so each channel gets its own
            // noise.
            const bool inHostilePart = i > oversizedBlock / 2 && i < oversizedBlock;
            input.setSample (ch, i, inHostilePart ? hostile[(i / 1000) % 6] : noise (rng));
        }

    for (int mode : { 0, 2, 4, 7 })
    {
        SCOPED_TRACE ("mode " + std::to_string (mode) + ", input seed " + std::to_string (inputSeed));
        const auto big = render (mode, input, oversizedBlock);
        const auto announced = render (mode, input, announcedBlock);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < big.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (big.getSample (ch, i))) << "channel " << ch << ", sample " << i;
            // memcmp asks for bit-identical output rather than a tolerance.
            EXPECT_EQ (std::memcmp (big.getReadPointer (ch), announced.getReadPointer (ch),
                                    sizeof (float) * (size_t) big.getNumSamples()),
                       0)
                << "channel " << ch;
        }
    }
}
} // namespace
