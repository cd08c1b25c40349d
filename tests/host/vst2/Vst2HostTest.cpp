// A small 32-bit VST 2.4 host: loads the built module through VSTPluginMain
// and checks the effect record, the dispatcher's answers, the chunk and
// processing, as a host sees them, speaking the interface from its own table.
#include "PluginIdentity.h"
#include "StateBytes.h"
#include "vst2/Vst2Effect.h"
#include "vst2/Vst2Opcodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace vst2host;

namespace
{
using EntryFunction = AEffect* (*) (audioMasterCallback);

/** What the host answers to the version query; 0 refuses every effect. */
VstIntPtr hostVersionAnswer = kVstVersion;

/** What the host answers to the time query; null: the host has no transport. */
VstTimeInfo* hostTimeInfo = nullptr;

/** How often an effect said that its inputs, outputs or latency changed. */
int ioChangedCalls = 0;

/** How often an effect asked for the time. */
int timeRequests = 0;

/** Every opcode an effect called the host with. */
std::set<VstInt32> hostOpcodes;

// Records every opcode in hostOpcodes before answering, so a test can check afterwards which host
// calls an effect made. The version and time answers come from globals that a test may change and
// SetUp restores.
VstIntPtr hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    hostOpcodes.insert (opcode);
    switch (opcode)
    {
        case audioMasterVersion: return hostVersionAnswer;
        case audioMasterGetTime: ++timeRequests; return reinterpret_cast<VstIntPtr> (hostTimeInfo);
        // A fixed rate and block size. SineThroughEffect and the bypass test give the effect the
        // same 48000 and 256.
        case audioMasterGetSampleRate: return 48000;
        case audioMasterGetBlockSize: return 256;
        // Counted, so a test can tell whether a latency change reached the host.
        case audioMasterIOChanged: ++ioChangedCalls; return 0;
        default: return 0;
    }
}

class Vst2HostTest : public ::testing::Test
{
protected:
    // One dlopen serves the whole suite; each test creates and closes its own effects from it.
    static void SetUpTestSuite() { module = std::make_unique<vst2host::Module> (BRENNIK_VST2_MODULE); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        // A module that failed to load stops every test here, with the loader's message attached.
        ASSERT_NE (module->get(), nullptr) << dlerror();
        // All tests run in one process and share these globals, so each one is reset before a test
        // starts.
        hostVersionAnswer = kVstVersion;
        hostTimeInfo = nullptr;
        ioChangedCalls = timeRequests = 0;
        hostOpcodes.clear();
    }

    void TearDown() override
    {
        // Closes every effect the test opened, in opening order. A test that closes one itself
        // must clear effects first, so the effect is not closed twice.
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
        // A missing entry point or a refused host gives null. Only non-null effects are kept for
        // closing.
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
        // The buffer is zero-filled, so a dispatcher that writes nothing reads back as an empty
        // string.
        char buffer[256] = {};
        dispatch (effect, opcode, index, 0, buffer);
        return buffer;
    }

    static std::vector<std::uint8_t> chunk (AEffect* effect, int which = 0)
    {
        void* data = nullptr;
        // Index 0 asks for the bank chunk and 1 for the program chunk. The effect returns the size
        // and points data at memory it keeps, so the bytes are copied out at once. A null pointer
        // or a size of 0 gives an empty vector.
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
    // The module exports both entry names. Each call builds a separate effect, and TearDown closes
    // both.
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
    // A host that answers 0 to audioMasterVersion must get no effect back from VSTPluginMain.
    hostVersionAnswer = 0;
    EXPECT_EQ (open(), nullptr);
}

TEST_F (Vst2HostTest, EffectRecordCarriesTheIdentity)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->magic, 0x56737450);
    EXPECT_EQ (std::uint32_t (effect->uniqueID), identity::pluginCode);
    // uniqueID is checked in both packings, the identity table's and the interface's own
    // four-character code, so the two must agree.
    EXPECT_EQ (effect->uniqueID, fourCharacterCode ('Q', '7', 'm', 'v'));
    EXPECT_EQ (effect->version, identity::versionCode);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, identity::numParameters);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    // Both the raw value and the flag names are checked, so a change on either side shows.
    EXPECT_EQ (effect->flags, 0x231);
    EXPECT_EQ (effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsNoSoundInStop);
    EXPECT_EQ (effect->initialDelay, 0);
    EXPECT_NE (effect->processReplacing, nullptr);
}

