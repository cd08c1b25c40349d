// A small 32-bit VST 2.4 host: loads the built module through VSTPluginMain
// and checks the effect record, the dispatcher's answers, the chunk and
// processing, as a host sees them. Written against the FST headers only.
#include "PluginIdentity.h"
#include "StateBytes.h"
#include "vst2/Vst2Effect.h"
#include "vst2/Vst2Opcodes.h"

#include <pluginterfaces/fst/aeffectx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using EntryFunction = AEffect* (*) (audioMasterCallback);

using vst2host::ioChangedOpcode;
using vst2host::setBypassOpcode;

/** What the host answers to the version query; 0 refuses every effect. */
VstIntPtr hostVersionAnswer = kVstVersion;

/** How often an effect said that its inputs, outputs or latency changed. */
int ioChangedCalls = 0;

VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case audioMasterVersion: return hostVersionAnswer;
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 256;
        case ioChangedOpcode: ++ioChangedCalls; return 0;
        default: return 0;
    }
}

class Vst2HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<vst2host::Module> (BRENNIK_VST2_MODULE); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_NE (module->get(), nullptr) << dlerror();
        hostVersionAnswer = kVstVersion;
        ioChangedCalls = 0;
    }

    void TearDown() override
    {
        for (auto* effect : effects)
            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
    }

    static EntryFunction entry (const char* name)
    {
        return reinterpret_cast<EntryFunction> (dlsym (module->get(), name));
    }

    /** Creates an effect through VSTPluginMain; it is closed after the test. */
    AEffect* open()
    {
        auto main = entry ("VSTPluginMain");
        auto* effect = main != nullptr ? main (hostCallback) : nullptr;
        if (effect != nullptr)
            effects.push_back (effect);
        return effect;
    }

    static VstIntPtr dispatch (AEffect* effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                               float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    static std::string text (AEffect* effect, int opcode, int index = 0)
    {
        char buffer[256] = {};
        dispatch (effect, opcode, index, 0, buffer);
        return buffer;
    }

    static std::vector<std::uint8_t> chunk (AEffect* effect, int which = 0)
    {
        void* data = nullptr;
        const auto size = dispatch (effect, effGetChunk, which, 0, &data);
        if (data == nullptr || size <= 0)
            return {};
        auto* bytes = static_cast<const std::uint8_t*> (data);
        return { bytes, bytes + size };
    }

    static inline std::unique_ptr<vst2host::Module> module;
    std::vector<AEffect*> effects;
};

//==============================================================================
TEST_F (Vst2HostTest, BothEntryNamesGiveAnEffect)
{
    for (auto* name : { "VSTPluginMain", "main" })
    {
        auto function = entry (name);
        ASSERT_NE (function, nullptr) << name;
        auto* effect = function (hostCallback);
        ASSERT_NE (effect, nullptr) << name;
        effects.push_back (effect);
        EXPECT_EQ (effect->magic, kEffectMagic) << name;
    }
}

TEST_F (Vst2HostTest, HostAnsweringZeroToTheVersionQueryGetsNoEffect)
{
    hostVersionAnswer = 0;
    EXPECT_EQ (open(), nullptr);
}

TEST_F (Vst2HostTest, EffectRecordCarriesTheIdentity)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->magic, 0x56737450);
    EXPECT_EQ (std::uint32_t (effect->uniqueID), identity::pluginCode);
    EXPECT_EQ (effect->uniqueID, CCONST ('Q', '7', 'm', 'v'));
    EXPECT_EQ (effect->version, identity::versionCode);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, identity::numParameters);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->flags, 0x231);
    EXPECT_EQ (effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsNoSoundInStop);
    EXPECT_EQ (effect->initialDelay, 0);
    EXPECT_NE (effect->processReplacing, nullptr);
}

