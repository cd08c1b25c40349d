// Windows has no single allocator a program could replace: the module's
// imports of the allocation functions (the C runtime's, the heap's, COM's)
// are redirected to counting functions that forward to the originals. The
// module is linked statically against libstdc++ and libgcc, so operator new
// and MinGW's emulated thread-locals reach malloc through these imports too.
// The counter lives in Windows' thread slots: MinGW's thread_local would
// allocate on a thread's first use.
#include "realtime/AudioThreadAllocations.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// TLS slot indices, allocated once at static initialisation. A thread's value in countingSlot is
// non-null while an AllocationCount lives on it. countSlot holds that thread's running total,
// stored directly in the pointer value.
DWORD countingSlot = TLS_OUT_OF_INDEXES;
DWORD countSlot = TLS_OUT_OF_INDEXES;

// Runs during static initialisation, before any counter exists. TlsAlloc starts a new slot at zero
// on every thread, so counting is off and each total is 0 until a counter sets them.
const struct SlotSetup
{
    SlotSetup()
    {
        countingSlot = TlsAlloc();
        countSlot = TlsAlloc();
    }
} slotSetup;

// The total travels as a pointer-sized integer inside the slot, so reading and writing it needs no
// memory of its own.
long countSoFar() noexcept
{
    return long (reinterpret_cast<intptr_t> (TlsGetValue (countSlot)));
}

void note() noexcept
{
    // GetLastError survives: a hook must not change what the caller sees.
    const auto error = GetLastError();
    // Only a thread whose counting slot is set adds one; calls from every other thread pass
    // straight through to the original.
    if (TlsGetValue (countingSlot) != nullptr)
        TlsSetValue (countSlot, reinterpret_cast<void*> (intptr_t (countSoFar() + 1)));
    SetLastError (error);
}

/** One redirected function: its name, the counting replacement, and where
    the replacement finds the original. */
struct Hook
{
    const char* name;
    void* replacement;
    // Points at the function pointer the replacement calls through. It is filled from the first
    // import entry redirected for this name.
    void** original;
};

