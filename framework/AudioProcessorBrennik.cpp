/*
 * Turns JUCE's block call into per-frame calls. processBlock() rebuilds the oversampler when the
 * factor or channel count requires it, clears outputs that have no input, registers the parameter
 * listeners and calls beginBlock(). It then passes the frames to processFrames(), either directly
 * or through the oversampler in chunks of at most builtBlockSize host samples. processFrames()
 * clamps each input, runs updateParameters() when needsUpdate is set or the 22-bit counter wraps,
 * and calls processStereoSample(). Listener registration happens once, on whichever of
 * prepareToPlay(), processBlock() or prepareBlockLoop() runs first; the destructor undoes it only
 * if it happened.
 */
#include "framework/AudioProcessorBrennik.h"
#include "framework/InputClamp.h"

namespace juce
{

namespace
{
    // The cap on frameCountFor(): 2^19 = 524288 frames.
    constexpr int maxFramesPerBlock = 1 << 19;
    // Keeps updateCounter to 22 bits, so updateParameters() is forced after at most 2^22 - 1
    // frames even when no request arrives.
    constexpr int updateCounterMask = 0x3FFFFF;
    // Four half-band stages give 2^4 = 16x.
    constexpr int maxOversamplingStages = 4; // JUCE's oversampler offers up to 16x

    /** The block's frame count as beginBlock() sees it: factor times length in
        single precision, capped at 2^19 (a negative product gives the cap too). */
    int frameCountFor (int factor, int numSamples) noexcept
    {
        // The product is formed in single precision, so very large blocks may round before the cap
        // is tested.
        const float product = (float) factor * (float) numSamples;

        if (! (product >= 0.0f) || product > (float) maxFramesPerBlock)
            return maxFramesPerBlock;

        // For example, factor 4 with 512 host samples gives 2048 frames.
        return (int) std::lround (product);
    }

