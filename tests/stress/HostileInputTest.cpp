// Hostile input through the built VST3 module: odd sample rates and block
// sizes, mono and stereo, non-finite and absurd samples, in every compressor
// mode with the limiter on and off. The output must stay finite, and once
// the hostile input stops a normal signal must come out as it does from an
// instance that never saw it, within the time the release setting gives.
// Then hostile saved states and the restore fuzzer's corpus through the
// module's setState: no crash, no hang, and a refused state keeps the
// settings as they were.
#include "StateBytes.h"
#include "vst3/Vst3Instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace vst3host;

constexpr std::uint32_t matrixSeed = 0x5EED0007;
constexpr int numShards = 8;

const double sampleRates[] = { 8000, 22050, 44100, 48000, 96000, 192000, 384000, 768000 };

/** Block sizes through the wrapper. A block far above the announced maximum
    is served by the processor (OversizedBlockTest.cpp): JUCE's VST3 wrapper
    copies the host's block into a scratch buffer sized by the announced
    maximum before the plug-in's code runs, so a larger block overruns the
    heap inside JUCE whatever the plug-in does. */
const int32 blockSizes[] = { 0, 1, 3, 64, 511, 4096, 32768, 65536 };
constexpr int32 smallAnnouncedMax = 4096; // also the block size after the hostile input

enum class Input { silence, dcPlus, dcMinus, noise, hugePlus, hugeMinus, nan, infPlus, infMinus, denormals };
const Input inputs[] = { Input::silence,  Input::dcPlus,    Input::dcMinus, Input::noise,   Input::hugePlus,
                         Input::hugeMinus, Input::nan,      Input::infPlus, Input::infMinus, Input::denormals };

const char* nameOf (Input input)
{
    switch (input)
    {
        case Input::silence: return "silence";
        case Input::dcPlus: return "DC +1";
        case Input::dcMinus: return "DC -1";
        case Input::noise: return "full-scale noise";
        case Input::hugePlus: return "+1e30";
        case Input::hugeMinus: return "-1e30";
        case Input::nan: return "NaN";
        case Input::infPlus: return "+inf";
        case Input::infMinus: return "-inf";
        case Input::denormals: return "denormals";
    }
    return "?";
}

struct Case
{
    double rate;
    int32 block;
    int channels;
    Input input;
    int mode;
    bool limiter;

    int32 announcedMax() const { return std::max (block, smallAnnouncedMax); }

    std::string describe() const
    {
        std::ostringstream text;
        text << "seed 0x" << std::hex << matrixSeed << std::dec << ": " << rate << " Hz, block " << block << ", " << (channels == 1 ? "mono" : "stereo") << ", " << nameOf (input) << ", mode " << mode
             << ", limiter " << (limiter ? "on" : "off");
        return text.str();
    }
};

/** Every mode, limiter state and input once (200 cases); rates, block sizes
    and layouts are dealt out in seeded shuffles so that each value of those
    axes comes up many times. */
std::vector<Case> matrix()
{
    std::mt19937 rng (matrixSeed);
    auto dealt = [&rng] (std::size_t count, std::size_t n)
    {
        std::vector<std::size_t> order;
        while (order.size() < n)
        {
            std::vector<std::size_t> round (count);
            for (std::size_t i = 0; i < count; ++i)
                round[i] = i;
            std::shuffle (round.begin(), round.end(), rng);
            order.insert (order.end(), round.begin(), round.end());
        }
        return order;
    };

    const std::size_t n = std::size (inputs) * 10 * 2;
    const auto rateOrder = dealt (std::size (sampleRates), n);
    const auto blockOrder = dealt (std::size (blockSizes), n);
    const auto layoutOrder = dealt (2, n);

    std::vector<Case> cases;
    std::size_t i = 0;
    for (auto input : inputs)
        for (int mode = 0; mode < 10; ++mode)
            for (bool limiter : { false, true })
            {
                cases.push_back ({ sampleRates[rateOrder[i]], blockSizes[blockOrder[i]], int (layoutOrder[i]) + 1,
                                   input, mode, limiter });
                ++i;
            }
    return cases;
}