TEST_F (Vst2HostTest, DispatcherAnswersCarryTheIdentity)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (dispatch (effect, effIdentify), VstIntPtr (CCONST ('N', 'v', 'E', 'f')));
    EXPECT_EQ (text (effect, effGetEffectName), identity::pluginName);
    EXPECT_EQ (text (effect, effGetProductString), identity::pluginName);
    EXPECT_EQ (text (effect, effGetVendorString), identity::vendor);
    EXPECT_EQ (dispatch (effect, effGetVendorVersion), identity::versionCode);
    EXPECT_EQ (dispatch (effect, effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ (dispatch (effect, effGetPlugCategory), 1);
    EXPECT_EQ (dispatch (effect, effGetVstVersion), 2400);
}

TEST_F (Vst2HostTest, MidiCapabilitiesAreDenied)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    for (auto* query : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",
                         "sendVstMidiEvent", "sendVstMidiEvents" })
    {
        char buffer[64] = {};
        std::strcpy (buffer, query);
        EXPECT_EQ (dispatch (effect, effCanDo, 0, 0, buffer), -1) << query;
    }
}

TEST_F (Vst2HostTest, ParametersByIndexHaveNamesDefaultsAndTexts)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    for (int i = 0; i < identity::numParameters; ++i)
    {
        const auto& expected = identity::parameters[i];
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (text (effect, effGetParamName, i), expected.name);
        EXPECT_EQ (text (effect, effGetParamLabel, i), "");
        EXPECT_FLOAT_EQ (effect->getParameter (effect, i), expected.defaultValue);
        EXPECT_EQ (text (effect, effGetParamDisplay, i), expected.defaultText);
    }
}

TEST_F (Vst2HostTest, ParameterDisplayFollowsHostChanges)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    struct Case { int index; float value; const char* text; };
    const Case cases[] = {
        { 0, 0.0f, "Soft" },
        { 1, 0.0f, "-40 dB" },
        { 2, 0.5f, "3.2:1" },
        { 6, 0.0f, "+10.0 dB" },
        { 9, 0.0f, "OFF" },
        { 11, 1.0f, "On" },
    };

    for (const auto& c : cases)
    {
        effect->setParameter (effect, c.index, c.value);
        EXPECT_FLOAT_EQ (effect->getParameter (effect, c.index), c.value);
        EXPECT_EQ (text (effect, effGetParamDisplay, c.index), c.text) << identity::parameters[c.index].id;
    }
}

//==============================================================================
/** The processor's saved state: "VC2!", length, text, zero byte. */
struct Chunk
{
    explicit Chunk (const std::vector<std::uint8_t>& bytes)
    {
        std::uint32_t length = 0;
        if (! statebytes::readTextLength (bytes, length))
            return;
        wellFormed = bytes.size() == 9 + std::size_t (length) && bytes.back() == 0;
        text.assign (reinterpret_cast<const char*> (bytes.data()) + 8, std::min<std::size_t> (length, bytes.size() - 8));
    }

    std::string attribute (const std::string& name) const { return statebytes::attribute (text, name); }

    /** Attribute names in the order written. */
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (auto at = text.find ("<settings "); at != std::string::npos;)
        {
            const auto begin = text.find (' ', at);
            const auto equals = text.find ("=\"", begin);
            if (begin == std::string::npos || equals == std::string::npos)
                break;
            result.push_back (text.substr (begin + 1, equals - begin - 1));
            at = text.find ('"', equals + 2);
        }
        return result;
    }

    bool wellFormed = false;
    std::string text;
};

