#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
/** A drum-like stereo demo at the given rate: a decaying low thump on every
    beat (120 bpm), noise bursts on the off-beats and a quiet sustained tone.
    Deterministic; peaks stay below 0 dBFS. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);
} // namespace render