//==============================================================================
/** Parameters of a case: a low threshold so that every mode works hard, the
    extreme ranges with the shortest attack and release, so that recovery is
    quick and the detector weights of modes 3 and 4 go past 1 at low rates;
    everything else at defaults. */
std::vector<double> parametersFor (const Case& c)
{
    std::vector<double> values = { 1.0 / 9.0, 0.8, 1.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0, 0.0, 0.0, 0.0 };
    values[0] = c.mode / 9.0;
    values[1] = 0.5;  // threshold -15 dB
    values[3] = 0.0;  // attack at its shortest
    values[4] = 0.0;  // release at its shortest
    values[11] = c.limiter ? 1.0 : 0.0;
    values[13] = 1.0; // extreme ranges
    return values;
}

/** Seconds after which the kernel state has forgotten the hostile input.
    Modes 0 and 1 release with a time constant of 1 / (0.5 e^6) s at the
    shortest extreme release; mode 2 smooths its detector at 30 Hz; the
    envelope of modes 3 and 4 falls by a weight of 50000 c^2 per frame (c the
    release coefficient per frame), from at most e^30. */
double recoverySeconds (const Case& c)
{
    const double releasePerSecond = 0.5 * std::exp (6.0);
    const double release = 8.0 / releasePerSecond;

    if (c.mode == 2)
        return std::max (release, 0.3);

    if (c.mode != 3 && c.mode != 4)
        return release;

    const double frameRate = 4.0 * c.rate;
    const double coefficient = releasePerSecond / frameRate;
    const double weightPerFrame = 50000.0 * coefficient * coefficient;
    return 40.0 / (weightPerFrame * frameRate) + release;
}

/** Fills the channels with the hostile input. */
void fillHostile (Input input, std::vector<std::vector<float>>& channels, std::mt19937& rng)
{
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float denormals[] = { 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::denorm_min(),
                                -std::numeric_limits<float>::denorm_min(), 1.1754942e-38f };

    for (auto& channel : channels)
        for (std::size_t i = 0; i < channel.size(); ++i)
        {
            float& x = channel[i];
            switch (input)
            {
                case Input::silence: x = 0.0f; break;
                case Input::dcPlus: x = 1.0f; break;
                case Input::dcMinus: x = -1.0f; break;
                case Input::noise: x = uniform (rng); break;
                case Input::hugePlus: x = 1.0e30f; break;
                case Input::hugeMinus: x = -1.0e30f; break;
                case Input::nan: x = std::numeric_limits<float>::quiet_NaN(); break;
                case Input::infPlus: x = inf; break;
                case Input::infMinus: x = -inf; break;
                case Input::denormals: x = denormals[i % std::size (denormals)]; break;
            }
        }
}

/** A normal programme signal: a 440 Hz sine at -6 dBFS, the right channel lower. */
std::vector<std::vector<float>> normalSignal (int numChannels, std::size_t length, double rate)
{
    std::vector<std::vector<float>> channels (std::size_t (numChannels), std::vector<float> (length, 0.0f));
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto v = 0.5f * float (std::sin (2.0 * M_PI * 440.0 * double (i) / rate));
        channels[0][i] = v;
        if (numChannels > 1)
            channels[1][i] = 0.7f * v;
    }
    return channels;
}

/** Processes [from, to) of the channels in place in blocks of blockSize;
    a block size of 0 sends an empty call before every 64-sample block.
    Returns false when a call fails. */
bool processRange (Instance& instance, std::vector<std::vector<float>>& channels, std::size_t from,
                   std::size_t to, int32 blockSize)
{
    const bool emptyCalls = blockSize == 0;
    const auto step = std::size_t (emptyCalls ? 64 : blockSize);

    for (std::size_t start = from; start < to; start += step)
    {
        const auto n = int32 (std::min (step, to - start));
        float* pointers[] = { channels[0].data() + start, channels.back().data() + start };

        if (emptyCalls && instance.process (pointers, 0) != kResultTrue)
            return false;
        if (instance.process (pointers, n) != kResultTrue)
            return false;
    }
    return true;
}

