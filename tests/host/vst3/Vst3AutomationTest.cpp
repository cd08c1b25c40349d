// The host's own automation never comes back to it from the built VST3
// module: values the host delivers (points in a process call's parameter
// queues on its audio thread, the bypass among them, or setParamNormalized
// on its main thread while processing is stopped) give no output parameter
// changes and no beginEdit, performEdit or endEdit on the component handler.
// A host would take those for the user's own edits and record them over the
// automation it plays.
//
// What the wrapper defers is let run before anything is judged: a change it
// takes for the plug-in's own off the message thread waits in a cache for the
// next process call's output changes, so processing goes on afterwards; work
// for the message thread runs on this thread's message queue on Windows,
// which the test pumps, and on the module's own message thread on Linux,
// where the latency change of the first activation is answered after
// everything posted before it.
#include "vst3/Vst3Instance.h"
#include "vst3/Vst3Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace vst3host;

namespace
{
/** Where the host delivers a phase's values. */
enum class Delivery
{
    audioThread, // points in the blocks' parameter queues, processing running
    mainThread   // every point through setParamNormalized, before processing starts
};

struct Phase
{
    const char* name;
    Delivery delivery;
    void (*addBlocks) (std::vector<Block>&);
};

void PrintTo (const Phase& phase, std::ostream* os) { *os << phase.name; }

const Phase phases[] = {
    { "automation on the audio thread", Delivery::audioThread,
      [] (std::vector<Block>& blocks) { addAutomatedBlocks (blocks, "automated blocks", 200); } },
    { "bypass switched on the audio thread", Delivery::audioThread, addBypassedBlocks },
    { "setParamNormalized on the main thread", Delivery::mainThread,
      [] (std::vector<Block>& blocks)
      {
          addAutomatedBlocks (blocks, "automated values", 40);
          addBypassedBlocks (blocks);
      } },
};

/** Every point of the blocks, in order, as a host's controller calls. */
void deliverThroughController (Instance& instance, std::vector<Block>& blocks)
{
    for (auto& block : blocks)
        for (int32 q = 0; q < block.changes.getParameterCount(); ++q)
        {
            auto* queue = block.changes.getParameterData (q);
            for (int32 p = 0; p < queue->getPointCount(); ++p)
            {
                int32 offset = 0;
                double value = 0.0;
                queue->getPoint (p, offset, value);
                instance.controller->setParamNormalized (queue->getParameterId(), value);
            }
        }
}

/** Runs the module's deferred message-thread work up to the answer to the
    first activation's latency change; false when that never came. */
bool runDeferredWorkPastActivation (const ComponentHandler& handler)
{
    for (int i = 0; i < 1000; ++i)
    {
        dispatchPendingMessages();
        if ((handler.restartFlags & Vst::kLatencyChanged) != 0)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}

class Vst3AutomationTest : public ::testing::TestWithParam<Phase>
{
};

TEST_P (Vst3AutomationTest, NeverComesBackToTheHost)
{
    const auto& phase = GetParam();
    ASSERT_NE (builtModule().factory(), nullptr) << builtModule().error();
    Instance instance (*builtModule().factory());
    ASSERT_TRUE (instance.complete());

    std::vector<Block> blocks;
    phase.addBlocks (blocks);
    if (phase.delivery == Delivery::mainThread)
    {
        deliverThroughController (instance, blocks);
        blocks.clear();
    }

    ASSERT_TRUE (instance.start (2, 48000.0, maxBlock));
    ASSERT_TRUE (runDeferredWorkPastActivation (instance.handler)) << "the latency change never reached the host";

    // Plain blocks afterwards: whatever the wrapper cached goes out with them.
    for (std::size_t i = 0; i < 4; ++i)
        blocks.push_back ({ "following blocks", sizeOfBlock (i), {} });

    auto outputs = processOnAudioThread (instance, blocks, std::chrono::milliseconds (0), [] (auto&&) {});
    dispatchPendingMessages();

    int32 points = 0;
    std::string firstBlock;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        points += outputs[i].numPoints();
        if (outputs[i].numPoints() > 0 && firstBlock.empty())
            firstBlock = std::string (blocks[i].phase) + ", block " + std::to_string (i);
    }
    EXPECT_EQ (points, 0) << "output parameter changes, the first in " << firstBlock;

    EXPECT_EQ (instance.handler.begun, 0);
    EXPECT_EQ (instance.handler.performed, 0) << "last for parameter " << std::hex << instance.handler.lastPerformedId;
    EXPECT_EQ (instance.handler.ended, 0);
}

INSTANTIATE_TEST_SUITE_P (Phases, Vst3AutomationTest, ::testing::ValuesIn (phases));
} // namespace
