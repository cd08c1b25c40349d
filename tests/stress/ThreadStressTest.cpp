// One processor used from every thread a host uses at once: the audio thread
// processing (and now and then bypassing), a host thread automating every
// parameter with random values and toggling the extreme switch, a thread
// saving and restoring the state, and the message thread running the editor
// (its timer, knob and toggle changes, painting, closing and reopening).
// Built with ThreadSanitizer in CI, where any data race fails the test.
#include "engine/MorvekCompressorAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own message-queue step on Linux (runs one pending message).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double hostRate = 44100.0;
constexpr int blockSize = 128;
constexpr auto stressDuration = std::chrono::seconds (3);
constexpr std::uint32_t stressSeed = 0x7A57A11;

using Clock = std::chrono::steady_clock;

struct ThreadStress : ::testing::Test
{
    // JUCE is shut down before the process exits, so that its timer thread
    // has stopped when static objects go.
    static void SetUpTestSuite() { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> ThreadStress::gui;

/** Runs pending messages (timers, async updates) on this, the message thread. */
void pumpMessages (Clock::time_point until)
{
    while (Clock::now() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** What the editor's user does now and then: a knob, a toggle, a repaint. */
void actLikeAUser (juce::AudioProcessorEditor& editor, std::mt19937& rng)
{
    std::vector<juce::Slider*> sliders;
    std::vector<juce::Button*> buttons;
    for (auto* child : editor.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            sliders.push_back (slider);
        else if (auto* button = dynamic_cast<juce::ToggleButton*> (child))
            buttons.push_back (button);
    }

    std::uniform_real_distribution<double> unit (0.0, 1.0);
    if (! sliders.empty())
    {
        auto* slider = sliders[rng() % sliders.size()];
        slider->setValue (slider->getMinimum() + unit (rng) * (slider->getMaximum() - slider->getMinimum()),
                          juce::sendNotificationSync);
    }
    if (! buttons.empty())
    {
        auto* button = buttons[rng() % buttons.size()];
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
    }

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
}

TEST_F (ThreadStress, AudioAutomationStateAndEditorThreadsAtOnce)
{
    MorvekCompressorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (hostRate, blockSize);
    processor.prepareToPlay (hostRate, blockSize);

    auto& parameters = processor.getParameters();
    std::atomic<bool> stop { false };
    std::atomic<long> nonFiniteAt { -1 };
    std::atomic<int> blocks { 0 }, automations { 0 }, restores { 0 };

    std::thread audio ([&]
    {
        std::mt19937 rng (stressSeed);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (long n = 0; ! stop.load(); ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, (n % 50 < 25 ? 1.5f : 0.2f) * noise (rng));

            {
                // As the plug-in wrappers do around every block.
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (n % 97 == 0)
                    processor.processBlockBypassed (buffer, midi);
                else
                    processor.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        nonFiniteAt.store (n);
            blocks.fetch_add (1);
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 rng (stressSeed + 1);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        while (! stop.load())
        {
            auto* parameter = parameters[(int) (rng() % (unsigned) parameters.size())];
            const bool gesture = rng() % 4 == 0;
            if (gesture)
                parameter->beginChangeGesture();
            // Mode values fall between the steps as often as not.
            parameter->setValueNotifyingHost (unit (rng));
            if (gesture)
                parameter->endChangeGesture();

            // The extreme switch flips all the time, rewriting display ranges.
            processor.extremeParam->setValueNotifyingHost (processor.extremeParam->get() ? 0.0f : 1.0f);

            // Hosts ask for texts from their own threads.
            for (auto* p : parameters)
                juce::ignoreUnused (p->getText (p->getValue(), 64));

            automations.fetch_add (1);
        }
    });

    std::thread state ([&]
    {
        std::mt19937 rng (stressSeed + 2);
        juce::MemoryBlock saved;

        while (! stop.load())
        {
            processor.getStateInformation (saved);
            if (rng() % 3 == 0)
            {
                // A slightly different state: every attribute's value halved.
                auto xml = processor.getXmlFromBinary (saved.getData(), (int) saved.getSize());
                if (xml != nullptr)
                    for (int i = 0; i < xml->getNumAttributes(); ++i)
                        xml->setAttribute (xml->getAttributeName (i),
                                           juce::String (xml->getAttributeValue (i).getDoubleValue() * 0.5, 4));
                if (xml != nullptr)
                    processor.copyXmlToBinary (*xml, saved);
            }
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
            restores.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The message thread: the editor with its timer, a user, and close/open cycles.
    std::mt19937 rng (stressSeed + 3);
    const auto end = Clock::now() + stressDuration;
    while (Clock::now() < end)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        const auto closeAt = std::min (end, Clock::now() + std::chrono::milliseconds (700));
        while (Clock::now() < closeAt)
        {
            pumpMessages (std::min (closeAt, Clock::now() + std::chrono::milliseconds (40)));
            actLikeAUser (*editor, rng);
        }
    }

    stop.store (true);
    audio.join();
    automation.join();
    state.join();

    EXPECT_EQ (nonFiniteAt.load(), -1) << "non-finite output in block " << nonFiniteAt.load() << ", seed " << stressSeed;
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automations.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_TRUE (processor.outputMeter->updated) << "the editor's timer never ran";
    std::printf ("%d blocks, %d automation rounds, %d state restores\n", blocks.load(), automations.load(),
                 restores.load());

    // Afterwards the processor still saves and restores exactly.
    const float values[] = { 0.3333f, 0.25f, 0.5f, 0.75f, 0.125f, 0.0f, 1.0f, 0.5f, 0.5f, 0.625f, 0.0f, 1.0f, 0.0f, 1.0f };
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (values[i]);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    MorvekCompressorAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (fresh.getParameters()[i]->getValue(), values[i], 0.00005f) << i;
}
} // namespace
