// glibc lets a program replace malloc and its relatives and reach its own
// under __libc_*. The replacements count when the calling thread counts;
// the thread-locals of an executable are static TLS, so reading them never
// allocates.
#include "realtime/AudioThreadAllocations.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace
{
// Per-thread switch, set only while an AllocationCount lives on this thread. Allocations made by
// other threads, such as a host thread running alongside, are never noted.
thread_local bool counting = false;
// Running total for this thread, never reset. Each counter remembers the total at its construction
// and reports the difference, so successive counters on one thread each see only their own
// allocations.
thread_local long allocations = 0;

inline void note() noexcept
{
    if (counting)
        ++allocations;
}

bool isPowerOfTwo (std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }
} // namespace

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
void __libc_free (void*);

// Every allocating replacement notes first and then forwards to glibc's own entry point. Calling
// malloc here instead of __libc_malloc would re-enter this same function.
void* malloc (std::size_t size) noexcept
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    note();
    return __libc_realloc (block, size);
}

// Releasing memory is not an allocation, so free forwards without noting anything.
void free (void* block) noexcept
{
    __libc_free (block);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    note();
    return __libc_memalign (alignment, size);
}

// Checks the alignment rule itself before allocating. For example, alignment 24 is not a power of
// two and gives EINVAL, and alignment 4 on a 64-bit build fails the multiple-of-pointer-size test.
// *result is written only on success.
int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    note();
    if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
        return EINVAL;
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    note();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    note();
    return __libc_pvalloc (size);
}
}

namespace realtime
{
// Reads the running total before switching counting on, so the counter's own construction stays
// outside the count.
AllocationCount::AllocationCount() noexcept : start (allocations)
{
    counting = true;
}

AllocationCount::~AllocationCount()
{
    counting = false;
}

long AllocationCount::count() const noexcept
{
    return allocations - start;
}

// There is nothing to redirect: defining these functions in the executable already reaches callers
// in every loaded module.
int watchModule (void*)
{
    return 1;
}
} // namespace realtime
