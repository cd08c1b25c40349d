// With the plug-in's editor open in a host's window, the host's automation
// still never comes back to the host, while the editor's timer follows every
// value; a click on one of the editor's switches, the user's own edit, does
// reach the host as an edit. Needs a display (the build runs it in Xvfb).
#include "vst3/EditorWindow.h"
#include "vst3/Vst3EditorFixture.h"
#include "vst3/Vst3Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace vst3host;

namespace
{
// The limiter's switch, off at its default, and a point inside its box.
constexpr auto limiterId = identity::parameters[11].vst3Id;
constexpr int limiterBoxX = 40, limiterBoxY = 375;

class Vst3EditorAutomation : public Vst3EditorFixture
{
protected:
    /** Processes the blocks on an audio thread while this thread runs the
        host's event loop; returns the output parameter change points. */
    int32 processWhileTheEditorRuns (EditorWindow& window, std::vector<Block>& blocks)
    {
        std::vector<OutputParameterChanges> outputs (blocks.size());
        std::atomic<bool> processing { true };
        std::thread audioThread ([&]
        {
            Buffers buffers (2);
            for (std::size_t i = 0; i < blocks.size(); ++i)
            {
                buffers.fill (blocks[i].numSamples);
                instance->process (buffers.pointers(), blocks[i].numSamples, &blocks[i].changes, &outputs[i]);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            processing = false;
        });
        while (processing)
            window.runFor (20);
        audioThread.join();

        int32 points = 0;
        for (auto& output : outputs)
            points += output.numPoints();
        return points;
    }
};

TEST_F (Vst3EditorAutomation, TheHostsAutomationStaysWithTheHostAndAClickOnASwitchReachesIt)
{
    ASSERT_TRUE (instance->start (2, 48000.0, maxBlock));
    EditorWindow window (editorWidth, editorHeight);
    ASSERT_TRUE (window.valid());
    ASSERT_EQ (window.attach (*view.get()), kResultOk);
    window.runFor (300);

    // Automation on the audio thread, then values from this thread as a
    // host's controller sets them (other values first, since the controller
    // takes only changes, then the defaults); then the editor's timer has
    // its turn.
    std::vector<Block> blocks;
    addAutomatedBlocks (blocks, "automated blocks", 200);
    addBypassedBlocks (blocks);
    const auto outputPoints = processWhileTheEditorRuns (window, blocks);
    for (const auto& parameter : identity::parameters)
        instance->controller->setParamNormalized (parameter.vst3Id, parameter.defaultValue < 0.5f ? 0.75 : 0.25);
    for (const auto& parameter : identity::parameters)
        instance->controller->setParamNormalized (parameter.vst3Id, parameter.defaultValue);
    window.runFor (300);

    EXPECT_EQ (outputPoints, 0) << "the host's automation came back as output parameter changes";
    EXPECT_EQ (instance->handler.edits(), 0) << "the host's automation came back as edits, the last of parameter "
                                             << std::hex << instance->handler.lastPerformedId;

    ASSERT_EQ (instance->parameter (limiterId), 0.0);
    ASSERT_TRUE (window.click (limiterBoxX, limiterBoxY)) << "no editor window to click";
    for (int i = 0; i < 100 && instance->handler.performed == 0; ++i)
        window.runFor (50);
    window.runFor (100);

    EXPECT_EQ (instance->handler.performed, 1) << "the click did not reach the host as one edit";
    EXPECT_EQ (instance->handler.lastPerformedId, limiterId);
    EXPECT_EQ (instance->handler.lastPerformedValue, 1.0);
    EXPECT_EQ (instance->parameter (limiterId), 1.0);

    EXPECT_EQ (view->removed(), kResultOk);
    window.runFor (50);
}
} // namespace
