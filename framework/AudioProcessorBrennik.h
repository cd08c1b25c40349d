#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/** One stereo frame at the oversampled rate. */
struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

namespace juce
{

/**
    Base of the plug-in's processor: turns JUCE's block call into one
    processStereoSample() call per oversampled frame, schedules
    updateParameters(), and saves and restores the parameters as a
    "settings" XML element.

    A derived processor implements updateParameters(), processStereoSample()
    and JUCE's remaining pure operations, sets oversamplingFactor (taken up at
    the start of the next block) and sets needsUpdate whenever something that
    updateParameters() reads changes outside a parameter listener.
*/
class AudioProcessorBrennik : public AudioProcessor,
                              public AudioProcessorParameter::Listener
{
public:
    /** Builds the JUCE part from the derived processor's bus declaration. */
    explicit AudioProcessorBrennik (const BusesProperties& buses);
    ~AudioProcessorBrennik() override;

    //==============================================================================
    /** Stores the block size as the oversampler's capacity and requests an update.
        An oversampler that already exists is not rebuilt. */
    void prepareToPlay (double sampleRateIn, int maximumBlockSize) override;
    void releaseResources() override;

    /** Oversamples the block, clamps every frame (left to [-30, 20], right to
        [-20, 20]), runs updateParameters() when due and processStereoSample()
        once per frame, then downsamples into the buffer. Real-time safe except
        on the first block after the factor (or a larger channel count) changed. */
    void processBlock (AudioBuffer<float>& buffer, MidiBuffer& midi) override;
    using AudioProcessor::processBlock;

    /** Any parameter change requests an update; nothing else happens here. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    /** Writes the "settings" state: JUCE's wrapped XML form, parameters first
        ("%.4f", parameter order), then the settings map in key order. */
    void getStateInformation (MemoryBlock& destData) override;

    /** Applies a "settings" state. Anything else is ignored; every value is
        clamped to 0..1 and NaN becomes 0. Always requests an update. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const String getProgramName (int index) override;
    void changeProgramName (int index, const String& newName) override;

    //==============================================================================
    /** Inserts or overwrites one entry of the settings map. */
    void setSetting (String key, String value);

    /** The pieces of a path between '/' characters; a trailing '/' gives no
        empty last piece, an empty path no piece at all. */
    static std::vector<std::string> splitPath (const std::string& path);

    /** The last n - n/2 pieces of a '/' or '\' separated path of n pieces, joined
        with '/'; empty for fewer than two pieces. */
    static std::string hostPathTail (const String& fullPath);

    /** Written into every saved state as "plugin" and "pluginversion". */
    static constexpr const char* pluginNameForState = "Brennik Morvek Compressor";
    static constexpr int pluginVersionForState = 325;

    //==============================================================================
    /** Recomputes everything derived from the parameter values; runs on the
        audio thread between two frames. */
    virtual void updateParameters() = 0;

    /** Processes one oversampled frame. Must not allocate, lock or throw. */
    virtual StereoSample processStereoSample (StereoSample input) = 0;

    /** Called once per block before the upsampling, with the number of frames
        about to be processed. Does nothing by default. */
    virtual void beginBlock (AudioBuffer<float>& buffer, int numFrames);

protected:
    /** The host rate as last stored by the derived updateParameters(). */
    double sampleRate = 96000.0;

    /** Frames since the last updateParameters() call, kept to 22 bits. */
    int updateCounter = 0;

public:
    /** Set from any thread to request updateParameters() before the next
        frame; only the block loop clears it. */
    std::atomic<bool> needsUpdate { true };

protected:
    std::map<String, String> settingsMap;
    std::vector<std::pair<String, String>> programs;
    int currentProgram = 0;
    int lastAppliedProgram = -1;
    MemoryBlock stateBlock { 65536 };

    float builtOversamplingFactor = 1.0f;
    size_t maxBlockSize = 32768;
    std::unique_ptr<dsp::Oversampling<float>> oversampler;

    /** Wanted oversampling factor, a power of two; the derived processor sets it. */
    int oversamplingFactor = 1;
    bool listenersRegistered = false;

    /** Channel count and host-sample capacity of the current oversampler. */
    int builtChannelCount = 0;
    size_t builtBlockSize = 0;

    /** Rebuilds the oversampler when the factor changed or the buffer has more
        channels than it was built for, and reports the new latency. */
    void updateOversampling (int numChannels);

    /** Adds this processor as listener to every parameter, once. */
    void registerParameterListeners();

    /** Does ahead of playback what the block loop would otherwise do on its
        first block: builds the oversampler for the current factor and for as
        many channels as the wrappers' buffers have (the larger of the total
        input and output counts), reports its latency, and registers the
        parameter listeners. Call it while no block is processed. */
    void prepareBlockLoop();

    /** Gives the program list its single "Default" entry when it is empty. */
    void ensureProgramList();

private:
    void processFrames (float* left, float* right, size_t numFrames, bool stereo);
    void processOversampled (AudioBuffer<float>& buffer, bool stereo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorBrennik)
};

} // namespace juce
