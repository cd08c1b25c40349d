#pragma once

namespace testhelpers
{

/**
    Counts the heap allocations (operator new in all its forms, malloc, calloc,
    realloc) that the calling thread makes while the object lives. Other
    threads are not counted.

    The counting hooks are linked into the unit test binary by
    tests/unit/engine_allocation_counter.cpp. Under the address or thread
    sanitizer, which bring their own allocator, there are no hooks:
    isAvailable() is false and count() stays 0.
*/
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    /** Allocations made by this thread since construction. */
    long count() const noexcept;

    static bool isAvailable() noexcept;

private:
    long startCount;
    bool wasCounting;
};

} // namespace testhelpers
