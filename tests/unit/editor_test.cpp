// The editor window: layout, what a user sees in the painted window, and
// what reaches the parameters (and so the host) from opening, refreshing,
// knob changes and toggle clicks.

#include "editor/MorvekCompressorAudioProcessorEditor.h"
#include "engine/MorvekCompressorAudioProcessor.h"
#include "helpers/JuceGui.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
    using testhelpers::ensureGui;

    // Reads the normalised 0 to 1 value, which is the form both the recorder and the expectations
    // use.
    float valueOf (const juce::AudioProcessorParameter& p) { return p.getValue(); }

    /** Sets a value as a host or a restored state would, telling nobody. */
    void setQuietly (juce::AudioProcessorParameter* p, float v) { p->setValue (v); }

    // Serves both as the modifiers inside each synthetic event and, in the drag test, as the
    // global modifier state.
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

    // Builds a synthetic event whose source and target are both the component. Pressure is the
    // default and orientation, rotation and tilt are zero. The event counts as a drag only when
    // the position differs from the press position.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> pressPosition,
                              juce::ModifierKeys mods, int clicks = 1)
    {
        // The event time and the press time are the same instant, so no click looks like a long
        // press.
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, pressPosition, now, clicks, position != pressPosition);
    }

    /** Everything the parameters tell their listeners (and so the host). */
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float v) override
        {
            events.push_back ("value " + juce::String (index) + " " + juce::String (v));
        }

        // Gestures are logged as "begin <index>" or "end <index>", in order with the value events.
        void parameterGestureChanged (int index, bool starting) override
        {
            events.push_back ((starting ? "begin " : "end ") + juce::String (index));
        }

        // Tests compare the whole vector with an expected one, so an extra, missing or reordered
        // notification fails.
        std::vector<juce::String> events;
    };

    // Holds one processor whose parameters all report to the recorder. No editor exists until a
    // test calls open().
    struct EditorFixture : ::testing::Test
    {
        // The GUI environment is set up before anything that paints or makes components. The
        // listeners are attached before any test step, so opening the editor is recorded too.
        EditorFixture()
        {
            ensureGui();
            for (auto* p : processor.getParameters())
                p->addListener (&recorder);
        }

        // Destroys the editor before the listeners come off, so anything the editor sends while
        // closing still reaches the recorder.
        ~EditorFixture() override
        {
            editor.reset();
            for (auto* p : processor.getParameters())
                p->removeListener (&recorder);
        }

        // Builds a fresh editor through the processor, as a host would. The static_cast relies on
        // createEditor returning this editor type.
        void open() { editor.reset (static_cast<MorvekCompressorAudioProcessorEditor*> (processor.createEditor())); }

        /** The editor's children in the order it adds them: ten knobs, then
            the link, limiter and listen toggles, then the three meters. */
        juce::Component& child (int index) { return *editor->getChildComponent (index); }
        // Knobs are children 0 to 9, in the order shown in the layout test.
        ParameterSlider& knob (int index) { return *dynamic_cast<ParameterSlider*> (&child (index)); }
        // Toggle 0 is link, 1 is limiter and 2 is listen, which are children 10 to 12. This is not
        // the order they appear on screen.
        juce::Button& toggle (int index) { return *dynamic_cast<juce::Button*> (&child (10 + index)); }

        // Presses and releases at the same point with no movement, as a plain click.
        void click (juce::Button& button)
        {
            // Each toggle is 16 pixels high, so (8, 8) lies inside it.
            const juce::Point<float> centre (8.0f, 8.0f);
            // mouseDown and mouseUp are called through Component, where they are public, so they
            // reach the Button's handling.
            juce::Component& c = button;
            c.mouseDown (mouseAt (button, centre, centre, leftButton));
            c.mouseUp (mouseAt (button, centre, centre, leftButton));
        }

        // Paints the whole editor into an image so tests can probe pixel colours.
        juce::Image snapshot() { return testhelpers::paintToImage (*editor); }

        // The processor is declared first, so it is built before the editor and outlives it.
        MorvekCompressorAudioProcessor processor;
        Recorder recorder;
        std::unique_ptr<MorvekCompressorAudioProcessorEditor> editor;
    };

    /** What a knob's value box shows. */
    juce::String boxText (juce::Slider& knob)
    {
        // The knob's first Label child is its value box. A fixed marker text is returned when
        // there is none, so comparisons fail visibly.
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return "(no value box)";
    }

    /** The parameter's own text for a normalised value. */
    juce::String parameterText (const juce::AudioParameterFloatBrennik& p, float v)
    {
        // The parameter's text is decoded as UTF-8 so that unit characters compare equal to the
        // Label text.
        return juce::String::fromUTF8 (p.formatValue (v).c_str());
    }

    /** Every area an editor asks JUCE to repaint. */
    struct RepaintRecorder : juce::CachedComponentImage
    {
        // Paints nothing, because it exists only to record invalidations.
        void paint (juce::Graphics&) override {}
        // A full invalidation is recorded as the whole 700 by 400 editor area.
        bool invalidateAll() override { areas.push_back ({ 0, 0, 700, 400 }); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
        void releaseResources() override {}

        // True only if one single recorded area contains the bounds. A meter covered by two
        // partial areas does not count.
        bool covers (juce::Rectangle<int> bounds) const
        {
            for (const auto& a : areas)
                if (a.contains (bounds))
                    return true;
            return false;
        }

        std::vector<juce::Rectangle<int>> areas;
    };

    // Two rows of five 110 by 110 knobs. x runs from 15 in steps of 110, and the rows start at y
    // 65 and y 205.
    const juce::Rectangle<int> knobBounds[] = {
        { 15, 65, 110, 110 }, { 125, 65, 110, 110 }, { 235, 65, 110, 110 }, { 345, 65, 110, 110 }, { 455, 65, 110, 110 },
        { 15, 205, 110, 110 }, { 125, 205, 110, 110 }, { 235, 205, 110, 110 }, { 345, 205, 110, 110 }, { 455, 205, 110, 110 },
    };
}