/** Index of the first non-finite sample, or -1. */
long firstNonFinite (const std::vector<std::vector<float>>& channels, std::size_t from, std::size_t to)
{
    for (const auto& channel : channels)
        for (std::size_t i = from; i < to; ++i)
            if (! std::isfinite (channel[i]))
                return long (i);
    return -1;
}

double rms (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double (x[i]) * double (x[i]);
    return std::sqrt (sum / double (to - from));
}

std::unique_ptr<Instance> startedInstance (const Case& c, int32 announcedMax)
{
    auto instance = std::make_unique<Instance> (*builtModule().factory());
    if (! instance->complete() || ! instance->start (c.channels, c.rate, announcedMax)
        || instance->setParameters (parametersFor (c)) != kResultTrue)
        return nullptr;
    return instance;
}

void runCase (const Case& c)
{
    SCOPED_TRACE (c.describe());

    auto hostile = startedInstance (c, c.announcedMax());
    auto reference = startedInstance (c, 4096);
    ASSERT_TRUE (hostile && reference);

    // Hostile input: at least two blocks and 50 ms.
    const auto block = c.block;
    const auto step = std::size_t (block == 0 ? 64 : block);
    const auto wanted = std::max<std::size_t> (2 * step, std::size_t (0.05 * c.rate));
    const auto hostileLength = (wanted + step - 1) / step * step;

    std::mt19937 rng (matrixSeed ^ std::uint32_t (c.rate) ^ std::uint32_t (c.mode << 20));
    std::vector<std::vector<float>> hostileAudio (std::size_t (c.channels), std::vector<float> (hostileLength));
    fillHostile (c.input, hostileAudio, rng);
    ASSERT_TRUE (processRange (*hostile, hostileAudio, 0, hostileLength, block));
    const auto bad = firstNonFinite (hostileAudio, 0, hostileLength);
    ASSERT_EQ (bad, -1) << "non-finite output during the hostile input at sample " << bad;

    // Then a normal signal into both; the first 4096 samples still in the case's block size.
    const auto settle = std::size_t (std::ceil (recoverySeconds (c) * c.rate));
    const auto window = std::max<std::size_t> (2048, std::size_t (0.05 * c.rate));
    const auto length = settle + window;
    auto recovered = normalSignal (c.channels, length, c.rate);
    auto expected = recovered;

    const auto head = std::min<std::size_t> (4096, length);
    ASSERT_TRUE (processRange (*hostile, recovered, 0, head, block));
    ASSERT_TRUE (processRange (*hostile, recovered, head, length, 4096));
    ASSERT_TRUE (processRange (*reference, expected, 0, length, 4096));

    const auto badAfter = firstNonFinite (recovered, 0, length);
    ASSERT_EQ (badAfter, -1) << "non-finite output after the hostile input at sample " << badAfter;

    for (std::size_t ch = 0; ch < recovered.size(); ++ch)
    {
        const double got = rms (recovered[ch], settle, length);
        const double want = rms (expected[ch], settle, length);
        ASSERT_GT (want, 1.0e-4) << "the reference instance is silent";
        EXPECT_NEAR (20.0 * std::log10 (got / want), 0.0, 0.5)
            << "channel " << ch << " has not recovered " << recoverySeconds (c) << " s after the hostile input";
    }
}

class HostileInput : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (builtModule().factory(), nullptr) << builtModule().error();
        // Keeps JUCE's message thread alive from one instance to the next.
        keepAlive = std::make_unique<Instance> (*builtModule().factory());
    }

    void TearDown() override { keepAlive.reset(); }

    std::unique_ptr<Instance> keepAlive;
};

