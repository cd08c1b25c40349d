// Loads the built VST3 module as a host does and checks what a host sees:
// entry points, factory, class list, parameters, audio processing, the saved
// state and, on Windows, the version resource.
#include "PluginIdentity.h"
#include "StateBytes.h"
#include "vst3/Vst3Instance.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <gtest/gtest.h>

#if defined (_WIN32)
 #include <windows.h>
 #include <winver.h>
#else
 #include <limits.h>
 #include <pwd.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace vst3host;

namespace
{
// The wrapper's bypass parameter is not in the identity table, so its ID is built here from its
// four-character code.
constexpr Vst::ParamID bypassId = identity::fourCC ("byps");

// One row for each class the factory lists, in listing order; the class index in the test loop
// selects the row.
struct ExpectedClass
{
    const char* category;
    const char* subCategories;
    // Passed to classIdFor to build the expected FUID.
    uint32 classWord;
    std::array<std::uint8_t, 16> idBytes; // as the host receives them
};

// JUCE 7's wrapper registers the audio module and the controller only. A
// Windows host reads class IDs as COM GUIDs: the first word and both halves
// of the class word little-endian; elsewhere all four words are big-endian.
const ExpectedClass expectedClasses[] = {
#if defined (_WIN32)
    { kVstAudioEffectClass, "Fx|Dynamics", audioModuleClassWord,
      { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'B', 'r', 'n', 'k', 'Q', '7', 'm', 'v' } },
    { kVstComponentControllerClass, "Fx|Dynamics", controllerClassWord,
      { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 'B', 'r', 'n', 'k', 'Q', '7', 'm', 'v' } },
#else
    { kVstAudioEffectClass, "Fx|Dynamics", audioModuleClassWord,
      { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 'B', 'r', 'n', 'k', 'Q', '7', 'm', 'v' } },
    { kVstComponentControllerClass, "Fx|Dynamics", controllerClassWord,
      { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 'B', 'r', 'n', 'k', 'Q', '7', 'm', 'v' } },
#endif
};

// Converts b into the 16 bytes of a TUID in this platform's byte order and compares all of them,
// so the IDs match only if the host would receive identical bytes.
bool sameId (const TUID a, const FUID& b)
{
    TUID bytes;
    b.toTUID (bytes);
    return std::memcmp (a, bytes, sizeof (TUID)) == 0;
}

/** A class ID's raw bytes, in the order the host received them. */
std::array<std::uint8_t, 16> bytesOf (const TUID id)
{
    // Copying the 16 bytes into an array lets gtest compare two IDs with == and print both when
    // they differ.
    std::array<std::uint8_t, 16> bytes {};
    std::memcpy (bytes.data(), id, bytes.size());
    return bytes;
}

#if defined (_WIN32)
/** This executable's path with "/" between the pieces. */
std::string executablePath()
{
    wchar_t path[MAX_PATH] = {};
    // A null module asks for this executable's own path; 0 means failure and yields an empty
    // string, which hostPathTail treats as unknown.
    if (GetModuleFileNameW (nullptr, path, MAX_PATH) == 0)
        return {};
    auto text = fromWide (path);
    // Backslashes become slashes so hostPathTail splits paths of both platforms on '/'.
    std::replace (text.begin(), text.end(), '\\', '/');
    return text;
}

/** The name of the user running this process, as Windows tells it. */
std::string currentUserName()
{
    wchar_t name[256] = {};
    // size is the buffer length in characters going in; on failure an empty string is returned.
    DWORD size = 256;
    return GetUserNameW (name, &size) ? fromWide (name) : std::string();
}
#else
std::string executablePath()
{
    char path[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed buffer and the sizeof - 1 limit leave the last
    // byte zero, so path is always terminated.
    if (readlink ("/proc/self/exe", path, sizeof (path) - 1) <= 0)
        return {};
    return path;
}

std::string currentUserName()
{
    // The effective user's entry; with no entry the name is empty.
    const auto* user = getpwuid (geteuid());
    return user != nullptr ? user->pw_name : "";
}
#endif

/** The last n - n/2 pieces of this executable's path: what "daw" should hold. */
std::string hostPathTail()
{
    // Splitting at every '/', a leading slash gives an empty first piece: /opt/b/tests/host yields
    // five pieces, the tail starts at piece 2, and the result is b/tests/host. C:/a/b/t.exe yields
    // four pieces and keeps b/t.exe.
    const auto path = executablePath();
    if (path.empty())
        return {};
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* c = path.c_str();; ++c)
    {
        // The terminator also closes the last piece, so it is pushed before the loop breaks.
        if (*c == '/' || *c == 0)
        {
            pieces.push_back (piece);
            piece.clear();
            if (*c == 0)
                break;
        }
        else
        {
            piece += *c;
        }
    }
    std::string tail;
    for (auto i = pieces.size() / 2; i < pieces.size(); ++i)
        tail += (tail.empty() ? "" : "/") + pieces[i];
    return tail;
}

std::string textOf (const char* field, std::size_t size)
{
    // The SDK's fixed char fields carry no terminator when full, so strnlen stops at the field
    // size.
    return std::string (field, strnlen (field, size));
}

//==============================================================================
class Vst3HostTest : public ::testing::Test
{
protected:
    // One Module serves the whole suite: the library is loaded and entered once, and the factory
    // is released, the module exited and unloaded after the last test.
    static void SetUpTestSuite() { module = std::make_unique<Module> (BRENNIK_VST3_MODULE); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        // Every test stops here when loading failed and prints the reason Module recorded.
        ASSERT_NE (module->factory(), nullptr) << module->error();
    }

