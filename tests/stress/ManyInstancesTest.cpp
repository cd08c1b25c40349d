// Sixteen processors processing at once on their own threads give exactly
// the output one processor gives alone: instances share no state.
#include "engine/MorvekCompressorAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 48;
constexpr int numInstances = 16;
constexpr std::uint32_t inputSeed = 0x16161616;

/** A few settings that exercise different kernel paths: normalised values in
    host index order. */
const std::vector<std::vector<float>> settings = {
    { 0.0f, 0.3f, 0.8f, 0.2f, 0.3f, 0.7f, 0.2f, 0.6f, 0.9f, 0.55f, 1.0f, 1.0f, 0.0f, 0.0f },     // Soft, limiter
    { 1.0f / 9.0f, 0.4f, 1.0f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f }, // Hard, extreme
    { 2.0f / 9.0f, 0.5f, 0.6f, 0.1f, 0.6f, 0.3f, 0.8f, 0.4f, 0.2f, 0.6f, 1.0f, 1.0f, 0.0f, 0.0f }, // RMS
    { 4.0f / 9.0f, 0.6f, 0.5f, 0.4f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f }, // listen
};

/** Noise bursts over a sine, both channels different, the same for every run. */
juce::AudioBuffer<float> makeInput()
{
    std::mt19937 rng (inputSeed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize * numBlocks);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float burst = (i / 2000) % 2 == 0 ? 0.8f : 0.05f;
        const auto sine = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / hostRate);
        buffer.setSample (0, i, sine + burst * noise (rng));
        buffer.setSample (1, i, 0.5f * sine + burst * noise (rng));
    }
    return buffer;
}

/** Sets up a processor as a host does and renders the input through it. */
juce::AudioBuffer<float> render (const std::vector<float>& values, const juce::AudioBuffer<float>& input,
                                 std::atomic<int>* startLine = nullptr)
{
    MorvekCompressorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (hostRate, blockSize);
    processor.prepareToPlay (hostRate, blockSize);

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (values[(size_t) i]);

    auto output = input;
    juce::MidiBuffer midi;

    if (startLine != nullptr)
    {
        // All threads start processing together, so that the blocks overlap.
        startLine->fetch_sub (1);
        while (startLine->load() > 0)
            std::this_thread::yield();
    }

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        processor.processBlock (view, midi);
    }
    return output;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

TEST (ManyInstances, SixteenAtOnceOnTheirOwnThreadsMatchOneAlone)
{
    const auto input = makeInput();

    std::vector<juce::AudioBuffer<float>> alone;
    for (const auto& values : settings)
        alone.push_back (render (values, input));

    std::vector<juce::AudioBuffer<float>> together (numInstances);
    std::atomic<int> startLine { numInstances };
    std::vector<std::thread> threads;

    for (int k = 0; k < numInstances; ++k)
        threads.emplace_back ([&, k]
                              { together[(size_t) k] = render (settings[(size_t) k % settings.size()], input, &startLine); });

    for (auto& thread : threads)
        thread.join();

    for (int k = 0; k < numInstances; ++k)
        EXPECT_TRUE (identical (together[(size_t) k], alone[(size_t) k % settings.size()]))
            << "instance " << k << " (setting " << k % (int) settings.size() << ", input seed " << inputSeed << ")";

    // The settings differ audibly, so identity above is not trivial.
    EXPECT_FALSE (identical (alone[0], alone[1]));
}
} // namespace
