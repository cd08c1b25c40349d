/*
 * Checks that a default-constructed processor reports its product name.
 */
#include <gtest/gtest.h>
#include "engine/MorvekCompressorAudioProcessor.h"

TEST (Smoke, ProcessorHasItsName)
{
    MorvekCompressorAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Brennik Morvek Compressor"));
}