    // Valid only once SetUp's assertion has passed.
    static IPluginFactory& factory() { return *module->factory(); }

    static std::unique_ptr<Module> module;
};

std::unique_ptr<Module> Vst3HostTest::module;

//==============================================================================
/** The exports a host of this platform looks for. */
#if defined (_WIN32)
const char* const entryPoints[] = { "GetPluginFactory", "InitDll", "ExitDll" };
#else
const char* const entryPoints[] = { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
#endif

// Only the presence of each export is checked here; calling them is left to Module and the tests
// below.
TEST_F (Vst3HostTest, ExportsThePlatformEntryPoints)
{
    for (auto* name : entryPoints)
        EXPECT_NE (module->symbol (name), nullptr) << name;
}

#if defined (_WIN32)
// Module's constructor has already entered the module, so this checks a second entry and its exit
// while the library stays loaded; Module's own exit still runs at suite teardown.
TEST_F (Vst3HostTest, InitDllAndExitDllSucceed)
{
    // A host may enter and leave again while the module stays loaded.
    using EntryFunction = bool (*)();
    auto initDll = reinterpret_cast<EntryFunction> (module->symbol ("InitDll"));
    auto exitDll = reinterpret_cast<EntryFunction> (module->symbol ("ExitDll"));
    ASSERT_TRUE (initDll != nullptr && exitDll != nullptr);

    EXPECT_TRUE (initDll());
    EXPECT_TRUE (exitDll());
}
#endif

TEST_F (Vst3HostTest, FactoryInformationNamesTheMaker)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory().getFactoryInfo (&info), kResultOk);

    EXPECT_EQ (textOf (info.vendor, sizeof (info.vendor)), identity::vendor);
    EXPECT_EQ (textOf (info.url, sizeof (info.url)), identity::website);
    EXPECT_EQ (textOf (info.email, sizeof (info.email)), "");
    // The second check fixes the flag's numeric value as well as its SDK name.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (info.flags, 16);
}

#if defined (_WIN32)
/** The module file's version resource as Windows reads it. */
class VersionResource
{
public:
    VersionResource()
    {
        // The resource is read from the built file, so its path goes through nativePath and
        // toWide.
        const auto path = toWide (nativePath (BRENNIK_VST3_MODULE));
        DWORD ignored = 0;
        // A size of 0 leaves block empty and a failed read clears it, so loaded() reports either
        // failure.
        block.resize (GetFileVersionInfoSizeW (path.c_str(), &ignored));
        if (! block.empty() && ! GetFileVersionInfoW (path.c_str(), 0, DWORD (block.size()), block.data()))
            block.clear();
    }

    bool loaded() const { return ! block.empty(); }

    /** The value at a resource path, or null; size is its length (characters for a text, bytes otherwise). */
    const void* value (const std::wstring& path, UINT& size)
    {
        void* found = nullptr;
        size = 0;
        // found points into block, so it is valid only while this object lives; size stays 0 when
        // the path is missing.
        return VerQueryValueW (block.data(), path.c_str(), &found, &size) ? found : nullptr;
    }

    /** A text of the US English, Western European string table, or "<missing>". */
    std::string text (const std::wstring& name)
    {
        UINT size = 0;
        // The sub-block name is the language and the code page in hex, the same pair the test
        // reads from the Translation value.
        const auto* found = static_cast<const wchar_t*> (value (L"\\StringFileInfo\\040904E4\\" + name, size));
        return found != nullptr ? fromWide (found) : "<missing>";
    }

private:
    std::vector<std::uint8_t> block;
};