TEST_F (Vst2HostTest, ChunkIsExactlyTheSavedStateBytes)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    const Chunk state (chunk (effect));
    ASSERT_TRUE (state.wellFormed) << state.text;
    EXPECT_EQ (state.text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings ", 0), 0u);
    EXPECT_EQ (state.text.substr (state.text.size() - 2), "/>");
    EXPECT_EQ (state.text.find ('\n'), std::string::npos);

    const std::vector<std::string> expectedNames = { "cmp_mode", "thresh", "ratio", "attack", "release", "sensbass",
                                                     "senslow", "sensmid", "senshigh", "output", "link", "limiter",
                                                     "listen", "extreme", "date_modified", "daw", "plugin",
                                                     "pluginversion", "samplerate", "username" };
    EXPECT_EQ (state.names(), expectedNames);

    const char* defaults[] = { "0.1111", "0.8000", "1.0000", "0.5000", "0.5000", "0.5000", "0.5000",
                               "0.5000", "0.5000", "0.5000", "1.0000", "0.0000", "0.0000", "0.0000" };
    for (int i = 0; i < identity::numParameters; ++i)
        EXPECT_EQ (state.attribute (identity::parameters[i].id), defaults[i]);

    EXPECT_EQ (state.attribute ("plugin"), identity::pluginName);
    EXPECT_EQ (state.attribute ("pluginversion"), "325");
    EXPECT_EQ (state.attribute ("date_modified").size(), 20u);

    // The program chunk is the same state.
    EXPECT_EQ (Chunk (chunk (effect, 1)).names(), expectedNames);
}

TEST_F (Vst2HostTest, ChunkRoundTripRestoresTheParameters)
{
    auto* source = open();
    ASSERT_NE (source, nullptr);
    source->setParameter (source, 1, 0.25f);
    source->setParameter (source, 11, 1.0f);
    const auto saved = chunk (source);
    ASSERT_EQ (Chunk (saved).attribute ("thresh"), "0.2500");

    auto* target = open();
    ASSERT_NE (target, nullptr);
    auto copy = saved;
    dispatch (target, effSetChunk, 0, VstIntPtr (copy.size()), copy.data());

    EXPECT_FLOAT_EQ (target->getParameter (target, 1), 0.25f);
    EXPECT_FLOAT_EQ (target->getParameter (target, 11), 1.0f);
    EXPECT_FLOAT_EQ (target->getParameter (target, 2), 1.0f);

    const Chunk restored (chunk (target));
    for (const auto& p : identity::parameters)
        EXPECT_EQ (restored.attribute (p.id), Chunk (saved).attribute (p.id)) << p.id;
}

TEST_F (Vst2HostTest, NotANumberFromTheHostIsNeverStoredOrSaved)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    for (int i = 0; i < identity::numParameters; ++i)
    {
        effect->setParameter (effect, i, 1.0f);
        effect->setParameter (effect, i, std::nanf (""));
    }

    // Every parameter, continuous or switch, keeps the value it had.
    for (int i = 0; i < identity::numParameters; ++i)
        EXPECT_EQ (effect->getParameter (effect, i), 1.0f) << identity::parameters[i].id;

    const Chunk saved (chunk (effect));
    ASSERT_TRUE (saved.wellFormed);
    EXPECT_EQ (saved.text.find ("nan"), std::string::npos) << saved.text;
    EXPECT_EQ (saved.attribute ("thresh"), "1.0000");
    EXPECT_EQ (saved.attribute ("limiter"), "1.0000");
}

//==============================================================================
double rms (const std::vector<float>& x, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += double (x[i]) * double (x[i]);
    return std::sqrt (sum / double (x.size() - from));
}