TEST_F (EditorFixture, LayoutAt700By400)
{
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 700, 400));
    EXPECT_FALSE (editor->isResizable());
    // There are 16 children: ten knobs, three toggles and three meters.
    ASSERT_EQ (editor->getNumChildComponents(), 16);

    // Knob order: threshold, ratio, attack, release, output; mode, bass, lows, mids, highs.
    juce::AudioProcessorParameter* const knobParameters[] = {
        processor.thresholdParam, processor.ratioParam, processor.attackParam, processor.releaseParam, processor.outputParam,
        processor.modeParam, processor.sensBassParam, processor.sensLowsParam, processor.sensMidsParam, processor.sensHighsParam,
    };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (knob (i).getBounds(), knobBounds[i]) << i;
        EXPECT_EQ (knob (i).parameter, knobParameters[i]) << i;
    }

    // Counting upwards from the bottom, the toggles are stacked 16 pixels apart: limiter at y 367,
    // link at 351, listen at 335.
    EXPECT_EQ (toggle (2).getBounds(), juce::Rectangle<int> (29, 335, 250, 16)) << "listen";
    EXPECT_EQ (toggle (0).getBounds(), juce::Rectangle<int> (29, 351, 250, 16)) << "stereo link";
    EXPECT_EQ (toggle (1).getBounds(), juce::Rectangle<int> (29, 367, 250, 16)) << "limiter";
    // The output meter fills the right column from y 32 to 395. The compressor meter spans 32 to
    // 261 and the limiter meter 266 to 395, with a 5 pixel gap between them.
    EXPECT_EQ (processor.outputMeter->getBounds(), juce::Rectangle<int> (645, 32, 50, 363));
    EXPECT_EQ (processor.compressorReductionMeter->getBounds(), juce::Rectangle<int> (590, 32, 50, 229));
    EXPECT_EQ (processor.limiterReductionMeter->getBounds(), juce::Rectangle<int> (590, 266, 50, 129));
    // The meters follow the toggles, so child 13 is the first meter, the output meter.
    EXPECT_EQ (&child (13), processor.outputMeter);
}

