#pragma once
// A host's audio thread as a module may meet it: a new thread that never
// touched the module, on which every step is counted on its own.
#include "realtime/AudioThreadAllocations.h"

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace realtime
{
/** Runs step (0) to step (numSteps - 1) on a new thread and returns the
    allocations that thread made in each step. Meanwhile the calling thread
    runs alongside (stillRunning) until stillRunning() turns false. Steps must
    not report failures themselves: test macros allocate. */
template <typename Step, typename Alongside>
std::vector<long> countOnFreshThread (std::size_t numSteps, Step&& step, Alongside&& alongside)
{
    std::vector<long> counts (numSteps, 0);
    std::atomic<bool> running { true };

    std::thread audioThread ([&]
    {
        for (std::size_t i = 0; i < numSteps; ++i)
        {
            const AllocationCount count;
            step (i);
            counts[i] = count.count();
        }
        running = false;
    });

    alongside ([&] { return running.load(); });
    audioThread.join();
    return counts;
}

template <typename Step>
std::vector<long> countOnFreshThread (std::size_t numSteps, Step&& step)
{
    return countOnFreshThread (numSteps, step, [] (auto&&) {});
}
} // namespace realtime
