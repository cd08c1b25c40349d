#pragma once
#include <cstdint>

namespace testhelpers
{
/** splitmix64: a small generator with the same sequence on every platform,
    for test arguments and parameter sets that must not depend on the C library. */
struct SplitMix64
{
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
};
} // namespace testhelpers
