// The editor as a user sees it: the whole 700 x 400 window rendered headless
// in a few states and compared with reference pictures in tests/golden/editor.
//
// On a mismatch the rendered picture and a difference picture (differing
// pixels in magenta over a dimmed reference) are written to
// golden-output/editor/ in the test's working directory (build/x64/tests
// under CTest).
//
// To regenerate the references after an intended change, run
//     tools/regenerate-golden.sh
// (it rewrites the engine's golden vectors too) and look at every picture
// before committing it.

#include "editor/MorvekCompressorAudioProcessorEditor.h"
#include "engine/MorvekCompressorAudioProcessor.h"
#include "helpers/Golden.h"
#include "helpers/JuceGui.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
    using testhelpers::ensureGui;

    /** Largest difference allowed in any colour channel of any pixel: room
        for rounding in the rasteriser, far below a moved or changed glyph. */
    constexpr int channelTolerance = 8;

    void setQuietly (juce::AudioProcessorParameter* p, float v) { p->setValue (v); }

    /** A processor prepared as a host prepares it, and its open editor. */
    struct Scene
    {
        Scene()
        {
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            processor.prepareToPlay (48000.0, 512);
        }

        /** Applies the parameters as the audio thread would, then opens the editor. */
        void open()
        {
            processor.updateParameters();
            editor.reset (static_cast<MorvekCompressorAudioProcessorEditor*> (processor.createEditor()));
        }

        /** One editor tick after a 16 ms block of a square wave of these
            amplitudes into each meter (output level, then the reductions). */
        void tick (float outLeft, float outRight, float compLeft, float compRight, float limLeft, float limRight)
        {
            constexpr int framesPerTick = 3072;   // 16 ms at 4 x 48 kHz

            for (int i = 0; i < framesPerTick; ++i)
            {
                const float sign = (i & 1) != 0 ? -1.0f : 1.0f;
                processor.outputMeter->feed (sign * outLeft, sign * outRight);
                processor.compressorReductionMeter->feed (compLeft, compRight);
                processor.limiterReductionMeter->feed (limLeft, limRight);
            }

            editor->timerCallback();
        }

        juce::Image render() { return testhelpers::paintToImage (*editor); }

        MorvekCompressorAudioProcessor processor;
        std::unique_ptr<MorvekCompressorAudioProcessorEditor> editor;
    };

    /** Every knob away from its default, the mode on "Soft". */
    void moveEveryKnob (MorvekCompressorAudioProcessor& p)
    {
        setQuietly (p.thresholdParam, 0.35f);
        setQuietly (p.ratioParam, 0.8f);
        setQuietly (p.attackParam, 0.62f);
        setQuietly (p.releaseParam, 0.2f);
        setQuietly (p.outputParam, 0.7f);
        setQuietly (p.modeParam, 0.0f);
        setQuietly (p.sensBassParam, 0.15f);
        setQuietly (p.sensLowsParam, 0.4f);
        setQuietly (p.sensMidsParam, 0.75f);
        setQuietly (p.sensHighsParam, 0.95f);
    }

    /** Loud passage, then a quieter one: bars falling under held peaks. */
    void metersMovingAndHolding (Scene& s)
    {
        for (int i = 0; i < 12; ++i)
            s.tick (0.8f, 0.5f, 0.35f, 0.2f, 0.12f, 0.05f);
        for (int i = 0; i < 8; ++i)
            s.tick (0.2f, 0.1f, 0.1f, 0.05f, 0.0f, 0.0f);
    }

    struct GoldenState
    {
        const char* name;
        std::function<void (Scene&)> play;
    };

    const GoldenState states[] = {
        { "defaults", [] (Scene& s)
          {
              s.open();
              s.tick (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
          } },
        { "every-knob-moved", [] (Scene& s)
          {
              moveEveryKnob (s.processor);
              s.open();
              metersMovingAndHolding (s);
          } },
        { "listen-on", [] (Scene& s)
          {
              setQuietly (s.processor.listenParam, 1.0f);
              s.open();
              metersMovingAndHolding (s);
          } },
        { "extreme-on", [] (Scene& s)
          {
              moveEveryKnob (s.processor);
              setQuietly (s.processor.extremeParam, 1.0f);
              s.open();
              s.tick (0.5f, 0.5f, 0.2f, 0.2f, 0.0f, 0.0f);
          } },
        { "limiter-working-hard", [] (Scene& s)
          {
              setQuietly (s.processor.limiterParam, 1.0f);
              setQuietly (s.processor.outputParam, 0.9f);
              s.open();
              // Output above full scale, the limiter's held reduction at the
              // bottom of its scale (its readout at the meter's lower edge).
              for (int i = 0; i < 10; ++i)
                  s.tick (1.2f, 1.1f, 0.5f, 0.45f, 0.969f, 0.95f);
              s.tick (0.9f, 0.8f, 0.3f, 0.3f, 0.6f, 0.5f);
          } },
    };

    juce::File referenceFile (const char* name)
    {
        return juce::File (testhelpers::goldenFile ("editor", std::string (name) + ".png"));
    }

    juce::File outputFolder()
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile ("golden-output").getChildFile ("editor");
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    int channelDifference (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
    }

    struct Comparison
    {
        int differingPixels = 0;
        int largestDifference = 0;
        juce::Rectangle<int> area;
        juce::Image picture;
    };

    Comparison compare (const juce::Image& rendered, const juce::Image& reference)
    {
        Comparison result;
        result.picture = juce::Image (juce::Image::ARGB, rendered.getWidth(), rendered.getHeight(), true);

        for (int y = 0; y < rendered.getHeight(); ++y)
        {
            for (int x = 0; x < rendered.getWidth(); ++x)
            {
                const auto expected = reference.getPixelAt (x, y);
                const int difference = channelDifference (rendered.getPixelAt (x, y), expected);
                result.largestDifference = juce::jmax (result.largestDifference, difference);

                if (difference > channelTolerance)
                {
                    ++result.differingPixels;
                    result.area = result.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                        : result.area.getUnion ({ x, y, 1, 1 });
                    result.picture.setPixelAt (x, y, juce::Colours::magenta);
                }
                else
                {
                    result.picture.setPixelAt (x, y, expected.withMultipliedBrightness (0.35f).withAlpha (1.0f));
                }
            }
        }

        return result;
    }

    class EditorGolden : public ::testing::TestWithParam<GoldenState>
    {
    };

    /** Names the state in test listings instead of dumping its bytes. */
    void PrintTo (const GoldenState& state, std::ostream* os) { *os << state.name; }
}