TEST_F (Vst3HostTest, VersionResourceNamesTheMakerAndTheFileVersion)
{
    VersionResource resource;
    ASSERT_TRUE (resource.loaded());

    const struct { const wchar_t* name; const char* text; } texts[] = {
        { L"CompanyName", "Brennik" },
        { L"FileDescription", "Brennik Morvek Compressor" },
        { L"ProductName", "Brennik Morvek Compressor" },
        { L"FileVersion", "325.325" },
        { L"ProductVersion", "325.325" },
    };
    for (const auto& t : texts)
        EXPECT_EQ (resource.text (t.name), t.text) << fromWide (t.name);

    UINT size = 0;
    // The root path gives the VS_FIXEDFILEINFO; checking its size guards the field reads that
    // follow.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*> (resource.value (L"\\", size));
    ASSERT_TRUE (fixed != nullptr && size == sizeof (VS_FIXEDFILEINFO));
    // File version 325.325 lies entirely in the low DWORD, 325 in each half: (325 << 16) | 325 =
    // 21299525. The high DWORD and the product version are expected to be zero.
    const struct { const char* field; DWORD value, expected; } fields[] = {
        { "signature", fixed->dwSignature, 0xFEEF04BD },
        { "file version, high", fixed->dwFileVersionMS, 0 },
        { "file version, low", fixed->dwFileVersionLS, (325u << 16) | 325u },
        { "product version, high", fixed->dwProductVersionMS, 0 },
        { "product version, low", fixed->dwProductVersionLS, 0 },
        { "flags", fixed->dwFileFlags, 0 },
        { "operating system", fixed->dwFileOS, 0 },
        { "file type", fixed->dwFileType, 0 },
    };
    for (const auto& f : fields)
        EXPECT_EQ (f.value, f.expected) << f.field;

    // Translation holds pairs of WORDs; 4 bytes means exactly one language and code page pair.
    const auto* translation = static_cast<const WORD*> (resource.value (L"\\VarFileInfo\\Translation", size));
    ASSERT_TRUE (translation != nullptr && size == 2 * sizeof (WORD));
    EXPECT_EQ (translation[0], 0x0409) << "US English";
    EXPECT_EQ (translation[1], 1252) << "Western European code page";
}
#endif

TEST_F (Vst3HostTest, ClassListGivesModuleAndControllerUnderThePluginCodes)
{
    // Both newer factory interfaces must be reachable from the same object; each Ptr releases its
    // interface at the end of the test.
    Ptr<IPluginFactory2> factory2;
    ASSERT_TRUE (factory2.queryFrom (&factory()));
    Ptr<IPluginFactory3> factory3;
    ASSERT_TRUE (factory3.queryFrom (&factory()));

    // The count must equal the table size, which also keeps expectedClasses[i] inside the array in
    // the loop below.
    ASSERT_EQ (factory().countClasses(), int32 (std::size (expectedClasses)));

    for (int32 i = 0; i < factory().countClasses(); ++i)
    {
        SCOPED_TRACE ("class " + std::to_string (i));
        const auto& expected = expectedClasses[i];

        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_EQ (textOf (info.category, sizeof (info.category)), expected.category);
        EXPECT_EQ (textOf (info.name, sizeof (info.name)), identity::pluginName);
        EXPECT_EQ (textOf (info.subCategories, sizeof (info.subCategories)), expected.subCategories);
        EXPECT_EQ (textOf (info.vendor, sizeof (info.vendor)), identity::vendor);
        EXPECT_EQ (textOf (info.version, sizeof (info.version)), identity::versionText);
        EXPECT_EQ (textOf (info.sdkVersion, sizeof (info.sdkVersion)), kVstVersionString);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        // The logical ID and the raw bytes are both checked, so a byte-order difference between
        // them shows up.
        EXPECT_TRUE (sameId (info.cid, classIdFor (expected.classWord)));
        EXPECT_EQ (bytesOf (info.cid), expected.idBytes);

        PClassInfoW wide {};
        // The Unicode class info must agree with the 8-bit one on texts and on ID bytes.
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_EQ (toUtf8 (wide.name), identity::pluginName);
        EXPECT_EQ (toUtf8 (wide.vendor), identity::vendor);
        EXPECT_EQ (toUtf8 (wide.version), identity::versionText);
        EXPECT_TRUE (sameId (wide.cid, classIdFor (expected.classWord)));
        EXPECT_EQ (bytesOf (wide.cid), expected.idBytes);
    }
}

TEST_F (Vst3HostTest, UnknownClassIdCreatesNothing)
{
    TUID unknown;
    classIdFor (0xC0DEF00D).toTUID (unknown);
    // A nonzero sentinel shows whether createInstance writes null on failure instead of leaving
    // the pointer as it was.
    void* object = reinterpret_cast<void*> (1);

    EXPECT_NE (factory().createInstance (unknown, Vst::IComponent::iid, &object), kResultOk);
    EXPECT_EQ (object, nullptr);
}

