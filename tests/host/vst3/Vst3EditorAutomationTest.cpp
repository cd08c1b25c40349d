// With the plug-in's editor open in a host's window, the host's automation
// still never comes back to the host, while the editor's timer follows every
// value; a click on one of the editor's switches, the user's own edit, does
// reach the host as an edit. Needs a display (the build runs it in Xvfb).
#include "vst3/EditorWindow.h"
#include "vst3/Vst3EditorFixture.h"
#include "vst3/Vst3Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace Steinberg;
using namespace vst3host;

namespace
{
// The limiter's switch, off at its default, and a point inside its box.
constexpr auto limiterId = identity::parameters[11].vst3Id;
constexpr int limiterBoxX = 40, limiterBoxY = 375;

using Vst3EditorAutomation = Vst3EditorFixture;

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
    // A pause after each block lets the editor's timer run between them.
    const auto outputs = processOnAudioThread (*instance, blocks, std::chrono::milliseconds (1),
                                               [&] (auto&& stillRunning)
                                               {
                                                   while (stillRunning())
                                                       window.runFor (20);
                                               });
    int32 outputPoints = 0;
    for (const auto& output : outputs)
        outputPoints += output.numPoints();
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
