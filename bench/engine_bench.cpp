// 10 s of 48 kHz stereo noise in 512-sample blocks, through the processor at
// its defaults; in every mode that computes differently (0 to 4, and 7 for
// 5 to 9, which pass the input alike) at otherwise default settings, and
// compressing (a ratio whose exponent needs the power function, a low
// threshold, the three sidechain bands active and the limiter on); with the
// limiter alone and the bands alone; and through JUCE's stock chain (the same
// 4x oversampler around juce::dsp::Compressor) and the oversampler alone.
// Then one 64-sample block at 48 kHz: the first block of an instance that has
// just been prepared, against a block of a steady one (a host's whole budget
// for such a block is 1.33 ms).
// Counters: "realtime" is seconds of audio per second of wall time, "vs_stock"
// the time relative to the stock chain's fastest run (it runs first). Each
// benchmark repeats (5 times unless --benchmark_repetitions says otherwise);
// the "min" rows are the least disturbed runs, the "median" rows the typical.

#include <benchmark/benchmark.h>
#include "engine/MorvekCompressorAudioProcessor.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;
constexpr double audioSeconds = 10.0;

const juce::AudioBuffer<float>& noise()
{
    static const auto buffer = []
    {
        juce::AudioBuffer<float> b (2, (int) (hostRate * audioSeconds));
        juce::Random random (42);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        return b;
    }();

    return buffer;
}

double stockSecondsPerRun = 0.0;

/** Runs processBlock over the whole noise, block by block, in a scratch buffer. */
void runBlocks (benchmark::State& state, const std::function<void (juce::AudioBuffer<float>&)>& processBlock,
                bool isStock = false)
{
    const auto& source = noise();
    juce::AudioBuffer<float> scratch (2, blockSize);
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int pos = 0; pos + blockSize <= source.getNumSamples(); pos += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                scratch.copyFrom (ch, 0, source, ch, pos, blockSize);

            processBlock (scratch);
        }

        benchmark::DoNotOptimize (scratch.getReadPointer (0)[0]);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const double perRun = seconds / (double) state.iterations();

    if (isStock)
        stockSecondsPerRun = stockSecondsPerRun > 0.0 ? std::min (stockSecondsPerRun, perRun) : perRun;

    state.counters["realtime"] = audioSeconds / perRun;

    if (stockSecondsPerRun > 0.0)
        state.counters["vs_stock"] = perRun / stockSecondsPerRun;
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler()
{
    auto os = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    os->initProcessing (blockSize);
    return os;
}

void stockChain (benchmark::State& state)
{
    auto os = makeOversampler();
    juce::dsp::Compressor<float> compressor;
    compressor.prepare ({ hostRate * 4.0, (juce::uint32) blockSize * 4, 2 });
    compressor.setThreshold (-12.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (5.0f);
    compressor.setRelease (100.0f);

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer)
               {
                   juce::dsp::AudioBlock<float> block (buffer);
                   auto up = os->processSamplesUp (block);
                   compressor.process (juce::dsp::ProcessContextReplacing<float> (up));
                   os->processSamplesDown (block);
               }, true);
}

void oversamplerAlone (benchmark::State& state)
{
    auto os = makeOversampler();

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer)
               {
                   juce::dsp::AudioBlock<float> block (buffer);
                   os->processSamplesUp (block);
                   os->processSamplesDown (block);
               });
}

struct Setting
{
    int mode = -1;            // < 0: the parameter defaults
    bool compressing = false; // ratio 0.7, threshold -15 dB
    bool bands = false;       // the three sidechain bands active
    bool limiter = false;

    static Setting compressingWithAll (int mode) { return { mode, true, true, true }; }
};

