/*
 * Tests program selection on the test processor, whose programs hold settings-attribute text that
 * setCurrentProgram applies through the same restore path as saved state. A change applies only
 * when there is more than one program, no update is pending, and the index differs from
 * lastAppliedProgram. processSilence (2, 1) clears the pending update, so tests call it before
 * each change they expect to apply.
 */
#include "unit/state_test_support.h"
#include <gtest/gtest.h>

using namespace state_test;

namespace
{
    /** A processor with two programs and no update pending. */
    void giveTwoPrograms (FrameworkTestProcessor& processor)
    {
        // Only the first program carries the foreign colour entry, so switching shows whether the
        // settings map is replaced.
        processor.programs = { { "Gentle", "thresh=\"0.25\" colour=\"green\"" },
                               { "Hard", "thresh=\"0.75\"" } };
        processor.processSilence (2, 1);
    }
}

TEST (StateProgram, NewInstanceHasOneDefaultProgram)
{
    FrameworkTestProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Renaming is ignored.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (5), "") << "outside the list";
}

TEST (StateProgram, SingleProgramIsRecordedButNotApplied)
{
    FrameworkTestProcessor processor;
    processor.processSilence (2, 1);
    // With a single program, the index is recorded but nothing is restored.
    processor.setCurrentProgram (0);

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.lastAppliedProgram, -1);
    EXPECT_FALSE (processor.needsUpdate);
}

TEST (StateProgram, ProgramsApplyThroughTheRestoreOncePerIndex)
{
    FrameworkTestProcessor processor;
    giveTwoPrograms (processor);

    processor.setCurrentProgram (0);
    // Index 0 restores its text, which also puts colour into the settings map and leaves an update
    // pending.
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.25f) << "index 0 applies: nothing was applied before";
    EXPECT_EQ (processor.settingsMap.at ("colour"), "green");
    EXPECT_TRUE (processor.needsUpdate);

    processor.processSilence (2, 1);
    // Parameter 1 is thresh.
    processor.getParameters()[1]->setValue (0.5f);
    processor.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.5f) << "the same index again applies nothing";

    processor.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.75f);
    // Program 1's text has no colour, and the accepted restore replaces the whole map.
    EXPECT_EQ (processor.settingsMap.count ("colour"), 0u);
    EXPECT_EQ (processor.lastAppliedProgram, 1);
}

TEST (StateProgram, ChangeWhileAnUpdateIsPendingIsDropped)
{
    FrameworkTestProcessor processor;
    processor.programs = { { "A", "thresh=\"0.25\"" }, { "B", "thresh=\"0.75\"" } };

    processor.setCurrentProgram (1); // before the first frame an update is pending
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (processor.lastAppliedProgram, -1);
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.8f);

    processor.processSilence (2, 1);
    processor.setCurrentProgram (1);
    // This applies even though the current index was already 1, because the comparison is against
    // lastAppliedProgram, still −1.
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.75f);

    processor.setCurrentProgram (0); // the restore above left an update pending
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.75f);
}

TEST (StateProgram, EmptyAndBrokenProgramsChangeNoParameter)
{
    FrameworkTestProcessor processor;
    // The second program's quote is never closed.
    processor.programs = { { "Empty", "" }, { "Broken", "thresh=\"0.1" } };
    processor.processSilence (2, 1);
    processor.setSetting ("colour", "blue");

    // Empty text is accepted as a settings element with no attributes, so thresh keeps its default
    // of 0.8.
    processor.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.8f);
    EXPECT_TRUE (processor.settingsMap.empty()) << "an empty element empties the map";

    processor.processSilence (2, 1);
    processor.setCurrentProgram (1);
    // The broken text is rejected, so thresh is still the default.
    EXPECT_FLOAT_EQ (valueOf (processor, "thresh"), 0.8f);
}