//==============================================================================
/** A stereo test signal: a 1 kHz sine at the given peak, the right channel inverted. */
struct StereoSignal
{
    // right is sized from left, which works because left is declared first and is therefore built
    // first. At 48 kHz a 1 kHz sine repeats every 48 samples; a peak of 0 gives silence for an
    // output buffer.
    StereoSignal (int numSamples, double sampleRate, float peak) : left (std::size_t (numSamples)), right (left.size())
    {
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] = peak * float (std::sin (2.0 * M_PI * 1000.0 * double (i) / sampleRate));
            right[i] = -left[i];
        }
    }

    std::vector<float> left, right;
};

double rms (const std::vector<float>& x, std::size_t from)
{
    // from skips the start of the signal; the tests pass 4800, the first 0.1 s at 48 kHz. from
    // must be below x.size(), or the division is by zero.
    double sum = 0.0;
    for (std::size_t i = from; i < x.size(); ++i)
        sum += double (x[i]) * double (x[i]);
    return std::sqrt (sum / double (x.size() - from));
}

/** Sends a signal through the instance in blocks; changes go with the first block. */
void render (Instance& instance, const StereoSignal& in, StereoSignal& out, int32 blockSize, ParameterChanges* changes)
{
    for (std::size_t start = 0; start < in.left.size(); start += std::size_t (blockSize))
    {
        // The last block takes what remains: 24000 samples in blocks of 512 make 46 full blocks
        // and a final one of 448.
        const auto n = int32 (std::min<std::size_t> (std::size_t (blockSize), in.left.size() - start));
        const float* inputs[] = { in.left.data() + start, in.right.data() + start };
        float* outputs[] = { out.left.data() + start, out.right.data() + start };
        // Parameter changes go only with the first block, so a value sent once has to persist
        // through the later blocks.
        ASSERT_EQ (instance.process (inputs, outputs, n, start == 0 ? changes : nullptr), kResultTrue);
    }
}

//==============================================================================
class Vst3InstanceTest : public Vst3HostTest
{
protected:
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE keeps a test with a null factory from reaching Instance's
        // constructor.
        ASSERT_NO_FATAL_FAILURE (Vst3HostTest::SetUp());
        // A fresh instance for each test, so no parameter or processing state carries over between
        // tests.
        instance = std::make_unique<Instance> (factory());
        ASSERT_TRUE (instance->complete());
    }

    // The instance is destroyed at each test's end, well before the suite unloads the module.
    void TearDown() override { instance.reset(); }

    std::unique_ptr<Instance> instance;
};

TEST_F (Vst3InstanceTest, ControllerClassIsTheListedController)
{
    TUID controllerId;
    ASSERT_EQ (instance->component->getControllerClassId (controllerId), kResultTrue);
    EXPECT_TRUE (sameId (controllerId, classIdFor (controllerClassWord)));
    // Row 1 of expectedClasses is the controller.
    EXPECT_EQ (bytesOf (controllerId), expectedClasses[1].idBytes);
}

