#pragma once
// Counts the heap allocations that one thread makes while a counter lives,
// from the built module (wrapper included) as from the host. On Linux the
// test program defines malloc and its relatives itself, so every caller in
// the process, the modules and glibc's dynamic loader included, reaches them;
// on Windows the module's imports of the allocation functions are redirected
// to counting ones (watchModule). The counter allocates nothing itself.

namespace realtime
{
class AllocationCount
{
public:
    AllocationCount() noexcept;
    ~AllocationCount();

    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;

    /** Allocations by the calling thread since construction. */
    long count() const noexcept;

private:
    long start;
};

/** Makes the module's allocations countable: nothing to do on Linux; on
    Windows redirects the allocation functions it imports. Returns how many
    imports were redirected (Linux: 1), or 0 when nothing could be. */
int watchModule (void* addressInModule);
} // namespace realtime
