#pragma once

#include "framework/AudioProcessorBrennik.h"
#include "framework/AudioParameterBoolBrennik.h"
#include "framework/AudioParameterFloatBrennik.h"
#include "engine/OnePoleLowPass.h"
#include "engine/PeakingFilter.h"
#include "engine/SmoothingFilter.h"
#include "editor/VuMeter.h"
#include <array>
#include <string>
#include <vector>

/**
    The plug-in's processor: a stereo compressor running at four times the
    host rate.

    Data flows one way: the parameters are mapped to coefficients by
    updateParameters() (CoefficientUpdate.cpp), the per-frame kernel
    processStereoSample() (CompressorKernel.cpp) turns them into audio and
    feeds the meters, and the editor reads the parameter and meter pointers.

    The kernel state below is public so that the editor and the tests can
    look at it; only the audio thread writes it.
*/
class MorvekCompressorAudioProcessor : public juce::AudioProcessorBrennik
{
public:
    MorvekCompressorAudioProcessor();
    ~MorvekCompressorAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    /** Selects 4x oversampling, builds the oversampler and reports its latency,
        and requests a coefficient update. The rate and block size are not used
        here; updateParameters() reads the host rate. */
    void prepareToPlay (double sampleRateIn, int maximumBlockSize) override;
    void releaseResources() override;

    /** Leaves the audio untouched and only feeds the meters: the output meter
        with the input (clamped to +-30), the reduction meters with zeros. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessorBrennik::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** One program without a name; selecting or renaming it does nothing. */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Mono in to mono out or stereo in to stereo out; only the main buses count. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Maps every parameter value to the kernel's coefficients at the current
        oversampled rate, sets the sidechain filters and reconfigures the meters.
        Audio thread, between two frames; allocates nothing. */
    void updateParameters() override;

    /** Compresses one oversampled frame and feeds the three meters.
        The input is expected within the block loop's clamp range. */
    StereoSample processStereoSample (StereoSample input) override;

    //==============================================================================
    // Parameters, owned by JUCE's parameter list (host index in brackets).
    juce::AudioParameterFloatBrennik* modeParam = nullptr;      // [0]  "cmp_mode"
    juce::AudioParameterBool* limiterParam = nullptr;           // [11] "limiter"
    juce::AudioParameterBool* linkParam = nullptr;              // [10] "link"
    juce::AudioParameterFloatBrennik* sensBassParam = nullptr;  // [5]  "sensbass"
    juce::AudioParameterFloatBrennik* sensHighsParam = nullptr; // [8]  "senshigh"
    juce::AudioParameterFloatBrennik* sensMidsParam = nullptr;  // [7]  "sensmid"
    juce::AudioParameterFloatBrennik* sensLowsParam = nullptr;  // [6]  "senslow"
    juce::AudioParameterFloatBrennik* thresholdParam = nullptr; // [1]  "thresh"
    juce::AudioParameterFloatBrennik* ratioParam = nullptr;     // [2]  "ratio"
    juce::AudioParameterFloatBrennik* attackParam = nullptr;    // [3]  "attack"
    juce::AudioParameterFloatBrennik* releaseParam = nullptr;   // [4]  "release"
    juce::AudioParameterFloatBrennik* outputParam = nullptr;    // [9]  "output"
    juce::AudioParameterBool* listenParam = nullptr;            // [12] "listen"
    juce::AudioParameterBool* extremeParam = nullptr;           // [13] "extreme"

    // Meters, owned here and shown by the editor.
    VuMeter* outputMeter = nullptr;
    VuMeterReduction* compressorReductionMeter = nullptr;
    VuMeterReduction* limiterReductionMeter = nullptr;

    // Sidechain and detector filters, owned here.
    PeakingFilter* highsFilter = nullptr;       // 9000 Hz band
    PeakingFilter* midsFilter = nullptr;        // 800 Hz band
    PeakingFilter* lowsFilter = nullptr;        // 150 Hz band
    OnePoleLowPass* bassLowPass = nullptr;      // subtracted from the sidechain: its high-pass
    SmoothingFilter* attackSmoother = nullptr;  // mode 2 detector
    SmoothingFilter* releaseSmoother = nullptr; // mode 2 detector

    std::vector<std::string> modeNames;

    //==============================================================================
    // Kernel state and coefficients; written on the audio thread only.
    int compressorMode = 1;               // 0 "Soft" .. 9
    bool linkEnabled = true;
    bool listenEnabled = false;
    bool limiterEnabled = false;
    bool extremeRangesApplied = false;    // extreme state whose display ranges were written

    float gainState[2] { 0.0f, 0.0f };    // left, right; modes 3 and 4 keep their envelope in [0]
    float threshold = 0.0f;               // linear amplitude
    float attackCoefficient = 0.0f;       // per oversampled frame
    float releaseCoefficient = 0.0f;      // per oversampled frame
    float ratioExponent = 0.0f;
    float outputGain = 0.0f;              // linear
    float previousOutput[2] { 0.0f, 0.0f }; // last pre-output, the "Soft" sidechain source
    float envelopeAttackWeight = 0.0f;    // modes 3 and 4: weight of a rising detector value
    float envelopeAttackDecay = 0.0f;
    float envelopeReleaseWeight = 0.0f;   // modes 3 and 4: weight of a falling detector value
    float envelopeReleaseDecay = 0.0f;

    /** Largest argument whose single-precision exponential is finite: the
        detector exponent of modes 3 and 4 is held below it, since an infinite
        detector value would never let the envelope come down again. */
    static constexpr float maxDetectorExponent = 0x1.62e42ep+6f; // 88.72283

    /** Largest envelope of modes 3 and 4, 2^63: the meters square 1 - envelope,
        and (1 - 2^63)^2 = 2^126 leaves their running mean squares room below
        the largest float. */
    static constexpr float maxEnvelope = 0x1p63f;

    /** Largest gain state modes 0 and 1 take over from the envelope after a
        mode change, 2^27. From there the gain only falls, but "Soft" applies
        it twice: 2^54 times the largest input (30) and output gain (8) stays
        below 2^63, so the output and the square the output meter takes of it
        stay finite. */
    static constexpr float maxCarriedGainState = 0x1p27f;

private:
    void createParameters();

    /** The per-frame change poll: requests an update when a polled parameter changed. */
    void pollParameterChanges() noexcept;

    /** The ten continuous and mode parameters in poll order; the switches are not polled. */
    std::array<juce::AudioParameterFloatBrennik*, 10> polledParameters {};

    /** One channel of the sidechain high-pass: returns s minus its low-pass. */
    float highPassSidechain (int channel, float s) noexcept;

    /** Advances the envelope of modes 3 and 4 towards exp (exponent). */
    float updateDetectorEnvelope (float exponent) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvekCompressorAudioProcessor)
};