// Each use defines a null function pointer original_<name> and a __cdecl replacement
// counting_<name>. The replacement notes the call, then calls through that pointer with the same
// arguments.
#define BRENNIK_COUNTING_HOOK(name, Result, params, args)                    \
    Result (__cdecl* original_##name) params = nullptr;                       \
    Result __cdecl counting_##name params                                     \
    {                                                                         \
        note();                                                               \
        return original_##name args;                                          \
    }

// Same pattern for the Windows API functions, which use the WINAPI convention. On 32-bit x86 a
// mismatched convention would leave the stack unbalanced on return.
#define BRENNIK_COUNTING_API_HOOK(name, Result, params, args)                \
    Result (WINAPI* original_##name) params = nullptr;                        \
    Result WINAPI counting_##name params                                      \
    {                                                                         \
        note();                                                               \
        return original_##name args;                                          \
    }

// Only functions that hand out new memory are hooked. The matching release functions are left
// alone, since releasing is not counted.
BRENNIK_COUNTING_HOOK (malloc, void*, (std::size_t size), (size))
BRENNIK_COUNTING_HOOK (calloc, void*, (std::size_t count, std::size_t size), (count, size))
BRENNIK_COUNTING_HOOK (realloc, void*, (void* block, std::size_t size), (block, size))
BRENNIK_COUNTING_HOOK (_recalloc, void*, (void* block, std::size_t count, std::size_t size), (block, count, size))
BRENNIK_COUNTING_HOOK (_aligned_malloc, void*, (std::size_t size, std::size_t alignment), (size, alignment))
BRENNIK_COUNTING_HOOK (_aligned_realloc, void*, (void* block, std::size_t size, std::size_t alignment),
                       (block, size, alignment))
BRENNIK_COUNTING_HOOK (_aligned_offset_malloc, void*, (std::size_t size, std::size_t alignment, std::size_t offset),
                       (size, alignment, offset))
BRENNIK_COUNTING_HOOK (_strdup, char*, (const char* text), (text))
BRENNIK_COUNTING_HOOK (_wcsdup, wchar_t*, (const wchar_t* text), (text))
BRENNIK_COUNTING_API_HOOK (HeapAlloc, LPVOID, (HANDLE heap, DWORD flags, SIZE_T size), (heap, flags, size))
BRENNIK_COUNTING_API_HOOK (HeapReAlloc, LPVOID, (HANDLE heap, DWORD flags, LPVOID block, SIZE_T size),
                           (heap, flags, block, size))
BRENNIK_COUNTING_API_HOOK (LocalAlloc, HLOCAL, (UINT flags, SIZE_T size), (flags, size))
BRENNIK_COUNTING_API_HOOK (GlobalAlloc, HGLOBAL, (UINT flags, SIZE_T size), (flags, size))
BRENNIK_COUNTING_API_HOOK (CoTaskMemAlloc, LPVOID, (SIZE_T size), (size))
BRENNIK_COUNTING_API_HOOK (CoTaskMemRealloc, LPVOID, (LPVOID block, SIZE_T size), (block, size))

#define BRENNIK_HOOK_ENTRY(name) \
    { #name, reinterpret_cast<void*> (&counting_##name), reinterpret_cast<void**> (&original_##name) }

const Hook hooks[] = {
    BRENNIK_HOOK_ENTRY (malloc),         BRENNIK_HOOK_ENTRY (calloc),
    BRENNIK_HOOK_ENTRY (realloc),        BRENNIK_HOOK_ENTRY (_recalloc),
    BRENNIK_HOOK_ENTRY (_aligned_malloc), BRENNIK_HOOK_ENTRY (_aligned_realloc),
    BRENNIK_HOOK_ENTRY (_aligned_offset_malloc),
    BRENNIK_HOOK_ENTRY (_strdup),        BRENNIK_HOOK_ENTRY (_wcsdup),
    BRENNIK_HOOK_ENTRY (HeapAlloc),      BRENNIK_HOOK_ENTRY (HeapReAlloc),
    BRENNIK_HOOK_ENTRY (LocalAlloc),     BRENNIK_HOOK_ENTRY (GlobalAlloc),
    BRENNIK_HOOK_ENTRY (CoTaskMemAlloc), BRENNIK_HOOK_ENTRY (CoTaskMemRealloc),
};

// Linear search by exact import name. It returns null for any import that is not one of the hooked
// functions, and watchModule leaves such entries as they are.
const Hook* hookFor (const char* name)
{
    for (const auto& hook : hooks)
        if (std::strcmp (hook.name, name) == 0)
            return &hook;
    return nullptr;
}

/** Points one import address table entry at the replacement. */
bool redirect (void** entry, const Hook& hook)
{
    // The import table page may not be writable. It is made writable for the single pointer write,
    // and its old protection is put back afterwards. If it cannot be made writable, the entry is
    // left untouched and the result is false.
    DWORD oldProtection = 0;
    if (! VirtualProtect (entry, sizeof (void*), PAGE_READWRITE, &oldProtection))
        return false;
    // Keeps the first original seen. On a second watchModule call the entry already points at the
    // replacement; storing that as the original would make the replacement call itself.
    if (*hook.original == nullptr)
        *hook.original = *entry;
    *entry = hook.replacement;
    VirtualProtect (entry, sizeof (void*), oldProtection, &oldProtection);
    return true;
}
} // namespace

namespace realtime
{
AllocationCount::AllocationCount() noexcept : start (countSoFar())
{
    TlsSetValue (countingSlot, &countingSlot);
}

AllocationCount::~AllocationCount()
{
    TlsSetValue (countingSlot, nullptr);
}

long AllocationCount::count() const noexcept
{
    return countSoFar() - start;
}

// Finds the module that contains the given address without adding a reference to it. It then walks
// that module's import descriptors and patches every named import that matches a hook.
int watchModule (void* addressInModule)
{
    HMODULE module = nullptr;
    // With UNCHANGED_REFCOUNT the handle needs no FreeLibrary. An address outside any module gives
    // 0.
    if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR> (addressInModule), &module))
        return 0;

    auto* base = reinterpret_cast<std::uint8_t*> (module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    // PE layout: the DOS header's e_lfanew gives the offset of the NT headers, whose import
    // directory holds one descriptor per imported module. A module with no import directory has
    // nothing to redirect.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;

    int redirected = 0;
    // The descriptor list ends with an entry whose Name is zero.
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + directory.VirtualAddress);
         import->Name != 0; ++import)
    {
        // Without the name table, the imported names cannot be read, so that descriptor is
        // skipped.
        if (import->OriginalFirstThunk == 0)
            continue;

        // The name table and the address table run in parallel: entry n of names names the
        // function whose address is in entry n of addresses. Only the address table is patched.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*> (base + import->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*> (base + import->FirstThunk);

        for (; names->u1.AddressOfData != 0; ++names, ++addresses)
        {
            // An import by ordinal carries no name to match.
            if (IMAGE_SNAP_BY_ORDINAL (names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*> (base + names->u1.AddressOfData);
            if (const auto* hook = hookFor (reinterpret_cast<const char*> (byName->Name)))
                redirected += redirect (reinterpret_cast<void**> (&addresses->u1.Function), *hook) ? 1 : 0;
        }
    }
    // Counts the entries patched. For example, a module importing malloc and free from one library
    // and HeapAlloc from another gives 2, because free is not hooked.
    return redirected;
}
} // namespace realtime