TEST_F (Vst3InstanceTest, OneStereoBusEachWayAndNoEventBuses)
{
    const struct { Vst::BusDirection direction; const char* name; } buses[] = {
        { Vst::kInput, "Input" },
        { Vst::kOutput, "Output" },
    };

    for (const auto& bus : buses)
    {
        // Exactly one audio bus each way, with no event buses, in both directions.
        ASSERT_EQ (instance->component->getBusCount (Vst::kAudio, bus.direction), 1);
        EXPECT_EQ (instance->component->getBusCount (Vst::kEvent, bus.direction), 0);

        Vst::BusInfo info {};
        ASSERT_EQ (instance->component->getBusInfo (Vst::kAudio, bus.direction, 0, info), kResultTrue);
        EXPECT_EQ (toUtf8 (info.name), bus.name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_TRUE (info.flags & Vst::BusInfo::kDefaultActive);
    }
}

TEST_F (Vst3InstanceTest, PublishesFourteenParametersThenTheWrapperBypass)
{
    auto& controller = *instance->controller.get();
    // The wrapper adds a single parameter, the bypass, after the plug-in's own.
    ASSERT_EQ (controller.getParameterCount(), identity::numParameters + 1);

    for (int i = 0; i < identity::numParameters; ++i)
    {
        const auto& expected = identity::parameters[i];
        SCOPED_TRACE (expected.id);

        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultTrue);
        EXPECT_EQ (info.id, expected.vst3Id);
        EXPECT_EQ (info.id, identity::vst3ParameterId (expected.id));
        EXPECT_EQ (toUtf8 (info.title), expected.name);
        EXPECT_EQ (toUtf8 (info.units), "");
        EXPECT_NEAR (info.defaultNormalizedValue, expected.defaultValue, 1e-7);
        // Both the declared default and the controller's current value must equal the table's
        // default.
        EXPECT_NEAR (controller.getParamNormalized (info.id), expected.defaultValue, 1e-7);
        EXPECT_TRUE (info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_FALSE (info.flags & Vst::ParameterInfo::kIsBypass);
    }

    Vst::ParameterInfo bypass {};
    // The bypass sits last, at index numParameters.
    ASSERT_EQ (controller.getParameterInfo (identity::numParameters, bypass), kResultTrue);
    EXPECT_EQ (bypass.id, 0x62797073u);
    EXPECT_EQ (toUtf8 (bypass.title), "Bypass");
    EXPECT_EQ (bypass.defaultNormalizedValue, 0.0);
    EXPECT_TRUE (bypass.flags & Vst::ParameterInfo::kIsBypass);
}

TEST_F (Vst3InstanceTest, ContinuousParametersLookContinuousAndSwitchesHaveOneStep)
{
    for (int i = 0; i < identity::numParameters; ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (instance->controller->getParameterInfo (i, info), kResultTrue);
        // Parameters from index 10 on are switches with one step; the earlier ones are continuous
        // with stepCount 0.
        const bool isSwitch = i >= 10;
        EXPECT_EQ (info.stepCount, isSwitch ? 1 : 0) << identity::parameters[i].id;
    }
}

TEST_F (Vst3InstanceTest, ValueTextsComeFromTheParameterFormatter)
{
    struct Case { const char* id; double value; const char* text; };
    const Case cases[] = {
        { "cmp_mode", 0.0, "Soft" },
        { "cmp_mode", 1.0 / 9.0, "Hard" },
        { "cmp_mode", 1.0, "" },              // steps past the named ones have no name
        { "thresh", 0.0, "-40 dB" },
        { "thresh", 0.8, "  0 dB" },
        { "thresh", 1.0, "+10 dB" },
        { "ratio", 0.5, "3.2:1" },
        { "ratio", 1.0, "40:1" },
        { "attack", 0.5, "22 ms" },
        { "release", 1.0, "2 sec" },
        { "sensbass", 0.5, "100 Hz" },
        { "senslow", 0.0, "+10.0 dB" },        // falling display range
        { "sensmid", 1.0, "-10.0 dB" },
        { "output", 0.0, "OFF" },
        { "output", 0.5, "+0.0 dB" },
        { "link", 1.0, "On" },
        { "extreme", 0.0, "Off" },
        { "byps", 1.0, "On" },
    };

    for (const auto& c : cases)
    {
        // byps is not in the identity table, so it uses bypassId.
        const auto id = std::strcmp (c.id, "byps") == 0 ? bypassId : identity::vst3ParameterId (c.id);
        Vst::String128 text {};
        ASSERT_EQ (instance->controller->getParamStringByValue (id, c.value, text), kResultTrue) << c.id;
        EXPECT_EQ (toUtf8 (text), c.text) << c.id << " at " << c.value;
    }
}

TEST_F (Vst3InstanceTest, DefaultParameterTextsMatchTheDefaults)
{
    for (const auto& p : identity::parameters)
    {
        Vst::String128 text {};
        ASSERT_EQ (instance->controller->getParamStringByValue (p.vst3Id, p.defaultValue, text), kResultTrue);
        EXPECT_EQ (toUtf8 (text), p.defaultText) << p.id;
    }
}

TEST_F (Vst3InstanceTest, ProcessesAt48kAndReportsTheOversamplerLatency)
{
    ASSERT_TRUE (instance->start (2, 48000.0, 512));
    EXPECT_EQ (instance->processor->getTailSamples(), 0u);
    // Latency is read right after start and again after processing, to show it is already final at
    // activation.
    const auto atActivation = instance->processor->getLatencySamples();

    // Half a second of signal at peak 0.5.
    const StereoSignal in (48000 / 2, 48000.0, 0.5f);
    StereoSignal out (int (in.left.size()), 48000.0, 0.0f);
    render (*instance, in, out, 512, nullptr);

    const auto latency = instance->processor->getLatencySamples();
    EXPECT_GT (latency, 0u);
    EXPECT_LT (latency, 256u);
    EXPECT_EQ (latency, atActivation) << "the latency is known at activation";

    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;

    // Sound comes out on both channels, still inverted against each other.
    EXPECT_GT (rms (out.left, 4800), 0.1 * rms (in.left, 4800));
    EXPECT_GT (rms (out.right, 4800), 0.1 * rms (in.right, 4800));
    // Both channels pass through the same path, so at sample 10000 they must still be exact
    // opposites.
    EXPECT_NEAR (out.left[10000], -out.right[10000], 1e-6);
}

TEST_F (Vst3InstanceTest, LowThresholdSentThroughProcessCompresses)
{
    ASSERT_TRUE (instance->start (2, 48000.0, 256));

    ParameterChanges changes;
    changes.set (identity::vst3ParameterId ("thresh"), 0.2); // -30 dB
    const StereoSignal in (48000 / 2, 48000.0, 0.5f);
    StereoSignal out (int (in.left.size()), 48000.0, 0.0f);
    render (*instance, in, out, 256, &changes);

    // Measured after the first 0.1 s, the output RMS must fall below half the input's on both
    // channels.
    EXPECT_LT (rms (out.left, 4800), 0.5 * rms (in.left, 4800));
    EXPECT_LT (rms (out.right, 4800), 0.5 * rms (in.right, 4800));
}

TEST_F (Vst3InstanceTest, BypassParameterPassesAudioUntouched)
{
    ASSERT_TRUE (instance->start (2, 48000.0, 256));

    ParameterChanges changes;
    // Bypass together with the lowest threshold: any processing would change the signal, and the
    // vectors must match exactly, sample for sample and without delay.
    changes.set (bypassId, 1.0);
    changes.set (identity::vst3ParameterId ("thresh"), 0.0);
    const StereoSignal in (4096, 48000.0, 0.9f);
    StereoSignal out (int (in.left.size()), 48000.0, 0.0f);
    render (*instance, in, out, 256, &changes);

    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.right);
}