TEST_P (HostileInput, OutputStaysFiniteAndRecovers)
{
    const auto cases = matrix();
    const char* only = std::getenv ("BRENNIK_STRESS_CASE");
    for (std::size_t i = std::size_t (GetParam()); i < cases.size(); i += numShards)
    {
        if (only != nullptr && std::atoi (only) != int (i))
            continue;
        if (std::getenv ("BRENNIK_STRESS_VERBOSE") != nullptr)
            std::fprintf (stderr, "case %d: %s\n", int (i), cases[i].describe().c_str());
        runCase (cases[i]);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (Shards, HostileInput, ::testing::Range (0, numShards));

TEST (HostileInputMatrix, CoversEveryValueOfEveryAxis)
{
    const auto cases = matrix();
    for (double rate : sampleRates)
        EXPECT_TRUE (std::any_of (cases.begin(), cases.end(), [&] (const Case& c) { return c.rate == rate; })) << rate;
    for (int32 block : blockSizes)
        EXPECT_TRUE (std::any_of (cases.begin(), cases.end(), [&] (const Case& c) { return c.block == block; }))
            << block;
    for (int channels : { 1, 2 })
        EXPECT_TRUE (std::any_of (cases.begin(), cases.end(), [&] (const Case& c) { return c.channels == channels; }));
    EXPECT_EQ (cases.size(), std::size (inputs) * 10 * 2);
}

//==============================================================================
/** The processor's saved form of a text, as bytes (see statebytes::wrap). */
std::vector<std::uint8_t> wrapped (const std::string& text, long long declaredLength = -1,
                                   const char* magic = "VC2!")
{
    const auto bytes = statebytes::wrap (text, declaredLength, magic);
    return { bytes.begin(), bytes.end() };
}

/** Bytes followed by a wrapper section of the module's VST3 form: eight zero
    bytes, the declared size of the private data (no data follow it) and the
    section's name. */
std::vector<std::uint8_t> withPrivateSection (std::vector<std::uint8_t> bytes, std::uint64_t declaredSize)
{
    bytes.insert (bytes.end(), 8, 0);
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back (std::uint8_t (declaredSize >> shift));
    const std::string name = "JUCEPrivateData";
    bytes.insert (bytes.end(), name.begin(), name.end());
    return bytes;
}

using statebytes::settingsText;

constexpr double keptThreshold = 0.25; // the threshold before every restore

struct StateCase
{
    const char* why;
    std::vector<std::uint8_t> bytes;
    double threshold; // afterwards
};

std::vector<StateCase> hostileStates()
{
    const auto valid = settingsText ("thresh=\"0.5\"");
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    return {
        { "a valid state, for contrast", wrapped (valid), 0.5 },
        { "an empty stream", {}, keptThreshold },
        { "a header cut short", { 'V', 'C', '2', '!', 0x10 }, keptThreshold },
        { "another magic", wrapped (valid, -1, "VC3!"), keptThreshold },
        { "a declared length with the top bit set", wrapped (valid, 0x80000010LL), keptThreshold },
        { "plain XML without the header", std::vector<std::uint8_t> (valid.begin(), valid.end()), keptThreshold },
        { "not XML at all", wrapped ("settings thresh=0.5"), keptThreshold },
        { "nesting far past the parser's bound (the stack of a Windows host is small)",
          wrapped ("<settings thresh=\"0.5\">" + deep), keptThreshold },
        { "a processing instruction between texts (the parser once looped for ever)",
          wrapped ("<settings thresh=\"0.5\"><a/>x<?pi?>y</settings>"), keptThreshold },
        { "not a number", wrapped (settingsText ("thresh=\"nan\" limiter=\"nan\"")), 0.0 },
        { "infinity", wrapped (settingsText ("thresh=\"inf\" limiter=\"-inf\"")), 1.0 },
        // The module's own section after the state: one that claims more bytes
        // than there are is no section, and the state before it still counts.
        { "an empty private section", withPrivateSection (wrapped (valid), 0), 0.5 },
        { "a private section claiming one byte more than the whole state",
          withPrivateSection (wrapped (valid), wrapped (valid).size() + 32), 0.5 },
        { "a private section claiming 2^64 - 1 bytes", withPrivateSection (wrapped (valid), ~std::uint64_t (0)), 0.5 },
        { "only a private section", withPrivateSection ({}, 1000), keptThreshold },
    };
}

/** The restore fuzzer's corpus: its seeds and the findings it keeps. */
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> corpus()
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const auto& entry : std::filesystem::directory_iterator (nativePath (BRENNIK_STATE_CORPUS)))
    {
        std::ifstream in (entry.path(), std::ios::binary);
        files.emplace_back (entry.path().filename().string(),
                            std::vector<std::uint8_t> (std::istreambuf_iterator<char> (in), {}));
    }
    std::sort (files.begin(), files.end());
    return files;
}

