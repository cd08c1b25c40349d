/*
 * Loads a VST3 module through its platform's entry points and supplies the host-side objects a
 * test hands to the plug-in. Module opens the library, calls the entry function and only then
 * fetches the factory, and its destructor undoes these steps in reverse. MemoryStream, the two
 * parameter change containers, HostApplication and ComponentHandler answer queryInterface through
 * queryOneOf and keep a fixed reference count, so whoever creates one must keep it alive while the
 * plug-in may use it. The string helpers convert between the SDK's UTF-16, Windows wide text and
 * UTF-8, and nativePath maps a Unix path onto drive Z: for Windows.
 */
#include "vst3/Vst3Host.h"

#include <algorithm>
#include <cstring>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace vst3host
{
namespace
{
    // Tries each listed interface in order with a fold over ||, which stops at the first match;
    // the static_cast gives the pointer adjusted to that base class. If nothing matches, *obj is
    // cleared so the caller never reads a stale pointer.
    template <typename Self, typename... Interfaces>
    tresult queryOneOf (Self* self, const TUID iid, void** obj)
    {
        const bool found = ((FUnknownPrivate::iidEqual (iid, Interfaces::iid)
                             && (*obj = static_cast<Interfaces*> (self), true)) || ...);
        if (found)
            return kResultOk;

        *obj = nullptr;
        return kNoInterface;
    }

#if defined (_WIN32)
    // Windows modules export InitDll and ExitDll, which take no arguments.
    constexpr const char* entryName = "InitDll";
    constexpr const char* exitName = "ExitDll";

    void* openLibrary (const std::string& path, std::string& error)
    {
        // LoadLibraryW needs a Windows path in UTF-16, so an absolute Unix path is first moved to
        // drive Z: and then widened.
        auto* library = LoadLibraryW (toWide (nativePath (path)).c_str());
        if (library == nullptr)
            error = "LoadLibraryW failed with error " + std::to_string (GetLastError());
        return library;
    }

    void* findSymbol (void* library, const char* name)
    {
        return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
    }

    void closeLibrary (void* library) { FreeLibrary (static_cast<HMODULE> (library)); }

    // InitDll takes no arguments; the unused handle parameter gives both platforms the same enter
    // signature.
    bool enter (void* entry, void*) { return reinterpret_cast<bool (*)()> (entry)(); }
#else
    // On Linux the entry function receives the library handle, and the exit function takes
    // nothing.
    constexpr const char* entryName = "ModuleEntry";
    constexpr const char* exitName = "ModuleExit";

    void* openLibrary (const std::string& path, std::string& error)
    {
        // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather
        // than at a later call; RTLD_LOCAL keeps the module's symbols out of later lookups by
        // other libraries.
        auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            // dlerror can return null, hence the fallback text.
            const char* message = dlerror();
            error = message != nullptr ? message : "dlopen failed";
        }
        return library;
    }

    void* findSymbol (void* library, const char* name) { return dlsym (library, name); }

    void closeLibrary (void* library) { dlclose (library); }

    bool enter (void* entry, void* library) { return reinterpret_cast<bool (*) (void*)> (entry) (library); }
#endif
} // namespace

// Drains only the calling thread's queue: PeekMessageW with PM_REMOVE returns false once the queue
// is empty, so the loop never blocks waiting.
void dispatchPendingMessages()
{
#if defined (_WIN32)
    MSG message;
    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
#endif
}

std::string nativePath (const std::string& path)
{
#if defined (_WIN32)
    if (path.empty() || path[0] != '/')
        return path;
    auto result = "Z:" + path;
    std::replace (result.begin(), result.end(), '/', '\\');
    return result;
#else
    return path;
#endif
}

#if defined (_WIN32)
std::wstring toWide (const std::string& text)
{
    // This first call only measures; it returns 0 for empty text or failure, and max keeps the
    // size_t conversion away from a negative value.
    const auto size = MultiByteToWideChar (CP_UTF8, 0, text.data(), int (text.size()), nullptr, 0);
    std::wstring result (std::size_t (std::max (size, 0)), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, text.data(), int (text.size()), result.data(), size);
    return result;
}