//==============================================================================
/** The parts of a saved VST3 state: the processor's bytes and JUCE's block. */
struct SavedState
{
    explicit SavedState (const std::vector<std::uint8_t>& bytes)
    {
        // The text starts at byte 8 and ends with one zero byte; the trailer follows. Example: a
        // length of 500 makes processorBytes the first 509 bytes and the trailer everything after.
        // Input too short for the length leaves every member empty and terminated false.
        std::uint32_t length = 0;
        if (! statebytes::readTextLength (bytes, length) || bytes.size() < 9 + std::size_t (length))
            return;
        text.assign (reinterpret_cast<const char*> (bytes.data()) + 8, length);
        terminated = bytes[8 + length] == 0;
        processorBytes.assign (bytes.begin(), bytes.begin() + std::ptrdiff_t (9 + length));
        trailer.assign (bytes.begin() + std::ptrdiff_t (9 + length), bytes.end());
    }

    /** JUCE's private-data block: eight zero bytes, data, 64-bit size, marker. */
    bool trailerIsPrivateData() const
    {
        const std::string marker = "JUCEPrivateData";
        // Needs at least the 8 leading zeros, the 8-byte size and the 15-byte marker, 31 bytes in
        // all.
        if (trailer.size() < 8 + 8 + marker.size())
            return false;
        if (std::memcmp (trailer.data() + trailer.size() - marker.size(), marker.data(), marker.size()) != 0)
            return false;
        std::uint64_t size = 0;
        const auto sizeAt = trailer.size() - marker.size() - 8;
        // The size is little-endian. Example: 4 data bytes make a 35-byte trailer, the size starts
        // at offset 12 and must read 4.
        for (int i = 0; i < 8; ++i)
            size |= std::uint64_t (trailer[sizeAt + std::size_t (i)]) << (8 * i);
        for (std::size_t i = 0; i < 8; ++i)
            if (trailer[i] != 0)
                return false;
        // The stored size must equal the bytes between the leading zeros and the size field.
        return size == trailer.size() - 8 - 8 - marker.size();
    }

    std::string attribute (const std::string& name) const { return statebytes::attribute (text, name); }

    std::string text;
    bool terminated = false;
    std::vector<std::uint8_t> processorBytes, trailer;
};