class HostileState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (builtModule().factory(), nullptr) << builtModule().error();
        instance = std::make_unique<Instance> (*builtModule().factory());
        ASSERT_TRUE (instance->complete());
        ASSERT_TRUE (instance->start (2, 48000.0, 512));
    }

    void TearDown() override { instance.reset(); }

    /** Sets the threshold to keptThreshold, everything else to defaults, then restores the bytes. */
    void restoreOverKnownSettings (const std::vector<std::uint8_t>& bytes)
    {
        std::vector<double> values;
        for (const auto& p : identity::parameters)
            values.push_back (p.defaultValue);
        values[1] = keptThreshold;
        ASSERT_EQ (instance->setParameters (values), kResultTrue);
        instance->restoreState (bytes);
    }

    /** Every parameter within 0..1 and a block of audio comes out finite. */
    void expectSaneInstance (const std::string& what)
    {
        for (const auto& p : identity::parameters)
        {
            const auto value = instance->parameter (p.vst3Id);
            EXPECT_TRUE (value >= 0.0 && value <= 1.0) << what << ": " << p.id << " is " << value;
        }

        std::vector<float> left (512, 0.5f), right (512, -0.5f);
        float* channels[] = { left.data(), right.data() };
        ASSERT_EQ (instance->process (channels, 512), kResultTrue) << what;
        EXPECT_EQ (firstNonFinite ({ left, right }, 0, 512), -1) << what;
    }

    std::unique_ptr<Instance> instance;
};

TEST_F (HostileState, TableOfStatesRestoresOrKeepsTheSettings)
{
    for (const auto& c : hostileStates())
    {
        restoreOverKnownSettings (c.bytes);
        EXPECT_NEAR (instance->parameter (identity::vst3ParameterId ("thresh")), c.threshold, 1e-6) << c.why;
        expectSaneInstance (c.why);
    }
}

TEST_F (HostileState, CorpusRestoresSafelyAndWhatItTookSurvivesASaveAndRestore)
{
    const auto files = corpus();
    ASSERT_FALSE (files.empty()) << "no corpus at " << nativePath (BRENNIK_STATE_CORPUS);

    for (const auto& [name, bytes] : files)
    {
        restoreOverKnownSettings (bytes);
        expectSaneInstance (name);

        const auto saved = instance->saveState();
        std::uint32_t length = 0;
        ASSERT_TRUE (statebytes::readTextLength (saved, length)) << name << ": the state saved after it is unreadable";

        Instance copy (*builtModule().factory());
        ASSERT_TRUE (copy.complete());
        ASSERT_EQ (copy.restoreState (saved), kResultTrue) << name;
        // Four decimals are saved: half a unit of the fourth, plus the float
        // rounding of both values (0.11105f saves as 0.1111).
        const double tolerance = 0.00005 + 2.0 * std::numeric_limits<float>::epsilon();
        for (const auto& p : identity::parameters)
            EXPECT_NEAR (copy.parameter (p.vst3Id), instance->parameter (p.vst3Id), tolerance) << name << ": " << p.id;
    }
}
} // namespace