TEST_F (Vst2HostTest, DispatcherAnswersCarryTheIdentity)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (dispatch (effect, effIdentify), VstIntPtr (fourCharacterCode ('N', 'v', 'E', 'f')));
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

    // Both singular and plural spellings of each event capability are asked. -1 is the interface's
    // explicit refusal, unlike 0, which means unknown.
    for (auto* query : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",
                         "sendVstMidiEvent", "sendVstMidiEvents" })
    {
        char buffer[64] = {};
        // Copied into a writable buffer because the dispatcher takes a non-const pointer.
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
        // No parameter has a unit label; units appear in the display text instead, e.g. "  0 dB"
        // for the threshold.
        EXPECT_EQ (text (effect, effGetParamLabel, i), "");
        // The table's defaults are normalised, e.g. 1/9 for the compressor mode, whose display
        // then reads Hard.
        EXPECT_FLOAT_EQ (effect->getParameter (effect, i), expected.defaultValue);
        EXPECT_EQ (text (effect, effGetParamDisplay, i), expected.defaultText);
    }
}

TEST_F (Vst2HostTest, ParameterDisplayFollowsHostChanges)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    struct Case { int index; float value; const char* text; };
    // Each case sets one normalised value. The getter must return that value unchanged, and the
    // display must follow it: threshold 0.0 shows -40 dB (0 dB at its default 0.8), and output
    // gain at 0 shows OFF.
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
        // If the bytes are too short for a header and its zero byte, or lack the magic, wellFormed
        // stays false and text stays empty.
        if (! statebytes::readTextLength (bytes, length))
            return;
        // Well formed means the declared length accounts for every byte: 8 header bytes, the text,
        // and one trailing zero. For example, a 100-byte text must arrive as exactly 109 bytes
        // ending in 0.
        wellFormed = bytes.size() == 9 + std::size_t (length) && bytes.back() == 0;
        // Takes no more than what follows the header, so a declared length larger than the chunk
        // never reads beyond the bytes.
        text.assign (reinterpret_cast<const char*> (bytes.data()) + 8, std::min<std::size_t> (length, bytes.size() - 8));
    }

    std::string attribute (const std::string& name) const { return statebytes::attribute (text, name); }

    /** Attribute names in the order written. */
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        // Starts at the element tag. Each round takes the text from the next space up to =" as a
        // name, then jumps to the value's closing quote, so the next space found is the one before
        // the following attribute. Spaces inside values are therefore skipped.
        for (auto at = text.find ("<settings "); at != std::string::npos;)
        {
            const auto begin = text.find (' ', at);
            const auto equals = text.find ("=\"", begin);
            // After the last value the element closes with /> and no space follows, so the search
            // fails and the loop ends.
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
    // Prints the text on failure to show what was read.
    ASSERT_TRUE (state.wellFormed) << state.text;
    // rfind starting at position 0 matches only a prefix at the very start.
    EXPECT_EQ (state.text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings ", 0), 0u);
    EXPECT_EQ (state.text.substr (state.text.size() - 2), "/>");
    // No line break anywhere: the declaration and the element are one line, separated by one
    // space.
    EXPECT_EQ (state.text.find ('\n'), std::string::npos);

    const std::vector<std::string> expectedNames = { "cmp_mode", "thresh", "ratio", "attack", "release", "sensbass",
                                                     "senslow", "sensmid", "senshigh", "output", "link", "limiter",
                                                     "listen", "extreme", "date_modified", "daw", "plugin",
                                                     "pluginversion", "samplerate", "username" };
    // The fourteen parameter IDs in host index order, then six more attributes the processor
    // writes. The order matters, because names() keeps the order written.
    EXPECT_EQ (state.names(), expectedNames);

    // Four decimal places; e.g. the mode's default 1/9 = 0.111... is written as 0.1111.
    const char* defaults[] = { "0.1111", "0.8000", "1.0000", "0.5000", "0.5000", "0.5000", "0.5000",
                               "0.5000", "0.5000", "0.5000", "1.0000", "0.0000", "0.0000", "0.0000" };
    for (int i = 0; i < identity::numParameters; ++i)
        EXPECT_EQ (state.attribute (identity::parameters[i].id), defaults[i]);

    EXPECT_EQ (state.attribute ("plugin"), identity::pluginName);
    EXPECT_EQ (state.attribute ("pluginversion"), "325");
    // Only the length of this value is fixed, at 20 characters.
    EXPECT_EQ (state.attribute ("date_modified").size(), 20u);

    // The program chunk is the same state.
    EXPECT_EQ (Chunk (chunk (effect, 1)).names(), expectedNames);
}

TEST_F (Vst2HostTest, ChunkRoundTripRestoresTheParameters)
{
    auto* source = open();
    ASSERT_NE (source, nullptr);
    // Threshold 0.25 and the limiter on, both away from their defaults 0.8 and 0, so a restore
    // that failed would show.
    source->setParameter (source, 1, 0.25f);
    source->setParameter (source, 11, 1.0f);
    const auto saved = chunk (source);
    ASSERT_EQ (Chunk (saved).attribute ("thresh"), "0.2500");

    auto* target = open();
    ASSERT_NE (target, nullptr);
    // A copy, because effSetChunk takes a non-const pointer; the saved bytes stay as the
    // reference.
    auto copy = saved;
    dispatch (target, effSetChunk, 0, VstIntPtr (copy.size()), copy.data());

    EXPECT_FLOAT_EQ (target->getParameter (target, 1), 0.25f);
    EXPECT_FLOAT_EQ (target->getParameter (target, 11), 1.0f);
    // Ratio was never changed and must still read its saved default of 1.0.
    EXPECT_FLOAT_EQ (target->getParameter (target, 2), 1.0f);

    const Chunk restored (chunk (target));
    // The restored effect must write back the same four-digit value for every parameter.
    for (const auto& p : identity::parameters)
        EXPECT_EQ (restored.attribute (p.id), Chunk (saved).attribute (p.id)) << p.id;
}

TEST_F (Vst2HostTest, NotANumberFromTheHostIsNeverStoredOrSaved)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    for (int i = 0; i < identity::numParameters; ++i)
    {
        // Each parameter is first set to the valid value 1.0, so the value it must keep afterwards
        // is known.
        effect->setParameter (effect, i, 1.0f);
        // A NaN for every parameter, switches included. The effect must leave the stored value as
        // it was.
        effect->setParameter (effect, i, std::nanf (""));
    }

    // Every parameter, continuous or switch, keeps the value it had.
    for (int i = 0; i < identity::numParameters; ++i)
        EXPECT_EQ (effect->getParameter (effect, i), 1.0f) << identity::parameters[i].id;

    const Chunk saved (chunk (effect));
    ASSERT_TRUE (saved.wellFormed);
    // The text a NaN would be formatted as must not appear anywhere in the saved state.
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
    // Root mean square from index from to the end. from must be below x.size(); otherwise the
    // division is by zero.
    return std::sqrt (sum / double (x.size() - from));
}

