// Counting heap hooks for the whole unit test binary (see
// helpers/AllocationCounter.h). Each hook costs one thread-local test while
// no counter is alive, and forwards to the C runtime's own allocator: glibc
// lets a program replace malloc and reach the original under __libc_*; with
// MinGW the link wraps malloc, calloc and realloc (tests/CMakeLists.txt) and
// the original is __real_*.

#include "helpers/AllocationCounter.h"
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRENNIK_ALLOCATION_HOOKS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define BRENNIK_ALLOCATION_HOOKS 0
 #endif
#endif

#ifndef BRENNIK_ALLOCATION_HOOKS
 #define BRENNIK_ALLOCATION_HOOKS 1
#endif

#if defined(_WIN32)
 #include <windows.h>
#endif

namespace
{
#if defined(_WIN32)
// MinGW's thread_local allocates on a thread's first use, which would call
// the hooks again; Windows' own thread slots allocate nothing. Until the
// slots exist nothing is counted.
DWORD countingSlot = TLS_OUT_OF_INDEXES;
DWORD countSlot = TLS_OUT_OF_INDEXES;

const struct SlotSetup
{
    SlotSetup()
    {
        countSlot = TlsAlloc();
        countingSlot = TlsAlloc();
    }
} slotSetup;

bool isCounting() noexcept
{
    return countingSlot != TLS_OUT_OF_INDEXES && TlsGetValue (countingSlot) != nullptr;
}

void setCounting (bool counting) noexcept
{
    TlsSetValue (countingSlot, counting ? &countingSlot : nullptr);
}

long countSoFar() noexcept
{
    return countSlot != TLS_OUT_OF_INDEXES ? long (reinterpret_cast<intptr_t> (TlsGetValue (countSlot))) : 0;
}

void setCount (long count) noexcept
{
    TlsSetValue (countSlot, reinterpret_cast<void*> (intptr_t (count)));
}
#else
// Plain thread-locals without constructors: usable from the first malloc on.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

bool isCounting() noexcept { return countingAllocations; }
void setCounting (bool counting) noexcept { countingAllocations = counting; }
long countSoFar() noexcept { return allocationCount; }
void setCount (long count) noexcept { allocationCount = count; }
#endif

[[maybe_unused]] inline void noteAllocation() noexcept
{
    if (isCounting())
        setCount (countSoFar() + 1);
}
} // namespace

#if BRENNIK_ALLOCATION_HOOKS

#if defined(__MINGW32__)
 #define BRENNIK_HOOK(name) __wrap_##name
 #define BRENNIK_ORIGINAL(name) __real_##name
#else
 #define BRENNIK_HOOK(name) name
 #define BRENNIK_ORIGINAL(name) __libc_##name
#endif

extern "C"
{
void* BRENNIK_ORIGINAL (malloc) (std::size_t);
void* BRENNIK_ORIGINAL (calloc) (std::size_t, std::size_t);
void* BRENNIK_ORIGINAL (realloc) (void*, std::size_t);

// JUCE's HeapBlock allocates with malloc, calloc and realloc, so these are
// counted as well as operator new.
void* BRENNIK_HOOK (malloc) (std::size_t size) noexcept
{
    noteAllocation();
    return BRENNIK_ORIGINAL (malloc) (size);
}

void* BRENNIK_HOOK (calloc) (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return BRENNIK_ORIGINAL (calloc) (count, size);
}

void* BRENNIK_HOOK (realloc) (void* block, std::size_t size) noexcept
{
    noteAllocation();
    return BRENNIK_ORIGINAL (realloc) (block, size);
}

#if ! defined(__MINGW32__)
// Replaced together with malloc, as glibc asks.
void __libc_free (void*);

void free (void* block) noexcept
{
    __libc_free (block);
}
#endif
}

namespace
{
void releaseBlock (void* block) noexcept
{
    std::free (block);
}

void* alignedBlock (std::size_t align, std::size_t size) noexcept
{
   #if defined(_WIN32)
    return _aligned_malloc (size == 0 ? align : size, align);
   #else
    const auto rounded = (size + align - 1) / align * align;
    return std::aligned_alloc (align, rounded == 0 ? align : rounded);
   #endif
}

void releaseAlignedBlock (void* block) noexcept
{
   #if defined(_WIN32)
    _aligned_free (block);
   #else
    std::free (block);
   #endif
}
} // namespace

// The array, nothrow and sized forms of libstdc++ forward to these four.
void* operator new (std::size_t size)
{
    noteAllocation();

    if (void* block = BRENNIK_ORIGINAL (malloc) (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}

void operator delete (void* block) noexcept
{
    releaseBlock (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    releaseBlock (block);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    if (void* block = alignedBlock (static_cast<std::size_t> (alignment), size))
        return block;

    throw std::bad_alloc();
}

void operator delete (void* block, std::align_val_t) noexcept
{
    releaseAlignedBlock (block);
}

void operator delete (void* block, std::size_t, std::align_val_t) noexcept
{
    releaseAlignedBlock (block);
}

#endif

namespace testhelpers
{
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (countSoFar()), wasCounting (isCounting())
{
    setCounting (true);
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    setCounting (wasCounting);
}

long ScopedAllocationCount::count() const noexcept
{
    return countSoFar() - startCount;
}

bool ScopedAllocationCount::isAvailable() noexcept
{
    return BRENNIK_ALLOCATION_HOOKS != 0;
}
} // namespace testhelpers