TEST_P (EditorGolden, MatchesItsReferencePicture)
{
    ensureGui();
    REQUIRE_PROJECT_FONT();

    const auto& state = GetParam();
    Scene scene;
    state.play (scene);
    const auto rendered = scene.render();
    const auto reference = referenceFile (state.name);

    if (testhelpers::regeneratingGolden())
    {
        ASSERT_TRUE (writePng (rendered, reference)) << reference.getFullPathName();
        std::cout << "wrote " << reference.getFullPathName() << std::endl;
        return;
    }

    const auto expected = juce::ImageFileFormat::loadFrom (reference);
    ASSERT_TRUE (expected.isValid()) << "no reference picture " << reference.getFullPathName();
    ASSERT_EQ (expected.getBounds(), rendered.getBounds());

    const auto result = compare (rendered, expected);

    if (result.differingPixels > 0)
    {
        const auto folder = outputFolder();
        writePng (rendered, folder.getChildFile (juce::String (state.name) + ".png"));
        writePng (result.picture, folder.getChildFile (juce::String (state.name) + "-diff.png"));
        ADD_FAILURE() << state.name << ": " << result.differingPixels << " pixels differ by more than "
                      << channelTolerance << " (largest " << result.largestDifference << ") within "
                      << result.area.toString() << "; rendered and difference pictures in "
                      << folder.getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (States, EditorGolden, ::testing::ValuesIn (states),
                          [] (const ::testing::TestParamInfo<GoldenState>& param)
                          {
                              return juce::String (param.param.name).replaceCharacter ('-', '_').toStdString();
                          });