/** A 1 kHz sine at half scale (the right channel inverted) through an
    effect, block by block, at 48 kHz. */
struct SineThroughEffect
{
    static constexpr int blockSize = 256;
    // 38 blocks of 256 give 9728 samples, about 0.2 s at 48 kHz.
    static constexpr std::size_t length = 38 * blockSize;

    SineThroughEffect()
    {
        for (std::size_t i = 0; i < length; ++i)
        {
            // A half-scale 1 kHz sine has 48 samples per period at 48 kHz. The right channel is
            // its exact negation.
            inL[i] = 0.5f * float (std::sin (2.0 * M_PI * 1000.0 * double (i) / 48000.0));
            inR[i] = -inL[i];
        }
    }

    /** Threshold -30 dB, then the rate, the block size and activation. */
    static void start (AEffect* effect)
    {
        // Threshold 0.2 normalised, -30 dB by this file's comment. That is well below the sine's
        // peak of about -6 dB, so the effect has to bring the level down.
        effect->setParameter (effect, 1, 0.2f);
        // Rate and block size are set before effMainsChanged switches the effect on.
        effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher (effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
        effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    }

    /** Every block through processReplacing; beforeBlock (first sample's
        index) runs ahead of each, as a host's transport moves on. */
    template <typename BeforeBlock>
    void run (AEffect* effect, BeforeBlock&& beforeBlock)
    {
        for (std::size_t start = 0; start < length; start += blockSize)
        {
            // The hook runs before its block, so per-block host state such as the transport
            // position is ready if the effect asks during the block.
            beforeBlock (start);
            float* in[] = { inL.data() + start, inR.data() + start };
            float* out[] = { outL.data() + start, outR.data() + start };
            effect->processReplacing (effect, in, out, blockSize);
        }
    }

    void run (AEffect* effect)
    {
        run (effect, [] (std::size_t) {});
    }

    /** Finite everywhere, and well below the input once the compressor has
        settled (after 0.1 s). */
    ::testing::AssertionResult compressed() const
    {
        // Any NaN or infinity, in either channel, fails before the levels are judged.
        for (std::size_t i = 0; i < length; ++i)
            if (! (std::isfinite (outL[i]) && std::isfinite (outR[i])))
                return ::testing::AssertionFailure() << "not finite at sample " << i;
        // 4800 samples is 0.1 s at 48 kHz. The first part of the output, where the compressor is
        // still settling, is left out.
        const auto left = rms (outL, 4800), right = rms (outR, 4800);
        // Each channel must fall below half the input's RMS (0.5/√2, about 0.354, so below about
        // 0.177). It must also stay above zero, so silence cannot pass as compression.
        if (! (left < 0.5 * rms (inL, 4800) && right < 0.5 * rms (inR, 4800) && left > 0.0))
            return ::testing::AssertionFailure() << "output levels " << left << " and " << right;
        return ::testing::AssertionSuccess();
    }

    std::vector<float> inL = std::vector<float> (length), inR = std::vector<float> (length);
    std::vector<float> outL = std::vector<float> (length), outR = std::vector<float> (length);
};

TEST_F (Vst2HostTest, ProcessReplacingCompressesAStereoSignalAndReportsLatency)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    SineThroughEffect sine;
    sine.start (effect);
    // Latency right after activation; the end of the test compares it with the value after
    // processing.
    const auto atActivation = effect->initialDelay;
    // effEditIdle runs the work deferred to the message thread, which includes the
    // audioMasterIOChanged call.
    dispatch (effect, effEditIdle); // the word to the host waits for the message thread
    EXPECT_EQ (ioChangedCalls, 1) << "the latency change at activation never reached the host";

