// The host's own automation never comes back to it from the built VST 2.4
// module: setParameter from the host, on its audio thread while processing
// runs (the bypass call among the steps) or on its main thread while
// processing is stopped, gives no audioMasterAutomate, audioMasterBeginEdit
// or audioMasterEndEdit. A host would take those for the user's own edits
// and record them over the automation it plays.
//
// What the wrapper defers to its message thread is let run before anything
// is judged: effEditIdle runs every pending message on the host's thread.
#include "vst2/Vst2EditCalls.h"
#include "vst2/Vst2Effect.h"
#include "vst2/Vst2Session.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

using namespace vst2host;

namespace
{
/** Where the host delivers a phase's values. */
enum class Delivery
{
    audioThread, // setParameter before each step's block, processing running
    mainThread   // setParameter for every step before processing starts
};

struct Phase
{
    const char* name;
    Delivery delivery;
    void (*addSteps) (std::vector<Step>&);
};

void PrintTo (const Phase& phase, std::ostream* os) { *os << phase.name; }

const Phase phases[] = {
    { "automation on the audio thread", Delivery::audioThread,
      [] (std::vector<Step>& steps) { addAutomatedSteps (steps, "automated blocks", 200); } },
    { "bypass switched on the audio thread", Delivery::audioThread, addBypassedSteps },
    { "setParameter on the main thread", Delivery::mainThread,
      [] (std::vector<Step>& steps)
      {
          addAutomatedSteps (steps, "automated values", 40);
          addBypassedSteps (steps);
      } },
};

class Vst2AutomationTest : public ::testing::TestWithParam<Phase>
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Module> (BRENNIK_VST2_MODULE); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
    {
        ASSERT_NE (module->get(), nullptr) << dlerror();
        effect = std::make_unique<Effect> (module->get(), recordingHostCallback);
        ASSERT_TRUE (effect->valid());
        editCalls.reset();
    }

    /** The message thread's pending work, run on this thread as during an
        open editor's idle calls. */
    void runDeferredWork() { effect->dispatch (effEditIdle); }

    static inline std::unique_ptr<Module> module;
    std::unique_ptr<Effect> effect;
};

TEST_P (Vst2AutomationTest, NeverComesBackToTheHost)
{
    const auto& phase = GetParam();
    std::vector<Step> steps;
    phase.addSteps (steps);

    auto& plugin = effect->get();
    Buffers buffers;
    if (phase.delivery == Delivery::mainThread)
    {
        for (std::size_t i = 0; i < steps.size(); ++i)
            setParameters (plugin, steps[i], i);
        steps.clear();
    }
    runDeferredWork();

    ASSERT_TRUE (effect->start (48000.0, maxBlock));
    std::thread audioThread ([&]
    {
        for (std::size_t i = 0; i < steps.size(); ++i)
            buffers.run (plugin, steps[i], i);
        for (int i = 0; i < 4; ++i)
            plugin.processReplacing (&plugin, buffers.in, buffers.out, sizeOfBlock (std::size_t (i)));
    });
    audioThread.join();
    runDeferredWork();

    EXPECT_EQ (editCalls.automate, 0) << "last for parameter " << editCalls.lastIndex;
    EXPECT_EQ (editCalls.beginEdit, 0);
    EXPECT_EQ (editCalls.endEdit, 0);
}

INSTANTIATE_TEST_SUITE_P (Phases, Vst2AutomationTest, ::testing::ValuesIn (phases));
} // namespace
