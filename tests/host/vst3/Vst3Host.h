#pragma once
// A minimal VST3 host: loads a module through the entry points of its
// platform (Linux or Windows) and offers the few host-side objects a plug-in
// needs (stream, parameter changes, host context). Built on the SDK's
// interfaces only.
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vst3host
{
using namespace Steinberg;

/** UTF-16 text of the SDK as UTF-8 (the plug-in's texts are ASCII or Latin). */
std::string toUtf8 (const char16* text);

/** A path of the build machine as this process opens it: unchanged on Linux;
    on Windows (under Wine) an absolute path moves to drive Z: with
    backslashes, so it does not depend on the current drive. */
std::string nativePath (const std::string& path);

/** Dispatches what waits in this thread's message queue, as a host's
    message thread does: on Windows the module's deferred work and its
    editor's painting and timers run there. Nothing to do on Linux, where
    the module's own message thread or the host's run loop serves it. */
void dispatchPendingMessages();

#if defined (_WIN32)
/** UTF-8 as the UTF-16 text of the Windows API, and back. */
std::wstring toWide (const std::string& text);
std::string fromWide (const wchar_t* text);
#endif

/** The module as a host of its platform sees it: on Linux dlopen,
    ModuleEntry, GetPluginFactory; on Windows LoadLibraryW, InitDll,
    GetPluginFactory. Leaving releases the factory, calls ModuleExit or
    ExitDll and unloads. */
class Module
{
public:
    /** Loads the module; error() tells why when factory() is null. */
    explicit Module (const std::string& path);
    ~Module();

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    IPluginFactory* factory() const { return pluginFactory; }
    const std::string& error() const { return loadError; }

    /** An exported function, or null. */
    void* symbol (const char* name) const;

private:
    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* pluginFactory = nullptr;
    std::string loadError;
};

/** Objects below live on the host's stack; reference counts are not owned. */
#define BRENNIK_HOST_UNOWNED_REFCOUNT                         \
    uint32 PLUGIN_API addRef() override { return 1; }         \
    uint32 PLUGIN_API release() override { return 1; }

/** A growable byte stream for getState and setState. */
class MemoryStream : public IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> bytes) : data (std::move (bytes)) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    BRENNIK_HOST_UNOWNED_REFCOUNT
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;

    std::vector<std::uint8_t> data;

private:
    std::size_t position = 0;
};

/** One parameter's automation points within a block. */
class ParamValueQueue : public Vst::IParamValueQueue
{
public:
    ParamValueQueue (Vst::ParamID idToUse, double value, int32 sampleOffset = 0)
        : id (idToUse), points { { sampleOffset, value } } {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    BRENNIK_HOST_UNOWNED_REFCOUNT
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return int32 (points.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override;

private:
    Vst::ParamID id;
    std::vector<std::pair<int32, double>> points;
};

/** Parameter changes for one process call: each set() a queue of a single
    point at offset 0; add() appends points to a parameter's queue. */
class ParameterChanges : public Vst::IParameterChanges
{
public:
    void set (Vst::ParamID id, double value) { queues.emplace_back (id, value); }
    void add (Vst::ParamID id, int32 sampleOffset, double value);
    void clear() { queues.clear(); }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    BRENNIK_HOST_UNOWNED_REFCOUNT
    int32 PLUGIN_API getParameterCount() override { return int32 (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

private:
    std::vector<ParamValueQueue> queues;
};

/** Takes what the plug-in writes into a process call's output parameter
    changes into fixed storage, so that it allocates nothing on the audio
    thread: for each parameter, how many points and the last value. */
class OutputParameterChanges : public Vst::IParameterChanges
{
public:
    class Queue : public Vst::IParamValueQueue
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
        BRENNIK_HOST_UNOWNED_REFCOUNT
        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return numPoints; }
        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
        tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override;

        Vst::ParamID id = Vst::kNoParamId;
        int32 numPoints = 0;
        double lastValue = 0.0;
    };

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    BRENNIK_HOST_UNOWNED_REFCOUNT
    int32 PLUGIN_API getParameterCount() override { return numQueues; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

    /** All points of all parameters. */
    int32 numPoints() const;

    std::array<Queue, 64> queues;
    int32 numQueues = 0;
};

/** The host context handed to initialize(); it creates no objects. */
class HostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    BRENNIK_HOST_UNOWNED_REFCOUNT
    tresult PLUGIN_API getName (Vst::String128 name) override;
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override;
};

/** Records what the controller tells the host, from whichever thread it
    calls: the edits a host would record as the user's, and the restart flags. */
class ComponentHandler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    BRENNIK_HOST_UNOWNED_REFCOUNT
    tresult PLUGIN_API beginEdit (Vst::ParamID) override;
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API endEdit (Vst::ParamID) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;

    /** beginEdit, performEdit and endEdit calls together. */
    int edits() const { return begun + performed + ended; }

    std::atomic<int> begun { 0 }, performed { 0 }, ended { 0 };
    std::atomic<Vst::ParamID> lastPerformedId { Vst::kNoParamId };
    std::atomic<double> lastPerformedValue { 0.0 };
    std::atomic<int32> restartFlags { 0 };
};

/** Releases an interface pointer when it goes out of scope. */
template <typename Interface>
struct Ptr
{
    Ptr() = default;
    Ptr (const Ptr&) = delete;
    Ptr& operator= (const Ptr&) = delete;
    ~Ptr() { reset(); }

    void reset()
    {
        if (object != nullptr)
            object->release();
        object = nullptr;
    }

    Interface* operator->() const { return object; }
    Interface* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    void** out() { reset(); return reinterpret_cast<void**> (&object); }

    /** Asks another interface of the same object for this one. */
    template <typename Other>
    bool queryFrom (Other* other)
    {
        return other != nullptr && other->queryInterface (Interface::iid, out()) == kResultOk && object != nullptr;
    }

    Interface* object = nullptr;
};
} // namespace vst3host