TEST_F (Vst3InstanceTest, StateIsTheSettingsXmlFollowedByJucePrivateData)
{
    const SavedState state (instance->saveState());

    ASSERT_FALSE (state.text.empty());
    EXPECT_TRUE (state.terminated);
    // rfind from position 0 can match only at the very start, so this is a prefix check of every
    // parameter value up to the date.
    EXPECT_EQ (state.text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings cmp_mode=\"0.1111\" "
                                 "thresh=\"0.8000\" ratio=\"1.0000\" attack=\"0.5000\" release=\"0.5000\" "
                                 "sensbass=\"0.5000\" senslow=\"0.5000\" sensmid=\"0.5000\" senshigh=\"0.5000\" "
                                 "output=\"0.5000\" link=\"1.0000\" limiter=\"0.0000\" listen=\"0.0000\" "
                                 "extreme=\"0.0000\" date_modified=\"",
                                 0),
              0u)
        << state.text;
    EXPECT_EQ (state.text.find ('\n'), std::string::npos);
    EXPECT_EQ (state.text.substr (state.text.size() - 2), "/>");
    EXPECT_EQ (state.attribute ("plugin"), identity::pluginName);
    EXPECT_EQ (state.attribute ("pluginversion"), "325");
    // Only the length of the date is checked, since its value changes with each save.
    EXPECT_EQ (state.attribute ("date_modified").size(), 20u);
    // Both values come from this process, computed the same way the saved state should have
    // computed them.
    EXPECT_EQ (state.attribute ("daw"), hostPathTail());
    EXPECT_EQ (state.attribute ("username"), currentUserName());
    EXPECT_EQ (state.text.find ("byps"), std::string::npos) << "the wrapper's bypass is not a processor parameter";
    EXPECT_TRUE (state.trailerIsPrivateData());
}

#if defined (_WIN32)
/** Wine's ntdll exports wine_get_version; Windows' does not. */
bool underWine()
{
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    // GetModuleHandleW only finds an already loaded ntdll and loads nothing.
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}

/** Another user name for this process while it lives. Wine's GetUserNameW reads
    WINEUSERNAME from the process environment at each call (Wine copies it from
    the Unix USER at start-up). */
class ScopedWineUserName
{
public:
    explicit ScopedWineUserName (const std::string& name)
    {
        // The first call with no buffer gives the needed length including the terminator, or 0
        // when the variable is missing; the extra unit keeps the buffer non-empty for the second
        // call.
        std::vector<wchar_t> value (GetEnvironmentVariableW (variable, nullptr, 0) + 1u);
        hadOne = GetEnvironmentVariableW (variable, value.data(), DWORD (value.size())) > 0;
        saved = value.data();
        SetEnvironmentVariableW (variable, toWide (name).c_str());
    }

    // Puts the saved value back, or deletes the variable when there was none, since a null value
    // removes it.
    ~ScopedWineUserName() { SetEnvironmentVariableW (variable, hadOne ? saved.c_str() : nullptr); }

    ScopedWineUserName (const ScopedWineUserName&) = delete;
    ScopedWineUserName& operator= (const ScopedWineUserName&) = delete;

private:
    static constexpr const wchar_t* variable = L"WINEUSERNAME";
    bool hadOne = false;
    std::wstring saved;
};

/** A name of the given length whose every character tells its position's residue. */
std::string userNameOfLength (std::size_t length)
{
    // Example: length 28 gives the alphabet followed by "ab", so a truncated name shows where it
    // was cut.
    std::string name;
    for (std::size_t i = 0; i < length; ++i)
        name += char ('a' + i % 26);
    return name;
}

TEST_F (Vst3InstanceTest, LongUserNamesAreSavedWholeOrEmptyAndTheHostGoesOn)
{
    if (! underWine())
        GTEST_SKIP() << "only Wine lets a process choose its user name";

    {
        // The probe has its own scope so the real name returns before the cases; it proves this
        // Wine reads WINEUSERNAME, or the cases below would test nothing.
        const ScopedWineUserName probe ("brennik-probe");
        ASSERT_EQ (currentUserName(), "brennik-probe") << "this Wine does not take the name from WINEUSERNAME";
    }

    // The module passes 255 units to GetUserNameW: a name fits with its
    // terminating zero or the call fails and the saved name is empty.
    const struct { std::size_t length; bool savedWhole; const char* reason; } cases[] = {
        { 64, true, "three times Windows' longest logon name" },
        { 200, true, "far longer than any name Windows gives" },
        { 254, true, "the longest name that fits with its zero" },
        { 255, false, "one unit too long: the call fails and writes nothing" },
        { 300, false, "longer than the whole buffer" },
    };

    // Started once; each case then renders a block to show processing goes on after saving.
    ASSERT_TRUE (instance->start (2, 48000.0, 256));
    const StereoSignal in (256, 48000.0, 0.5f);
    for (const auto& c : cases)
    {
        const auto name = userNameOfLength (c.length);
        // Scoped to one iteration, so each case sets its own name and the previous one returns at
        // the end.
        const ScopedWineUserName user (name);
        const SavedState state (instance->saveState());
        ASSERT_TRUE (state.terminated) << c.length << ": " << c.reason;
        EXPECT_EQ (state.attribute ("username"), c.savedWhole ? name : std::string()) << c.length << ": " << c.reason;
        EXPECT_EQ (state.attribute ("plugin"), identity::pluginName) << c.length;

        // The host goes on: the instance still processes.
        StereoSignal out (256, 48000.0, 0.0f);
        render (*instance, in, out, 256, nullptr);
    }
    // With every scoped name restored, the saved name must be the process's real one again.
    EXPECT_EQ (SavedState (instance->saveState()).attribute ("username"), currentUserName());
}
#endif