    sine.run (effect);
    dispatch (effect, effMainsChanged, 0, 0);

    EXPECT_GT (effect->initialDelay, 0);
    // The delay must not change while processing, because it is already fixed at activation.
    EXPECT_EQ (effect->initialDelay, atActivation) << "the initial delay is known at activation";
    EXPECT_TRUE (sine.compressed());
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
        // Both effects must claim the bypass capability with 1.
        EXPECT_EQ (dispatch (effect, effCanDo, 0, 0, const_cast<char*> ("bypass")), 1);
        effect->setParameter (effect, 1, 0.2f); // threshold -30 dB
        dispatch (effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effect, effSetBlockSize, 0, blockSize);
        dispatch (effect, effMainsChanged, 0, 1);
    }

    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    std::vector<float> refL (blockSize), refR (blockSize);
    // One sample index runs through all phases, so the sine stays continuous across blocks.
    // nextInput runs once per block, so both effects receive identical input.
    long index = 0;

    const auto nextInput = [&]
    {
        for (int i = 0; i < blockSize; ++i, ++index)
        {
            // A 700 Hz sine at 0.6, with the right channel at half the left, so the two channels
            // differ.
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

    // Ten blocks through both effects, so they hold the same processing state when the bypass
    // starts.
    for (int block = 0; block < 10; ++block)
    {
        nextInput();
        process (bypassed, outL, outR);
        process (reference, refL, refR);
    }

    // effSetBypass answers 1 when the effect handles the bypass itself.
    EXPECT_EQ (dispatch (bypassed, effSetBypass, 0, 1), 1);
    int untouched = 0;

    for (int block = 0; block < 10; ++block)
    {
        nextInput();
        process (bypassed, outL, outR);
        // Vector equality compares every sample exactly, so the bypassed output must equal the
        // input bit for bit.
        untouched += outL == inL && outR == inR;
    }

    EXPECT_EQ (untouched, 10) << "blocks passed untouched while bypassed";
    // Only the bypassed effect saw the middle ten blocks. Identical output from here on shows that
    // those blocks left no trace in its state.
    dispatch (bypassed, effSetBypass, 0, 0);
    int same = 0, compressed = 0;

    for (int block = 0; block < 10; ++block)
    {
        nextInput();
        process (bypassed, outL, outR);
        process (reference, refL, refR);
        same += outL == refL && outR == refR;
        // Also checked per block, so two effects that merely passed audio through would not count
        // as processing that resumed.
        compressed += rms (outL, 0) < 0.5 * rms (inL, 0);
    }

    EXPECT_EQ (same, 10) << "blocks equal to the never-bypassed effect's after the bypass";
    EXPECT_EQ (compressed, 10) << "processing resumed";

    // Both are deactivated before TearDown closes them.
    for (auto* effect : { bypassed, reference })
        dispatch (effect, effMainsChanged, 0, 0);
}
//==============================================================================
// What travels in the interface's own structures, read with the published
// numbers and layouts.

/** The text of a fixed-size field, which need not end in a zero. */
std::string fieldText (const char* field, std::size_t size)
{
    // strnlen stops at the first zero or at the field's size, so a field filled to its end without
    // a terminator is not read beyond its size.
    return { field, strnlen (field, size) };
}

/** One bus's arrangement: its type and its speakers' types. */
struct Arrangement
{
    VstInt32 type;
    std::vector<VstInt32> speakers;

    bool operator== (const Arrangement& other) const { return type == other.type && speakers == other.speakers; }
};

void PrintTo (const Arrangement& a, std::ostream* os)
{
    *os << "type " << a.type << ", speakers";
    for (auto speaker : a.speakers)
        *os << ' ' << speaker;
}

// The arrangements a host would set, built from the published speaker constants.
const Arrangement stereo { kSpeakerArrStereo, { kSpeakerL, kSpeakerR } };
const Arrangement mono { kSpeakerArrMono, { kSpeakerC } };

/** The input and output arrangements, as effGetSpeakerArrangement reports them. */
std::pair<Arrangement, Arrangement> arrangements (AEffect* effect)
{
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;
    // The value argument carries the address of the input pointer and ptr the address of the
    // output pointer; the effect fills both with its own structures. Any answer other than 1, or a
    // null pointer, gives two empty arrangements.
    if (effect->dispatcher (effect, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&input), &output, 0.0f)
            != 1
        || input == nullptr || output == nullptr)
        return {};

    const auto read = [] (const VstSpeakerArrangement& a)
    {
        Arrangement result { a.type, {} };
        // At most eight speakers, the array size of the published structure, whatever numChannels
        // claims.
        for (int i = 0; i < a.numChannels && i < 8; ++i)
            result.speakers.push_back (a.speakers[i].type);
        return result;
    };
    return { read (*input), read (*output) };
}

