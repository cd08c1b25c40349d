#pragma once
// What a host sends a VST3 module from activation on, prepared before its
// audio thread runs: blocks of every size up to the announced maximum, with
// automation points in their parameter queues and the bypass switched.
#include "PluginIdentity.h"
#include "vst3/Vst3Instance.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

namespace vst3host
{
constexpr int32 maxBlock = 512;
constexpr Vst::ParamID bypassId = identity::fourCC ("byps");

/** One process call, prepared by the host before its audio thread runs. */
struct Block
{
    const char* phase;
    int32 numSamples;
    ParameterChanges changes;
};

/** 1 and the maximum first, then sizes spread over the whole range. */
inline int32 sizeOfBlock (std::size_t i)
{
    return i == 0 ? 1 : i == 1 ? maxBlock : 1 + int32 ((i * 97) % std::size_t (maxBlock));
}

/** Three parameters per block, in turn all fourteen, each with three points. */
inline void automate (Block& block, std::size_t i)
{
    for (std::size_t k = 0; k < 3; ++k)
    {
        const auto& parameter = identity::parameters[(3 * i + k) % std::size (identity::parameters)];
        for (int32 point = 0; point < 3; ++point)
        {
            const auto offset = point * (block.numSamples - 1) / 2;
            const auto value = double ((7 * i + 3 * k + std::size_t (point)) % 11) / 10.0;
            block.changes.add (parameter.vst3Id, offset, value);
        }
    }
}

/** Automated blocks of every size. */
inline void addAutomatedBlocks (std::vector<Block>& blocks, const char* phase, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        blocks.push_back ({ phase, sizeOfBlock (i), {} });
        automate (blocks.back(), i);
    }
}

/** Bypass switched on and off again through the wrapper's bypass parameter,
    automated blocks while bypassed and afterwards. */
inline void addBypassedBlocks (std::vector<Block>& blocks)
{
    const auto add = [&] (const char* phase, std::size_t i, double bypass)
    {
        blocks.push_back ({ phase, sizeOfBlock (i), {} });
        automate (blocks.back(), i);
        if (bypass >= 0.0)
        {
            blocks.back().changes.add (bypassId, 0, 1.0 - bypass);
            blocks.back().changes.add (bypassId, blocks.back().numSamples / 2, bypass);
        }
    };

    add ("bypass switched on", 5, 1.0);
    for (std::size_t i = 0; i < 20; ++i)
        add ("bypassed", i, -1.0);
    add ("bypass switched off", 7, 0.0);
    for (std::size_t i = 0; i < 20; ++i)
        add ("after the bypass", i + 20, -1.0);
}

/** A first block, 200 automated blocks, then the bypass switched. */
inline std::vector<Block> hostSession()
{
    std::vector<Block> blocks;
    blocks.push_back ({ "first block after activation", maxBlock, {} });
    addAutomatedBlocks (blocks, "automated blocks", 200);
    addBypassedBlocks (blocks);
    return blocks;
}

/** Stereo or mono audio buffers for the whole session, processed in place. */
struct Buffers
{
    explicit Buffers (int numChannels) : channels (numChannels) {}

    /** A fresh sine in every channel, so that in-place blocks stay bounded. */
    void fill (int32 numSamples)
    {
        for (int32 i = 0; i < numSamples; ++i)
            left[std::size_t (i)] = right[std::size_t (i)] = 0.5f * std::sin (0.05f * float (i));
    }

    float* const* pointers() { return channels == 1 ? mono : stereo; }

    int channels;
    std::vector<float> left = std::vector<float> (maxBlock), right = std::vector<float> (maxBlock);
    float* stereo[2] = { left.data(), right.data() };
    float* mono[2] = { left.data(), left.data() };
};

/** Processes the blocks in stereo on an audio thread of their own, pausing
    after each, while this thread runs alongside (stillRunning) until they
    are done; returns what the module wrote into each block's output
    parameter changes. */
template <typename Alongside>
std::vector<OutputParameterChanges> processOnAudioThread (Instance& instance, std::vector<Block>& blocks,
                                                          std::chrono::milliseconds pause, Alongside&& alongside)
{
    std::vector<OutputParameterChanges> outputs (blocks.size());
    std::atomic<bool> running { true };
    std::thread audioThread ([&]
    {
        Buffers buffers (2);
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            buffers.fill (blocks[i].numSamples);
            instance.process (buffers.pointers(), blocks[i].numSamples, &blocks[i].changes, &outputs[i]);
            if (pause.count() > 0)
                std::this_thread::sleep_for (pause);
        }
        running = false;
    });
    alongside ([&] { return running.load(); });
    audioThread.join();
    return outputs;
}
} // namespace vst3host
