// Counting heap hooks for the whole unit test binary (see
// helpers/AllocationCounter.h). Each hook costs one thread-local test while
// no counter is alive, and forwards to glibc's own allocator.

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

namespace
{
// Plain thread-locals without constructors: usable from the first malloc on.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

inline void noteAllocation() noexcept
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

#if BRENNIK_ALLOCATION_HOOKS

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

// JUCE's HeapBlock allocates with malloc, calloc and realloc, so these are
// counted as well as operator new.
void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (block, size);
}

void free (void* block) noexcept
{
    __libc_free (block);
}
}

// The array, nothrow and sized forms of libstdc++ forward to these four.
void* operator new (std::size_t size)
{
    noteAllocation();

    if (void* block = __libc_malloc (size == 0 ? 1 : size))
        return block;

    throw std::bad_alloc();
}

void operator delete (void* block) noexcept
{
    __libc_free (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    __libc_free (block);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;

    if (void* block = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return block;

    throw std::bad_alloc();
}

void operator delete (void* block, std::align_val_t) noexcept
{
    __libc_free (block);
}

void operator delete (void* block, std::size_t, std::align_val_t) noexcept
{
    __libc_free (block);
}

#endif

namespace testhelpers
{
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocationCount), wasCounting (countingAllocations)
{
    countingAllocations = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    countingAllocations = wasCounting;
}

long ScopedAllocationCount::count() const noexcept
{
    return allocationCount - startCount;
}

bool ScopedAllocationCount::isAvailable() noexcept
{
    return BRENNIK_ALLOCATION_HOOKS != 0;
}
} // namespace testhelpers
