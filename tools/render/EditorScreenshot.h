#pragma once
#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
/** Opens the plug-in's editor in a desktop window, plays `signal` through the
    plug-in in real time (looping) for `seconds` so that its meters move, then
    saves the editor's area of the screen as a PNG. Runs the message loop;
    call it on the message thread. Returns false and fills `error` on failure. */
bool saveEditorScreenshot (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal, int blockSize,
                           double seconds, const juce::File& png, juce::String& error);
} // namespace render
