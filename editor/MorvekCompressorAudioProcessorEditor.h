#pragma once
#include "editor/BrennikLookAndFeel.h"
#include "editor/ParameterSlider.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

class MorvekCompressorAudioProcessor;

/**
    The plug-in's fixed 700 x 400 window: ten knobs, three toggles, the
    captions, a sidechain panel, a header and the processor's three meters.
    User changes go to the parameters and request a coefficient update; a
    16 ms timer copies the parameter values back into the controls, without
    notifying anyone, and advances the meters.
*/
class MorvekCompressorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                             public juce::Slider::Listener,
                                             public juce::Button::Listener,
                                             public juce::Timer
{
public:
    /** Builds the window for a processor that outlives it. Writes no parameter. */
    explicit MorvekCompressorAudioProcessorEditor (MorvekCompressorAudioProcessor& p);
    ~MorvekCompressorAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Writes a bound knob's value to its parameter, then requests an update. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** Writes 1.0 or 0.0 to a toggle's switch (no gesture), then requests an update. */
    void buttonClicked (juce::Button* button) override;

    void timerCallback() override;

    /** Sets every knob and toggle from its parameter without notification. */
    void refreshControlsFromParameters();

    /** The timer's interval in milliseconds; the meters count ticks of it. */
    static constexpr int refreshIntervalMs = 16;

private:
    struct Knob
    {
        ParameterSlider& slider;
        juce::AudioParameterFloatBrennik* parameter;
        const char* caption;
        int row, column;
    };

    struct Toggle
    {
        juce::ToggleButton& button;
        juce::AudioParameterBool* parameter;
        const char* caption;
        int line;
    };

    /** The knobs in the order every operation treats them. */
    std::array<Knob, 10> knobs();

    /** The toggles by caption line: listen, stereo link, limiter. */
    std::array<Toggle, 3> toggles();

    /** The framed sidechain panel around the four sensitivity knobs. */
    juce::Rectangle<float> sidechainPanel() const;
    void repaintSidechainPanel();

    BrennikLookAndFeel editorLookAndFeel;
    MorvekCompressorAudioProcessor& audioProcessor;

    ParameterSlider modeSlider;
    juce::ToggleButton limiterButton;
    juce::ToggleButton stereoLinkButton;
    ParameterSlider thresholdSlider;
    ParameterSlider attackSlider;
    ParameterSlider releaseSlider;
    ParameterSlider ratioSlider;
    ParameterSlider outputGainSlider;
    ParameterSlider bassSlider;
    ParameterSlider highsSlider;
    ParameterSlider midsSlider;
    ParameterSlider lowsSlider;
    juce::ToggleButton listenButton;

    const int captionHeight = 16;
    const int gridLeft = 15;
    const int gridTop = 65;
    const int columnWidth = 110;
    const int rowHeight = 140;
    const int knobInset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvekCompressorAudioProcessorEditor)
};
