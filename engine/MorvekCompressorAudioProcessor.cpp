/*
 * Builds and tears down the compressor processor. The constructor allocates the sidechain filters,
 * detector smoothers and meters, registers fourteen parameters in a fixed host order, and lists
 * the ten that are polled per frame; the destructor frees what the constructor allocated.
 * prepareToPlay() selects 4x oversampling, builds the block loop and requests a coefficient
 * update, while the mapping and per-frame work belong to updateParameters() and
 * processStereoSample(). The remaining overrides describe a single-program audio effect without
 * MIDI or tail that accepts matching mono or stereo main buses.
 */
#include "engine/MorvekCompressorAudioProcessor.h"

MorvekCompressorAudioProcessor::MorvekCompressorAudioProcessor()
    : juce::AudioProcessorBrennik (BusesProperties()
                                       .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Filled before createParameters(), because the mode parameter is constructed with these
    // names.
    modeNames = { "Soft", "Hard" };

    // Raw allocations owned by the processor; each is deleted exactly once in the destructor, so
    // any object added here needs a matching delete there.
    highsFilter = new PeakingFilter();
    midsFilter = new PeakingFilter();
    lowsFilter = new PeakingFilter();
    bassLowPass = new OnePoleLowPass();
    attackSmoother = new SmoothingFilter();
    releaseSmoother = new SmoothingFilter();

    outputMeter = new VuMeter();
    compressorReductionMeter = new VuMeterReduction();
    limiterReductionMeter = new VuMeterReduction();

    // Must run before polledParameters is filled, since the parameter pointers stay null until
    // then.
    createParameters();
    // Same ten pointers and order as the header's poll array; the four switches are left out
    // because they are not polled.
    polledParameters = { modeParam, thresholdParam, ratioParam, attackParam, releaseParam,
                         sensBassParam, sensLowsParam, sensMidsParam, sensHighsParam, outputParam };
    // Requests the first coefficient mapping; until it runs, the kernel coefficients keep their
    // zero initial values.
    needsUpdate.store (true, std::memory_order_relaxed);
}

// Deletes only what the constructor allocated; the parameters belong to JUCE's parameter list
// through addParameter() and are not deleted here.
MorvekCompressorAudioProcessor::~MorvekCompressorAudioProcessor()
{
    delete highsFilter;
    delete midsFilter;
    delete lowsFilter;
    delete bassLowPass;
    delete attackSmoother;
    delete releaseSmoother;

    delete outputMeter;
    delete compressorReductionMeter;
    delete limiterReductionMeter;
}

void MorvekCompressorAudioProcessor::createParameters()
{
    using Param = juce::AudioParameterFloatBrennik;

    // The order of addParameter() is the host's parameter index: never change it.
    addParameter (modeParam = new Param ("cmp_mode", "Compressor mode", 0.0f, 1.0f, 1, modeNames, 10));
    // Threshold spans -40 to +10 dB and is shown with a sign.
    addParameter (thresholdParam = new Param ("thresh", "Threshold", -40.0f, 10.0f, 0.8f,
                                              DisplayType::signedLinear, "dB"));
    addParameter (ratioParam = new Param ("ratio", "Ratio", 1.0f, 40.0f, 1.0f, DisplayType::ratio, ":1"));
    addParameter (attackParam = new Param ("attack", "Attack", 0.001001f, 0.5001f, 0.5f,
                                           DisplayType::duration, "ms"));
    addParameter (releaseParam = new Param ("release", "Release", 0.002001f, 2.0001f, 0.5f,
                                            DisplayType::duration, "ms"));
    addParameter (sensBassParam = new Param ("sensbass", "Sensitivity bass", 16.0f, 630.0f, 0.5f,
                                             DisplayType::frequency, "Hz"));
    addParameter (sensLowsParam = new Param ("senslow", "Sensitivity lows", 10.0f, -10.0f, 0.5f,
                                             DisplayType::signedLinear, "dB"));
    addParameter (sensMidsParam = new Param ("sensmid", "Sensitivity mids", 10.0f, -10.0f, 0.5f,
                                             DisplayType::signedLinear, "dB"));
    addParameter (sensHighsParam = new Param ("senshigh", "Sensitivity highs", 10.0f, -10.0f, 0.5f,
                                              DisplayType::signedLinear, "dB"));
    addParameter (outputParam = new Param ("output", "Output gain", 0.0f, 1.0f, 0.5f,
                                           DisplayType::cubicGain18, "dB"));

    // Every switch gets parameter-ID version 0 and only differs by ID, name and default state.
    auto makeSwitch = [] (const char* id, const char* name, bool defaultOn)
    {
        return new juce::AudioParameterBoolBrennik (juce::ParameterID { id, 0 }, name, defaultOn);
    };

    addParameter (linkParam = makeSwitch ("link", "Stereo link", true));
    addParameter (limiterParam = makeSwitch ("limiter", "Output limiter", false));
    addParameter (listenParam = makeSwitch ("listen", "Listen sidechain", false));
    addParameter (extremeParam = makeSwitch ("extreme", "Extreme mode", false));
}

//==============================================================================
const juce::String MorvekCompressorAudioProcessor::getName() const
{
    return "Brennik Morvek Compressor";
}

void MorvekCompressorAudioProcessor::prepareToPlay (double, int)
{
    // The host rate is read by updateParameters(); the base's block capacity
    // is left as constructed.
    oversamplingFactor = 4;
    // Requesting an update here makes the coefficients be remapped at the rate the host uses after
    // this preparation.
    needsUpdate.store (true, std::memory_order_relaxed);

    // Built here, not on the audio thread: the first block then costs what
    // every block costs, and the host reads the latency at activation.
    prepareBlockLoop();
}

void MorvekCompressorAudioProcessor::releaseResources() {}

double MorvekCompressorAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool MorvekCompressorAudioProcessor::acceptsMidi() const { return false; }
bool MorvekCompressorAudioProcessor::producesMidi() const { return false; }
bool MorvekCompressorAudioProcessor::isMidiEffect() const { return false; }
bool MorvekCompressorAudioProcessor::hasEditor() const { return true; }

int MorvekCompressorAudioProcessor::getNumPrograms() { return 1; }
int MorvekCompressorAudioProcessor::getCurrentProgram() { return 0; }
void MorvekCompressorAudioProcessor::setCurrentProgram (int) {}
const juce::String MorvekCompressorAudioProcessor::getProgramName (int) { return {}; }
void MorvekCompressorAudioProcessor::changeProgramName (int, const juce::String&) {}

// For example, mono in with stereo out is rejected, and so is a disabled output, since it is
// neither mono nor stereo.
bool MorvekCompressorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An absent bus reads as the disabled set.
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // The input must match the output exactly, so a mono output also needs a mono input.
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in entry point; JUCE's wrapper takes ownership of the new processor.
    return new MorvekCompressorAudioProcessor();
}
