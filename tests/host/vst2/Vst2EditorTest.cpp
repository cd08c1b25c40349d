// The built 32-bit VST 2.4 module's editor in a Linux host's X window, driven
// by effEditIdle as a host drives it: with the editor open, the host's
// automation (setParameter on the audio thread and on the main thread) never
// comes back as audioMasterAutomate or gestures, while the editor's timer
// follows every value; a click on one of the editor's switches, the user's
// own edit, does reach the host. Every call to the host has a published
// opcode. Needs a display (the build runs it in Xvfb).
#include "PluginIdentity.h"
#include "vst2/Vst2EditCalls.h"
#include "vst2/Vst2Effect.h"
#include "vst2/Vst2Session.h"
#include "x11/X11Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <vector>

using namespace vst2host;

namespace
{
constexpr int editorWidth = 700;
constexpr int editorHeight = 400;

// The limiter's switch, off at its default, and a point inside its box.
constexpr int limiterIndex = 11;
constexpr int limiterBoxX = 40, limiterBoxY = 375;

class Vst2Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (module.get(), nullptr) << dlerror();
        effect = std::make_unique<Effect> (module.get(), recordingHostCallback);
        ASSERT_TRUE (effect->valid());
        editCalls.reset();
    }

    /** The host's idle calls while an editor is open, for a while. */
    void idleFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            effect->dispatch (effEditIdle);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    Module module { BRENNIK_VST2_MODULE };
    std::unique_ptr<Effect> effect;
};

TEST_F (Vst2Editor, TheHostsAutomationStaysWithTheHostAndAClickOnASwitchReachesIt)
{
    ASSERT_TRUE (effect->start (48000.0, maxBlock));
    auto& plugin = effect->get();

    x11host::HostWindow window (editorWidth, editorHeight);
    ASSERT_TRUE (window.valid());
    ASSERT_EQ (effect->dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window.id())), 1);
    idleFor (300);

    // Automation on the audio thread while this thread idles, then values
    // from this thread (other values first, then the defaults); then the
    // editor's timer has its turn.
    std::vector<Step> steps;
    addAutomatedSteps (steps, "automated blocks", 200);
    addBypassedSteps (steps);
    std::atomic<bool> processing { true };
    Buffers buffers;
    std::thread audioThread ([&]
    {
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            buffers.run (plugin, steps[i], i);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        processing = false;
    });
    while (processing)
        idleFor (20);
    audioThread.join();

    for (int i = 0; i < identity::numParameters; ++i)
        effect->setParameter (i, identity::parameters[i].defaultValue < 0.5f ? 0.75f : 0.25f);
    for (int i = 0; i < identity::numParameters; ++i)
        effect->setParameter (i, identity::parameters[i].defaultValue);
    idleFor (300);

    EXPECT_EQ (editCalls.automate, 0) << "the host's automation came back, the last of parameter " << editCalls.lastIndex;
    EXPECT_EQ (editCalls.beginEdit, 0);
    EXPECT_EQ (editCalls.endEdit, 0);

    ASSERT_EQ (effect->parameter (limiterIndex), 0.0);
    ASSERT_TRUE (window.click (limiterBoxX, limiterBoxY)) << "no editor window to click";
    for (int i = 0; i < 100 && editCalls.automate == 0; ++i)
        idleFor (50);
    idleFor (100);

    EXPECT_EQ (editCalls.automate, 1) << "the click did not reach the host as one change";
    EXPECT_EQ (editCalls.lastIndex, limiterIndex);
    EXPECT_EQ (editCalls.lastValue, 1.0f);
    EXPECT_EQ (effect->parameter (limiterIndex), 1.0);

    effect->dispatch (effEditClose);
    idleFor (50);
    EXPECT_EQ (editCalls.unpublishedOpcode, -1) << "a call to the host with an opcode it cannot know";
}
} // namespace