TEST_F (Vst2HostTest, ProcessReplacingCompressesAStereoSignalAndReportsLatency)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);
    effect->setParameter (effect, 1, 0.2f); // threshold -30 dB

    constexpr int blockSize = 256;
    constexpr std::size_t length = 38 * blockSize;
    dispatch (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (effect, effSetBlockSize, 0, blockSize);
    dispatch (effect, effMainsChanged, 0, 1);
    const auto atActivation = effect->initialDelay;
    dispatch (effect, effEditIdle); // the word to the host waits for the message thread
    EXPECT_EQ (ioChangedCalls, 1) << "the latency change at activation never reached the host";

    std::vector<float> inL (length), inR (length), outL (length), outR (length);
    for (std::size_t i = 0; i < length; ++i)
    {
        inL[i] = 0.5f * float (std::sin (2.0 * M_PI * 1000.0 * double (i) / 48000.0));
        inR[i] = -inL[i];
    }

    for (std::size_t start = 0; start < length; start += blockSize)
    {
        float* in[] = { inL.data() + start, inR.data() + start };
        float* out[] = { outL.data() + start, outR.data() + start };
        effect->processReplacing (effect, in, out, blockSize);
    }
    dispatch (effect, effMainsChanged, 0, 0);

    EXPECT_GT (effect->initialDelay, 0);
    EXPECT_EQ (effect->initialDelay, atActivation) << "the initial delay is known at activation";
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_TRUE (std::isfinite (outL[i]) && std::isfinite (outR[i])) << i;
    EXPECT_LT (rms (outL, 4800), 0.5 * rms (inL, 4800));
    EXPECT_LT (rms (outR, 4800), 0.5 * rms (inR, 4800));
    EXPECT_GT (rms (outL, 4800), 0.0);
}

TEST_F (Vst2HostTest, BypassPassesTheAudioUntouchedAndHoldsTheProcessingState)
{
    // Two effects with the same settings get the same blocks, except that one
    // is bypassed for a stretch in the middle. While bypassed its output is
    // its input, bit for bit; afterwards it sounds exactly like the other one,
    // which never saw those blocks: nothing was processed while bypassed.
    auto* bypassed = open();
    auto* reference = open();
    ASSERT_NE (bypassed, nullptr);
    ASSERT_NE (reference, nullptr);

    constexpr int blockSize = 256;
    for (auto* effect : { bypassed, reference })
    {
        EXPECT_EQ (dispatch (effect, effCanDo, 0, 0, const_cast<char*> ("bypass")), 1);
        effect->setParameter (effect, 1, 0.2f); // threshold -30 dB
        dispatch (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effect, effSetBlockSize, 0, blockSize);
        dispatch (effect, effMainsChanged, 0, 1);
    }

    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    std::vector<float> refL (blockSize), refR (blockSize);
    long index = 0;

    const auto nextInput = [&]
    {
        for (int i = 0; i < blockSize; ++i, ++index)
        {
            inL[(std::size_t) i] = 0.6f * float (std::sin (2.0 * M_PI * 700.0 * double (index) / 48000.0));
            inR[(std::size_t) i] = 0.5f * inL[(std::size_t) i];
        }
    };

    const auto process = [&] (AEffect* effect, std::vector<float>& left, std::vector<float>& right)
    {
        float* in[] = { inL.data(), inR.data() };
        float* out[] = { left.data(), right.data() };
        effect->processReplacing (effect, in, out, blockSize);
    };

    for (int block = 0; block < 10; ++block)
    {
        nextInput();
        process (bypassed, outL, outR);
        process (reference, refL, refR);
    }

    EXPECT_EQ (dispatch (bypassed, setBypassOpcode, 0, 1), 1);
    int untouched = 0;

    for (int block = 0; block < 10; ++block)
    {
        nextInput();
        process (bypassed, outL, outR);
        untouched += outL == inL && outR == inR;
    }

    EXPECT_EQ (untouched, 10) << "blocks passed untouched while bypassed";
    dispatch (bypassed, setBypassOpcode, 0, 0);
    int same = 0, compressed = 0;

    for (int block = 0; block < 10; ++block)
    {
        nextInput();
        process (bypassed, outL, outR);
        process (reference, refL, refR);
        same += outL == refL && outR == refR;
        compressed += rms (outL, 0) < 0.5 * rms (inL, 0);
    }

    EXPECT_EQ (same, 10) << "blocks equal to the never-bypassed effect's after the bypass";
    EXPECT_EQ (compressed, 10) << "processing resumed";

    for (auto* effect : { bypassed, reference })
        dispatch (effect, effMainsChanged, 0, 0);
}
} // namespace
