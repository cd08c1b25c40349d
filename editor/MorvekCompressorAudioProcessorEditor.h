#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

class MorvekCompressorAudioProcessor;

/** The plug-in's fixed 700 x 400 window. */
class MorvekCompressorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MorvekCompressorAudioProcessorEditor (MorvekCompressorAudioProcessor& p);
    ~MorvekCompressorAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    MorvekCompressorAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvekCompressorAudioProcessorEditor)
};