std::string fromWide (const wchar_t* text)
{
    // A length of -1 makes the count include the terminator, so 1 means empty text and 0 means
    // failure; both give an empty string.
    const auto size = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result (std::size_t (size), '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back(); // the terminator
    return result;
}
#endif

// Encodes each UTF-16 unit separately into one to three UTF-8 bytes, and a null pointer gives an
// empty string. Example: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
std::string toUtf8 (const char16* text)
{
    std::string result;
    for (; text != nullptr && *text != 0; ++text)
    {
        const auto c = std::uint32_t (*text);
        if (c < 0x80)
        {
            result += char (c);
        }
        else if (c < 0x800)
        {
            result += char (0xC0 | (c >> 6));
            result += char (0x80 | (c & 0x3F));
        }
        else
        {
            result += char (0xE0 | (c >> 12));
            result += char (0x80 | ((c >> 6) & 0x3F));
            result += char (0x80 | (c & 0x3F));
        }
    }
    return result;
}

//==============================================================================
Module::Module (const std::string& path)
{
    // On failure loadError holds the reason and every later step is skipped, so factory() stays
    // null.
    handle = openLibrary (path, loadError);
    if (handle == nullptr)
        return;

    using FactoryFunction = IPluginFactory* (*)();
    auto* entry = symbol (entryName);
    auto getFactory = reinterpret_cast<FactoryFunction> (symbol ("GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
    {
        loadError = "entry points missing";
        return;
    }

    // entered records that the entry call succeeded, so the destructor calls the exit function
    // only after a matching successful entry.
    entered = enter (entry, handle);
    if (! entered)
    {
        loadError = std::string (entryName) + " returned false";
        return;
    }

    // The factory is requested only after entry succeeded.
    pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        loadError = "GetPluginFactory returned null";
}

Module::~Module()
{
    // Teardown runs in reverse of loading: the factory is released while the module is still
    // entered and mapped, the exit function runs next, and the library is unloaded last, since the
    // factory's code lives in the library.
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (entered)
        if (auto moduleExit = reinterpret_cast<bool (*)()> (symbol (exitName)))
            moduleExit();

    if (handle != nullptr)
        closeLibrary (handle);
}

void* Module::symbol (const char* name) const
{
    // Without a loaded library every lookup yields null, so the destructor can call this after a
    // failed load.
    return handle != nullptr ? findSymbol (handle, name) : nullptr;
}

//==============================================================================
tresult PLUGIN_API MemoryStream::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<MemoryStream, IBStream, FUnknown> (this, queried, obj);
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // After a seek, position can lie past the end, so min clamps available to zero; a negative
    // request reads nothing. Example: 10 bytes at position 8 with a request of 4 gives count 2 and
    // position 10. Reaching the end still returns kResultOk, with *numBytesRead showing the short
    // count.
    const auto available = data.size() - std::min (position, data.size());
    const auto count = std::min<std::size_t> (available, std::size_t (std::max (numBytes, 0)));
    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = int32 (count);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;

    // Writing past the end grows data, and when a seek left position beyond the end, resize
    // zero-fills the gap. Example: size 10, position 12, 3 bytes give size 15 with bytes 10 and 11
    // zero.
    const auto end = position + std::size_t (numBytes);
    if (end > data.size())
        data.resize (end);
    if (numBytes > 0)
        std::memcpy (data.data() + position, buffer, std::size_t (numBytes));
    position = end;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Modes other than kIBSeekCur and kIBSeekEnd count from the start.
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = int64 (position);
    else if (mode == kIBSeekEnd)
        base = int64 (data.size());

    // A target before byte 0 is rejected without moving; a target past the end is accepted, and
    // read and write handle it.
    if (base + pos < 0)
        return kInvalidArgument;

    position = std::size_t (base + pos);
    if (result != nullptr)
        *result = int64 (position);
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = int64 (position);
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<ParamValueQueue, Vst::IParamValueQueue, FUnknown> (this, queried, obj);
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Indexes run from 0 to getPointCount() - 1; any other index leaves the outputs untouched.
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    sampleOffset = points[std::size_t (index)].first;
    value = points[std::size_t (index)].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are appended in call order and not sorted by sampleOffset; index reports the new
    // point's slot.
    index = getPointCount();
    points.emplace_back (sampleOffset, value);
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<ParameterChanges, Vst::IParameterChanges, FUnknown> (this, queried, obj);
}

void ParameterChanges::add (Vst::ParamID id, int32 sampleOffset, double value)
{
    // Extends the first queue with this id, or starts a new one whose first point is at
    // sampleOffset. Because set() always appends, two set() calls for one id give two queues, and
    // add() extends only the first.
    for (auto& queue : queues)
    {
        if (queue.getParameterId() == id)
        {
            int32 index = 0;
            queue.addPoint (sampleOffset, value, index);
            return;
        }
    }
    queues.emplace_back (id, value, sampleOffset);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < getParameterCount() ? &queues[std::size_t (index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID&, int32&)
{
    return nullptr; // the host only sends changes
}

//==============================================================================
tresult PLUGIN_API OutputParameterChanges::Queue::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<Queue, Vst::IParamValueQueue, FUnknown> (this, queried, obj);
}

tresult PLUGIN_API OutputParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Only the count and the last value are stored, so every valid index reports offset 0 and the
    // most recent value.
    if (index < 0 || index >= numPoints)
        return kInvalidArgument;
    sampleOffset = 0;
    value = lastValue;
    return kResultOk;
}

tresult PLUGIN_API OutputParameterChanges::Queue::addPoint (int32, Vst::ParamValue value, int32& index)
{
    // sampleOffset is dropped: numPoints counts calls and lastValue keeps the latest, so a plug-in
    // writing many points causes no allocation.
    index = numPoints++;
    lastValue = value;
    return kResultOk;
}

tresult PLUGIN_API OutputParameterChanges::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<OutputParameterChanges, Vst::IParameterChanges, FUnknown> (this, queried, obj);
}

Vst::IParamValueQueue* PLUGIN_API OutputParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < numQueues ? &queues[std::size_t (index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API OutputParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A parameter already present gets its existing queue, with index set to its slot.
    for (index = 0; index < numQueues; ++index)
        if (queues[std::size_t (index)].id == id)
            return &queues[std::size_t (index)];

    // All 64 slots in use: the plug-in gets null. numQueues only grows here, so reusing this
    // object for another block needs numQueues set back to zero from outside.
    if (numQueues == int32 (queues.size()))
        return nullptr;

    auto& queue = queues[std::size_t (numQueues++)];
    queue.id = id;
    // Slots are reused, so the count starts over; the old lastValue stays, but getPoint rejects
    // every index while numPoints is 0.
    queue.numPoints = 0;
    return &queue;
}

int32 OutputParameterChanges::numPoints() const
{
    int32 total = 0;
    for (int32 i = 0; i < numQueues; ++i)
        total += queues[std::size_t (i)].numPoints;
    return total;
}

//==============================================================================
tresult PLUGIN_API HostApplication::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<HostApplication, Vst::IHostApplication, FUnknown> (this, queried, obj);
}

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    // Each ASCII character is widened into one UTF-16 unit; the text is far shorter than the 128
    // units of String128, so the terminator fits.
    const char text[] = "Brennik host test";
    std::size_t i = 0;
    for (; text[i] != 0; ++i)
        name[i] = char16 (text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID queried, void** obj)
{
    return queryOneOf<ComponentHandler, Vst::IComponentHandler, FUnknown> (this, queried, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID)
{
    // Each counter is atomic, so calls from different threads are all counted.
    ++begun;
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    lastPerformedId = id;
    lastPerformedValue = value;
    ++performed;
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID)
{
    ++ended;
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // Flags from all calls accumulate by bitwise OR, so no flag requested earlier is lost.
    restartFlags |= flags;
    return kResultOk;
}
} // namespace vst3host
