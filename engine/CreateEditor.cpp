/*
 * Builds a new editor bound to this processor; the caller owns the returned object.
 */
#include "engine/MorvekCompressorAudioProcessor.h"
#include "editor/MorvekCompressorAudioProcessorEditor.h"

juce::AudioProcessorEditor* MorvekCompressorAudioProcessor::createEditor()
{
    return new MorvekCompressorAudioProcessorEditor (*this);
}