TEST_F (Vst3InstanceTest, StateRoundTripCarriesParametersAndWrapperBypass)
{
    ASSERT_TRUE (instance->start (2, 48000.0, 256));
    // The default state is kept to show that the bypass change alters the trailer.
    const auto defaults = SavedState (instance->saveState());

    ParameterChanges changes;
    changes.set (identity::vst3ParameterId ("thresh"), 0.25);
    changes.set (identity::vst3ParameterId ("limiter"), 1.0);
    changes.set (bypassId, 1.0);
    const StereoSignal in (256, 48000.0, 0.5f);
    StereoSignal out (256, 48000.0, 0.0f);
    // One 256-sample block carries all three changes.
    render (*instance, in, out, 256, &changes);

    const auto saved = instance->saveState();
    const SavedState changed (saved);
    EXPECT_EQ (changed.attribute ("thresh"), "0.2500");
    EXPECT_EQ (changed.attribute ("limiter"), "1.0000");
    EXPECT_EQ (changed.attribute ("samplerate"), "48000");
    ASSERT_TRUE (changed.trailerIsPrivateData());
    EXPECT_NE (changed.trailer, defaults.trailer) << "bypass state is kept in the private data";

    // A second instance from the same factory, never processed, receives the saved bytes.
    Instance other (factory());
    ASSERT_TRUE (other.complete());
    ASSERT_EQ (other.restoreState (saved), kResultTrue);

    const SavedState restored (other.saveState());
    EXPECT_EQ (restored.attribute ("thresh"), "0.2500");
    EXPECT_EQ (restored.attribute ("limiter"), "1.0000");
    EXPECT_EQ (restored.trailer, changed.trailer);
    EXPECT_NEAR (other.controller->getParamNormalized (identity::vst3ParameterId ("thresh")), 0.25, 1e-6);
    EXPECT_EQ (other.controller->getParamNormalized (bypassId), 1.0);

    // Restored bypass: audio passes untouched although the threshold is low.
    ASSERT_TRUE (other.start (2, 48000.0, 256));
    StereoSignal passed (256, 48000.0, 0.0f);
    render (other, in, passed, 256, nullptr);
    EXPECT_EQ (passed.left, in.left);
}

TEST_F (Vst3InstanceTest, NotANumberFromTheHostIsNeverStoredOrSaved)
{
    ASSERT_TRUE (instance->start (2, 48000.0, 256));
    const auto thresh = identity::vst3ParameterId ("thresh");
    const auto limiter = identity::vst3ParameterId ("limiter");
    const double nan = std::nan ("");

    // Each case sends NaN for both parameters through a different path.
    struct Case { const char* path; std::function<void()> send; };
    const Case cases[] = {
        { "the controller", [&] {
              instance->controller->setParamNormalized (thresh, nan);
              instance->controller->setParamNormalized (limiter, nan);
          } },
        { "a parameter change in process", [&] {
              ParameterChanges changes;
              changes.set (thresh, nan);
              changes.set (limiter, nan);
              const StereoSignal in (256, 48000.0, 0.5f);
              StereoSignal out (256, 48000.0, 0.0f);
              render (*instance, in, out, 256, &changes);
          } },
    };

    for (const auto& c : cases)
    {
        // thresh 0.25, the limiter (index 11) on
        ASSERT_EQ (instance->setParameters ({ 0.1111, 0.25, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0, 1.0 }),
                   kResultTrue);
        c.send();

        const auto saved = instance->saveState();
        const SavedState state (saved);
        EXPECT_EQ (state.attribute ("thresh"), "0.2500") << c.path << ": the value before the NaN is kept";
        EXPECT_EQ (state.attribute ("limiter"), "1.0000") << c.path << ": a switch keeps its state too";
        // The saved text must contain no NaN in any spelling the formatter produces as "nan".
        EXPECT_EQ (state.text.find ("nan"), std::string::npos) << c.path << ": " << state.text;

        // JUCE's controller keeps its own copy of what the host sent; a host
        // that reads the component's state back sees the kept value.
        ASSERT_EQ (instance->restoreState (saved), kResultTrue);
        // After restoring the saved bytes, the values read back must be those set before the NaN.
        EXPECT_EQ (instance->parameter (thresh), 0.25f) << c.path;
        EXPECT_EQ (instance->parameter (limiter), 1.0f) << c.path;
    }
}
} // namespace