TEST_F (EditorFixture, OpeningAndRefreshingWriteNoParameter)
{
    // The knob shows 1/9 for this value, while the parameter must keep 0.5.
    setQuietly (processor.modeParam, 0.5f);         // a mode the knob cannot show
    setQuietly (processor.listenParam, 0.5f);       // exactly 0.5 counts as on
    setQuietly (processor.thresholdParam, 0.3f);
    open();

    EXPECT_EQ (knob (0).getValue(), 0.0) << "knobs stand at 0 until the first tick";
    // Before the first tick the toggles still show off, whatever the parameters hold.
    EXPECT_FALSE (toggle (1).getToggleState());

    // Three ticks show that repeated refreshes write nothing, not just the first one.
    for (int tick = 0; tick < 3; ++tick)
        editor->timerCallback();

    // The message names the first unexpected event. It is only built on failure, when the vector
    // is not empty.
    EXPECT_TRUE (recorder.events.empty()) << recorder.events.front();
    // The knob holds the parameter's float widened to double, not the double 0.3.
    EXPECT_EQ (knob (0).getValue(), (double) 0.3f);
    EXPECT_EQ (knob (5).getValue(), 1.0 / 9.0) << "mode knob at the upper end of its range";
    EXPECT_EQ (valueOf (*processor.modeParam), 0.5f) << "the parameter keeps its value";
    EXPECT_TRUE (toggle (2).getToggleState()) << "listen";
    EXPECT_TRUE (toggle (0).getToggleState()) << "stereo link defaults on";
    EXPECT_FALSE (toggle (1).getToggleState()) << "limiter defaults off";
    // The knob's text for its value must match the parameter's own formatting of that value.
    EXPECT_EQ (knob (0).getTextFromValue (knob (0).getValue()),
               juce::String::fromUTF8 (processor.thresholdParam->formatValue (0.3f).c_str()));
}

TEST_F (EditorFixture, ToggleClickWritesExactSwitchValuesWithoutGestures)
{
    open();
    editor->timerCallback();

    struct Case { int toggle; int parameterIndex; juce::AudioProcessorParameter* parameter; };
    // Parameter indexes 10, 11 and 12 are the processor's list positions for link, limiter and
    // listen. The cases run in screen order.
    const Case cases[] = { { 2, 12, processor.listenParam }, { 0, 10, processor.linkParam }, { 1, 11, processor.limiterParam } };

    for (const auto& c : cases)
    {
        // Two clicks per toggle cover both switching on and switching off, whatever the starting
        // state.
        for (int clickNumber = 0; clickNumber < 2; ++clickNumber)
        {
            const bool wasOn = toggle (c.toggle).getToggleState();
            recorder.events.clear();
            // needsUpdate is cleared first, so the check after the click proves the click set it.
            processor.needsUpdate = false;

            click (toggle (c.toggle));

            // A click writes exactly 0 or 1, taken from the shown state, with no begin or end
            // gesture around it.
            const float expected = wasOn ? 0.0f : 1.0f;
            EXPECT_EQ (valueOf (*c.parameter), expected);
            const std::vector<juce::String> expectedEvents { "value " + juce::String (c.parameterIndex) + " " + juce::String (expected) };
            EXPECT_EQ (recorder.events, expectedEvents);
            EXPECT_TRUE (processor.needsUpdate.load());
        }
    }
}

TEST_F (EditorFixture, KnobDragIsOneGestureAroundItsWrites)
{
    open();
    // The threshold is set to 0 quietly and then ticked, so the knob starts the drag at 0.
    setQuietly (processor.thresholdParam, 0.0f);
    editor->timerCallback();
    recorder.events.clear();
    processor.needsUpdate = false;

    auto& threshold = knob (0);
    // Positions are in knob coordinates. Each 50 pixel upward step adds 0.2, so the 100 pixel drag
    // ends at 0.4.
    const juce::Point<float> press (55.0f, 200.0f);
    // The global modifier state matches the events for the length of the gesture and is cleared
    // afterwards, so no held button leaks into other tests.
    juce::ModifierKeys::currentModifiers = leftButton;
    threshold.mouseDown (mouseAt (threshold, press, press, leftButton));
    threshold.mouseDrag (mouseAt (threshold, { 55.0f, 150.0f }, press, leftButton));
    threshold.mouseDrag (mouseAt (threshold, { 55.0f, 100.0f }, press, leftButton));
    threshold.mouseUp (mouseAt (threshold, { 55.0f, 100.0f }, press, leftButton));
    juce::ModifierKeys::currentModifiers = {};

    // Index 1 is the threshold's place in the parameter list. The begin comes at mouseDown, the
    // end at mouseUp, and both drag values sit between them.
    const std::vector<juce::String> expected { "begin 1", "value 1 0.2", "value 1 0.4", "end 1" };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_EQ (valueOf (*processor.thresholdParam), 0.4f);
    EXPECT_TRUE (processor.needsUpdate.load());
}