/** The same arrangement for input and output, through effSetSpeakerArrangement. */
VstIntPtr setArrangement (AEffect* effect, const Arrangement& wanted)
{
    // Zero-initialised, so unset speaker fields read as zero. Input and output receive the same
    // type and speakers.
    VstSpeakerArrangement input {}, output {};
    for (auto* a : { &input, &output })
    {
        a->type = wanted.type;
        a->numChannels = VstInt32 (wanted.speakers.size());
        for (std::size_t i = 0; i < wanted.speakers.size(); ++i)
            a->speakers[i].type = wanted.speakers[i];
    }
    return effect->dispatcher (effect, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&input), &output,
                               0.0f);
}

TEST_F (Vst2HostTest, PinsAreActiveSpeakerPinsAndTheLeftOneOpensAStereoPair)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    // The first pin of each bus opens the stereo pair; the second is active but carries no stereo
    // flag.
    constexpr auto left = kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker;
    constexpr auto right = kVstPinIsActive | kVstPinUseSpeaker;
    struct Case { int opcode; int index; VstInt32 flags; const char* label; };
    const Case cases[] = {
        { effGetInputProperties, 0, left, "Input L" },
        { effGetInputProperties, 1, right, "Input R" },
        { effGetOutputProperties, 0, left, "Output L" },
        { effGetOutputProperties, 1, right, "Output R" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        VstPinProperties pin {};
        ASSERT_EQ (dispatch (effect, c.opcode, c.index, 0, &pin), 1);
        EXPECT_EQ (pin.flags, c.flags);
        EXPECT_EQ (pin.arrangementType, kSpeakerArrStereo);
        EXPECT_EQ (fieldText (pin.label, sizeof (pin.label)), c.label);
        // The short label is the label cut to eight characters; "Output L" is exactly eight, so it
        // fits whole.
        EXPECT_EQ (fieldText (pin.shortLabel, sizeof (pin.shortLabel)), std::string (c.label).substr (0, 8));
    }

    VstPinProperties beyond {};
    // The effect has two inputs, so a query for index 2 must be answered 0.
    EXPECT_EQ (dispatch (effect, effGetInputProperties, 2, 0, &beyond), 0) << "a third input pin";
}