    int stageCountFor (int factor) noexcept
    {
        int stages = 0;

        // Counts the halvings down to 1; factor 8 goes 8, 4, 2, 1 and gives 3 stages.
        for (int f = factor; f > 1; f /= 2)
            ++stages;

        return jmin (stages, maxOversamplingStages);
    }
}

//==============================================================================
AudioProcessorBrennik::AudioProcessorBrennik (const BusesProperties& buses)
    : AudioProcessor (buses)
{
}

AudioProcessorBrennik::~AudioProcessorBrennik()
{
    // Listeners are removed only when registerParameterListeners() added them.
    if (listenersRegistered)
    {
        listenersRegistered = false;

        for (auto* parameter : getParameters())
            if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
                withId->removeListener (this);
    }
}

void AudioProcessorBrennik::prepareToPlay (double, int maximumBlockSize)
{
    // A non-positive size would leave the oversampler without capacity.
    if (maximumBlockSize > 0)
        maxBlockSize = (size_t) maximumBlockSize;

    needsUpdate.store (true, std::memory_order_release);
    // Registering here lets parameter changes made before the first block raise needsUpdate.
    registerParameterListeners();
}

void AudioProcessorBrennik::releaseResources() {}

void AudioProcessorBrennik::beginBlock (AudioBuffer<float>&, int) {}

void AudioProcessorBrennik::parameterValueChanged (int, float)
{
    needsUpdate.store (true, std::memory_order_release);
}

void AudioProcessorBrennik::parameterGestureChanged (int, bool) {}

//==============================================================================
void AudioProcessorBrennik::processBlock (AudioBuffer<float>& buffer, MidiBuffer&)
{
    const ScopedNoDenormals noDenormals;

    const int totalInputs = getTotalNumInputChannels();
    const int totalOutputs = getTotalNumOutputChannels();
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    updateOversampling (numChannels);

    // With factor 1 this equals numSamples, which selects the direct path below.
    const int numFrames = numChannels > 0 ? frameCountFor (oversamplingFactor, numSamples) : 0;

    // Output channels beyond the inputs are zeroed before any processing writes to them.
    for (int channel = totalInputs; channel < jmin (totalOutputs, numChannels); ++channel)
        buffer.clear (channel, 0, numSamples);

    registerParameterListeners();
    // beginBlock() runs even for an empty buffer, which returns just after.
    beginBlock (buffer, numFrames);

    if (numChannels == 0 || numSamples <= 0)
        return;

    // Mono or stereo follows the processor's outputs; a buffer with fewer
    // channels than that is treated as mono rather than read out of bounds.
    const bool stereo = totalOutputs >= 2 && numChannels >= 2;
    const bool oversampled = numFrames != numSamples
                             && oversampler != nullptr
                             && oversampler->getOversamplingFactor() > 1;

    if (oversampled)
    {
        processOversampled (buffer, stereo);
    }
    else
    {
        auto* left = buffer.getWritePointer (0);
        // In mono, right aliases left, and processFrames() writes only through left.
        auto* right = stereo ? buffer.getWritePointer (1) : left;
        processFrames (left, right, (size_t) numSamples, stereo);
    }
}

void AudioProcessorBrennik::processOversampled (AudioBuffer<float>& buffer, bool stereo)
{
    // The oversampler holds at most builtBlockSize host samples, so longer
    // blocks go through it in pieces.
    dsp::AudioBlock<float> hostBlock (buffer);
    const size_t numSamples = hostBlock.getNumSamples();

    // With builtBlockSize 512, a 1200-sample block goes through in chunks of 512, 512 and 176.
    for (size_t start = 0; start < numSamples; start += builtBlockSize)
    {
        auto chunk = hostBlock.getSubBlock (start, jmin (builtBlockSize, numSamples - start));
        auto upsampled = oversampler->processSamplesUp (chunk);

        auto* left = upsampled.getChannelPointer (0);
        auto* right = stereo ? upsampled.getChannelPointer (1) : left;
        processFrames (left, right, upsampled.getNumSamples(), stereo);

        // Downsamples the processed frames back into this chunk of the host buffer.
        oversampler->processSamplesDown (chunk);
    }
}

void AudioProcessorBrennik::processFrames (float* left, float* right, size_t numFrames, bool stereo)
{
    for (size_t i = 0; i < numFrames; ++i)
    {
        StereoSample input;

        if (stereo)
        {
            input.left = InputClamp::left (left[i]);
            input.right = InputClamp::right (right[i]);
        }
        else
        {
            input.left = input.right = InputClamp::left (left[i]);
        }

        updateCounter = (updateCounter + 1) & updateCounterMask;

        if (needsUpdate.load (std::memory_order_relaxed) || updateCounter == 0)
        {
            // Restarting at 1 puts the next forced update 2^22 - 1 frames after this one.
            updateCounter = 1;
            // Cleared before the call so that a request raised meanwhile is served
            // at the next frame; the exchange also makes the requester's parameter
            // writes visible to updateParameters().
            needsUpdate.exchange (false, std::memory_order_acquire);
            updateParameters();
        }

        const auto output = processStereoSample (input);
        left[i] = output.left;

        // A mono processor discards output.right.
        if (stereo)
            right[i] = output.right;
    }
}

//==============================================================================
void AudioProcessorBrennik::updateOversampling (int numChannels)
{
    const int channels = jmax (1, numChannels);
    // With no oversampler yet, only a factor change triggers a build, so factor 1 never builds
    // one.
    const bool factorChanged = oversamplingFactor != (int) builtOversamplingFactor;
    const bool needsMoreChannels = oversampler != nullptr && channels > builtChannelCount;

    if (! factorChanged && ! needsMoreChannels)
        return;

    builtOversamplingFactor = (float) oversamplingFactor;
    // The old oversampler is freed before the new one is allocated.
    oversampler.reset();

    oversampler = std::make_unique<dsp::Oversampling<float>> ((size_t) channels,
                                                              (size_t) stageCountFor (oversamplingFactor),
                                                              dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                              true,
                                                              false);
    builtChannelCount = channels;
    // Capacity comes from maxBlockSize at build time; a later prepareToPlay() does not rebuild,
    // and the chunk loop covers larger blocks.
    builtBlockSize = jmax ((size_t) 1, maxBlockSize);

    oversampler->reset();
    oversampler->initProcessing (builtBlockSize);

    // The host learns the latency of the new filter chain.
    setLatencySamples ((int) oversampler->getLatencyInSamples());
}

void AudioProcessorBrennik::prepareBlockLoop()
{
    // Sized for the widest buffer either bus layout can bring.
    updateOversampling (jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
    registerParameterListeners();
}

void AudioProcessorBrennik::registerParameterListeners()
{
    if (listenersRegistered)
        return;

    // The flag makes later calls return at once.
    listenersRegistered = true;

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
            withId->addListener (this);
}

} // namespace juce