void processor (benchmark::State& state, Setting setting)
{
    MorvekCompressorAudioProcessor p;
    p.setRateAndBufferSizeDetails (hostRate, blockSize);
    p.prepareToPlay (hostRate, blockSize);

    if (setting.mode >= 0)
        p.modeParam->setValueNotifyingHost ((float) setting.mode / 9.0f);

    if (setting.compressing)
    {
        p.ratioParam->setValueNotifyingHost (0.7f);
        p.thresholdParam->setValueNotifyingHost (0.5f);
    }

    if (setting.bands)
    {
        p.sensLowsParam->setValueNotifyingHost (0.3f);
        p.sensMidsParam->setValueNotifyingHost (0.6f);
        p.sensHighsParam->setValueNotifyingHost (0.4f);
    }

    if (setting.limiter)
        p.limiterParam->setValueNotifyingHost (1.0f);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> warmUp (2, blockSize);
    warmUp.clear();
    p.processBlock (warmUp, midi);

    runBlocks (state, [&] (juce::AudioBuffer<float>& buffer) { p.processBlock (buffer, midi); });
}
/** A processor prepared as a host prepares it at activation. */
std::unique_ptr<MorvekCompressorAudioProcessor> preparedProcessor (int maxBlock)
{
    auto p = std::make_unique<MorvekCompressorAudioProcessor>();
    p->setRateAndBufferSizeDetails (hostRate, maxBlock);
    p->prepareToPlay (hostRate, maxBlock);
    return p;
}

constexpr int shortBlock = 64;

/** Times one processBlock call of a short block; only that call is timed. */
void timeOneBlock (benchmark::State& state, MorvekCompressorAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    p.processBlock (buffer, midi);
    state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
}

void firstBlock (benchmark::State& state)
{
    juce::AudioBuffer<float> buffer (2, shortBlock);

    for (auto _ : state)
    {
        auto p = preparedProcessor (shortBlock);
        buffer.copyFrom (0, 0, noise(), 0, 0, shortBlock);
        buffer.copyFrom (1, 0, noise(), 1, 0, shortBlock);
        timeOneBlock (state, *p, buffer);
    }
}

void steadyBlock (benchmark::State& state)
{
    auto p = preparedProcessor (shortBlock);
    juce::AudioBuffer<float> buffer (2, shortBlock);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, noise(), 0, 0, shortBlock);
        buffer.copyFrom (1, 0, noise(), 1, 0, shortBlock);
        timeOneBlock (state, *p, buffer);
    }
}
} // namespace

/** Whether the command line sets the number of repetitions; a benchmark's
    own setting would override it. */
bool repetitionsGiven (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--benchmark_repetitions", 23) == 0)
            return true;
    return false;
}

void configure (benchmark::internal::Benchmark* b, bool defaultRepetitions)
{
    b->Unit (benchmark::kMillisecond)
        ->UseRealTime()
        ->ReportAggregatesOnly (true)
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });

    if (defaultRepetitions)
        b->Repetitions (5);
}

int main (int argc, char** argv)
{
    const bool defaultRepetitions = ! repetitionsGiven (argc, argv);
    const auto add = [defaultRepetitions] (const std::string& name, auto&&... args)
    { configure (benchmark::RegisterBenchmark (name.c_str(), args...), defaultRepetitions); };

    add ("stock_chain", stockChain);
    add ("oversampler_alone", oversamplerAlone);
    add ("engine_defaults", processor, Setting {});

    // Modes 5 to 9 all pass the input; 7 stands for them.
    for (bool compressing : { false, true })
        for (int mode : { 0, 1, 2, 3, 4, 7 })
            add ((compressing ? "engine_compressing_mode" : "engine_mode") + std::to_string (mode), processor,
                 compressing ? Setting::compressingWithAll (mode) : Setting { mode });

    add ("engine_mode1_limiter", processor, Setting { 1, false, false, true });
    add ("engine_mode1_bands", processor, Setting { 1, false, true, false });

    for (auto [name, function] : { std::pair { "first_block_64", firstBlock }, std::pair { "steady_block_64", steadyBlock } })
    {
        auto* b = benchmark::RegisterBenchmark (name, function)
                      ->Unit (benchmark::kMicrosecond)
                      ->UseManualTime()
                      ->Iterations (50)
                      ->ReportAggregatesOnly (true)
                      ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                                           { return *std::min_element (v.begin(), v.end()); });
        if (defaultRepetitions)
            b->Repetitions (5);
    }

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