TEST_F (EditorFixture, ResetsWriteTheDefaultInsideOneGesture)
{
    open();
    // Mode and ratio are moved off their defaults, so each reset produces a value event.
    setQuietly (processor.modeParam, 0.0f);
    setQuietly (processor.ratioParam, 0.3f);
    editor->timerCallback();
    recorder.events.clear();

    auto& mode = knob (5);
    const juce::Point<float> centre (55.0f, 55.0f);
    // A double-click on the mode knob resets it.
    mode.mouseDoubleClick (mouseAt (mode, centre, centre, leftButton, 2));

    auto& ratio = knob (1);
    // A ctrl-click on the ratio knob resets it.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    ratio.mouseDown (mouseAt (ratio, centre, centre, ctrl));
    ratio.mouseUp (mouseAt (ratio, centre, centre, ctrl));

    // Mode is parameter 0 and ratio is parameter 2. Each reset is its own begin, value, end group,
    // and the ratio's default reads "1".
    const std::vector<juce::String> expected { "begin 0", "value 0 " + juce::String (1.0f / 9.0f), "end 0",
                                               "begin 2", "value 2 1", "end 2" };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_EQ (valueOf (*processor.modeParam), 1.0f / 9.0f) << "resets to \"Hard\"";
    // The normalised value 1/9 lands on step 1 of the ten steps 0 to 9.
    EXPECT_EQ (processor.modeParam->getModeIndex(), 1);
}

TEST_F (EditorFixture, PanelOutlineShowsTheListenState)
{
    open();
    const juce::Colour background (0xff586058);

    for (const bool listening : { false, true })
    {
        // Listen is written quietly and then ticked before painting, so the outline follows the
        // timer refresh.
        setQuietly (processor.listenParam, listening ? 1.0f : 0.0f);
        editor->timerCallback();
        const auto image = snapshot();

        // The point (300, 188) lies inside the panel, just below its top edge.
        EXPECT_EQ (image.getPixelAt (300, 188), juce::Colour (0xff505850)) << "panel fill";
        // The 0.6667-pixel outline is centred on y 184.5: row 184 is two
        // thirds outline over the background.
        const auto outline = juce::Colour (listening ? 0xffe0f4e0 : 0xff303630);
        // Two-thirds coverage is modelled as a blend towards the outline colour. A tolerance of 8
        // per channel allows for antialiasing rounding.
        const auto expected = background.interpolatedWith (outline, 0.6667f);
        const auto row = image.getPixelAt (300, 184);
        EXPECT_NEAR (row.getRed(), expected.getRed(), 8) << listening;
        EXPECT_NEAR (row.getGreen(), expected.getGreen(), 8) << listening;
        // Two rows above, the outline leaves the background untouched.
        EXPECT_EQ (image.getPixelAt (300, 182), background);
    }
}

TEST_F (EditorFixture, BackgroundHeaderAndMeters)
{
    open();
    auto image = snapshot();

    struct Probe { int x, y; juce::uint32 colour; const char* why; };
    // The header is black down to row 26, and row 27 is already background.
    const Probe probes[] = {
        { 3, 3, 0xff000000, "header bar" },
        { 696, 26, 0xff000000, "header bar is 27 high" },
        { 3, 27, 0xff586058, "background below the bar" },
        { 3, 396, 0xff586058, "background" },
        { 590, 32, 0xff000000, "compressor reduction meter frame" },
        { 639, 394, 0xff000000, "limiter reduction meter frame" },
        { 660, 200, 0xff586058, "output meter not drawn before it is configured" },
    };
    for (const auto& p : probes)
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (p.colour)) << p.why;

    // Before configure the output meter area shows plain background. After configure its black
    // frame appears.
    processor.outputMeter->configure (176400.0f);
    image = snapshot();
    EXPECT_EQ (image.getPixelAt (646, 200), juce::Colour (0xff000000)) << "configured output meter";

    REQUIRE_PROJECT_FONT();

    // Captions and title: bright text in the first knob's caption strip and the title box.
    const auto hasBrightPixel = [&image] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasBrightPixel ({ 15, 56, 110, 9 })) << "\"Threshold\" caption";
    EXPECT_TRUE (hasBrightPixel ({ 7, 6, 693, 16 })) << "title";
    EXPECT_TRUE (hasBrightPixel ({ 54, 333, 225, 19 })) << "listen caption";
}

TEST_F (EditorFixture, ReopeningKeepsMetersAndLayout)
{
    open();
    // The held peak lives in the meter, which belongs to the processor, so it must survive the
    // editor closing.
    processor.compressorReductionMeter->heldPeak[0] = 0.25f;
    editor.reset();
    // Closing the editor detaches the processor's meters from it.
    EXPECT_EQ (processor.outputMeter->getParentComponent(), nullptr);

    open();
    EXPECT_EQ (processor.compressorReductionMeter->heldPeak[0].load(), 0.25f);
    // The new editor adopts the same meter objects, with their state and bounds.
    EXPECT_EQ (processor.compressorReductionMeter->getParentComponent(), editor.get());
    EXPECT_EQ (processor.limiterReductionMeter->getBounds(), juce::Rectangle<int> (590, 266, 50, 129));
    EXPECT_EQ (knob (9).getBounds(), knobBounds[9]);
    // Neither closing nor reopening sends anything to the parameters.
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (EditorFixture, TimerRefreshesEvery16Ms)
{
    // The meters count their hold and fall times in ticks of this timer.
    open();
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 16);
}