TEST_F (Vst2HostTest, ArrangementsReadAsTheHostSetThem)
{
    auto* effect = open();
    ASSERT_NE (effect, nullptr);

    // Each step sets input and output alike, or keeps them (null).
    struct Step { const char* what; const Arrangement* set; const Arrangement& expected; VstInt32 firstPinFlags; };
    // A null set means the arrangements are read without setting them first. expected refers to
    // the stereo and mono objects above, so the array holds no copies.
    const Step steps[] = {
        { "as opened", nullptr, stereo, kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker },
        { "mono set", &mono, mono, kVstPinIsActive | kVstPinUseSpeaker },
        { "stereo set again", &stereo, stereo, kVstPinIsActive | kVstPinIsStereo | kVstPinUseSpeaker },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.set != nullptr)
        {
            // The effect must accept both mono and stereo with 1.
            ASSERT_EQ (setArrangement (effect, *step.set), 1);
        }

        const auto [input, output] = arrangements (effect);
        EXPECT_EQ (input, step.expected);
        EXPECT_EQ (output, step.expected);

        VstPinProperties pin {};
        ASSERT_EQ (dispatch (effect, effGetOutputProperties, 0, 0, &pin), 1);
        // After mono is set, the first output pin loses its stereo flag and reports the mono type.
        EXPECT_EQ (pin.flags, step.firstPinFlags);
        EXPECT_EQ (pin.arrangementType, step.expected.type);
    }
}

/** The host's transport, playing at 120 bpm in 4/4 with SMPTE time at 25
    frames per second from one hour on. Its time info has the published size
    and ends where an unreadable page begins: a read past its end stops the
    program at once. The host offers it while this lives. */
class GuardedTransport
{
public:
    GuardedTransport()
    {
        // Two pages: the first is writable and holds the time info at its very end; the second is
        // made inaccessible. Reading even one byte beyond sizeof (VstTimeInfo) therefore faults.
        void* pages = mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return;
        base = static_cast<char*> (pages);
        // If protecting fails, time stays null and valid() reports it; the destructor still unmaps
        // both pages.
        if (mprotect (base + pageSize, pageSize, PROT_NONE) != 0)
            return;

        // Placement new puts the structure's last byte on the last byte of the writable page.
        time = new (base + pageSize - sizeof (VstTimeInfo)) VstTimeInfo {};
        time->sampleRate = 48000.0;
        time->tempo = 120.0;
        time->timeSigNumerator = 4;
        time->timeSigDenominator = 4;
        time->smpteFrameRate = kVstSmpte25fps;
        // One hour at 25 fps in 80ths of a frame: 3600 × 25 × 80 = 7,200,000.
        time->smpteOffset = 3600 * 25 * 80; // in 80ths of a frame
        time->flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid
                      | kVstSmpteValid;
        // From here on the host callback answers audioMasterGetTime with this structure, until the
        // destructor clears it again.
        hostTimeInfo = time;
    }

