#include "editor/MorvekCompressorAudioProcessorEditor.h"
#include "engine/MorvekCompressorAudioProcessor.h"

MorvekCompressorAudioProcessorEditor::MorvekCompressorAudioProcessorEditor (MorvekCompressorAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setSize (700, 400);
}

MorvekCompressorAudioProcessorEditor::~MorvekCompressorAudioProcessorEditor() = default;

void MorvekCompressorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff586058));
}

void MorvekCompressorAudioProcessorEditor::resized() {}