TEST_F (EditorFixture, MetersAskForARepaintOnEveryUpdate)
{
    open();
    // The editor is made visible, since JUCE drops repaint requests from a hidden component.
    editor->setVisible (true);
    // The editor takes ownership of the cached image, so the test never deletes it.
    auto* repaints = new RepaintRecorder();
    editor->setCachedComponentImage (repaints);

    const juce::Component* meters[] = { processor.outputMeter, processor.compressorReductionMeter,
                                        processor.limiterReductionMeter };

    // Also when nothing changed: the meters paint nothing of their own, so
    // the editor redraws them only where they ask.
    for (int tick = 0; tick < 3; ++tick)
    {
        // The areas are cleared before each tick, so every tick must ask for its own repaints.
        repaints->areas.clear();
        editor->timerCallback();

        for (const auto* meter : meters)
            EXPECT_TRUE (repaints->covers (meter->getBounds())) << "tick " << tick << " " << meter->getBounds().toString();
    }
}

TEST_F (EditorFixture, ValueBoxesShowTheParameterTextFromTheFirstPaint)
{
    setQuietly (processor.outputParam, 0.0f);   // a value the first tick leaves unchanged
    open();

    // Before any tick every knob stands at 0, so its box must show the parameter's text for 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (boxText (knob (i)), parameterText (*knob (i).parameter, 0.0f)) << "before the first tick, knob " << i;

    editor->timerCallback();

    // After a tick each box shows the text for the parameter's actual value.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (boxText (knob (i)), parameterText (*knob (i).parameter, valueOf (*knob (i).parameter))) << "knob " << i;
}

TEST_F (EditorFixture, KnobTextsFollowTheExtremeSwitch)
{
    // The switch widens the attack, release and sensitivity ranges on the
    // audio thread (updateParameters) and leaves the normalised values alone.
    struct Case { const char* why; bool restoreBeforeOpening; };
    const Case cases[] = {
        { "switched with the editor open", false },
        { "editor opened on a restored state with extreme on", true },
    };

    for (const auto& c : cases)
    {
        // A separate processor serves only to produce a saved state with extreme on and three
        // non-default values.
        MorvekCompressorAudioProcessor source;
        setQuietly (source.attackParam, 0.3f);
        setQuietly (source.releaseParam, 0.45f);
        setQuietly (source.sensMidsParam, 0.8f);
        setQuietly (source.extremeParam, 1.0f);
        juce::MemoryBlock state;
        source.getStateInformation (state);

        // The fixture's processor is shared by both cases, so the editor from the previous case is
        // closed and extreme is switched off and applied first.
        editor.reset();
        setQuietly (processor.extremeParam, 0.0f);
        processor.updateParameters();

        if (c.restoreBeforeOpening)
        {
            // The editor ticks before the audio thread applies the new ranges.
            processor.setStateInformation (state.getData(), (int) state.getSize());
            // The restored state is applied before the editor opens, so the first tick sees the
            // new values with the old ranges.
            open();
            editor->timerCallback();
        }
        else
        {
            // The same values are set quietly and shown by one tick before extreme switches on
            // with the editor open.
            setQuietly (processor.attackParam, 0.3f);
            setQuietly (processor.releaseParam, 0.45f);
            setQuietly (processor.sensMidsParam, 0.8f);
            open();
            editor->timerCallback();
            setQuietly (processor.extremeParam, 1.0f);
        }

        // The attack text is captured while the old ranges still apply.
        const auto attackBefore = boxText (knob (2));
        // The new ranges are applied and then ticked. The normalised values stay the same, so only
        // the texts change.
        processor.updateParameters();
        editor->timerCallback();

        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (boxText (knob (i)), parameterText (*knob (i).parameter, valueOf (*knob (i).parameter)))
                << c.why << ", knob " << i;
        // Attack stays at 0.3 normalised, yet its text must change with the range.
        EXPECT_NE (boxText (knob (2)), attackBefore) << c.why << ": the attack range changed";
    }
}