    ~GuardedTransport()
    {
        hostTimeInfo = nullptr;
        if (base != nullptr)
            munmap (base, 2 * pageSize);
    }

    GuardedTransport (const GuardedTransport&) = delete;
    GuardedTransport& operator= (const GuardedTransport&) = delete;

    bool valid() const { return time != nullptr; }

    /** The sine through the effect, the transport moving on block by block. */
    void play (SineThroughEffect& sine, AEffect* effect)
    {
        sine.run (effect, [this] (std::size_t sample)
        {
            time->samplePos = double (sample);
            // Quarter notes from samples: sample 48000 is 1 s, which at 120 bpm gives ppqPos 2.0.
            // The bar starts at the last multiple of 4 quarters, e.g. ppqPos 5.5 gives 4.0.
            time->ppqPos = time->samplePos / time->sampleRate * time->tempo / 60.0;
            time->barStartPos = 4.0 * std::floor (time->ppqPos / 4.0);
        });
    }

private:
    // Read from the system when the object is constructed, before the constructor body maps the
    // pages.
    const std::size_t pageSize = std::size_t (sysconf (_SC_PAGESIZE));
    char* base = nullptr;
    VstTimeInfo* time = nullptr;
};

TEST_F (Vst2HostTest, TimeInfoWithSmpteIsReadWithinItsPublishedSize)
{
    GuardedTransport transport;
    ASSERT_TRUE (transport.valid()) << "no guarded page";

    auto* effect = open();
    ASSERT_NE (effect, nullptr);
    SineThroughEffect sine;
    sine.start (effect);
    // Zeroed after start, so only the requests made during the blocks are counted.
    timeRequests = 0;
    transport.play (sine, effect);
    dispatch (effect, effMainsChanged, 0, 0);

    // 38 blocks must give 38 requests, one per block.
    EXPECT_EQ (timeRequests, int (SineThroughEffect::length / SineThroughEffect::blockSize))
        << "the time was asked for once a block";
    EXPECT_TRUE (sine.compressed());
}

TEST_F (Vst2HostTest, EveryCallToTheHostIsAPublishedHostOpcode)
{
    // A whole session: parameters, activation, blocks with a transport, the
    // bypass, a state restored, a new arrangement, the deferred work of the
    // message thread, and the effect closed.
    GuardedTransport transport;
    ASSERT_TRUE (transport.valid()) << "no guarded page";

    auto* effect = open();
    ASSERT_NE (effect, nullptr);
    SineThroughEffect sine;
    sine.start (effect);
    dispatch (effect, effEditIdle);
    transport.play (sine, effect);
    // The whole sine again while bypassed, then the bypass is switched off.
    dispatch (effect, effSetBypass, 0, 1);
    sine.run (effect);
    dispatch (effect, effSetBypass, 0, 0);

    auto saved = chunk (effect);
    // The state is restored from its own saved bytes while the effect is active.
    dispatch (effect, effSetChunk, 0, VstIntPtr (saved.size()), saved.data());
    dispatch (effect, effMainsChanged, 0, 0);
    // The arrangement is changed only while the effect is deactivated, between effMainsChanged 0
    // and 1.
    setArrangement (effect, mono);
    dispatch (effect, effMainsChanged, 0, 1);
    dispatch (effect, effEditIdle);
    dispatch (effect, effMainsChanged, 0, 0);
    dispatch (effect, effClose);
    // Closed here rather than in TearDown, so the calls made while closing are already in
    // hostOpcodes before the check. Clearing effects prevents a second close.
    effects.clear();

    for (auto opcode : hostOpcodes)
        EXPECT_TRUE (isPublishedHostOpcode (opcode)) << "the effect called the host with opcode " << opcode;
    // Each of these three must have been called. hostOpcodes is a set, so the count is 1 however
    // often each was called.
    for (auto expected : { audioMasterVersion, audioMasterGetTime, audioMasterIOChanged })
        EXPECT_EQ (hostOpcodes.count (expected), 1u) << "never called: opcode " << expected;
}
} // namespace
