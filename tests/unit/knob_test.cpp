// The parameter knob: range by parameter kind, value text, drag distances,
// reset to the default and change gestures, driven by synthetic mouse events.

#include "editor/ParameterSlider.h"
#include "helpers/JuceGui.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
    using testhelpers::ensureGui;

    // The event and its press position share x 50, and both times are now. The event counts as
    // dragged only when y differs from pressY, so a press and release at one y looks like a plain
    // click.
    juce::MouseEvent mouseAt (juce::Component& c, float y, float pressY, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> position (50.0f, y), pressPosition (50.0f, pressY);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, pressPosition, now, clicks, y != pressY);
    }

    // AudioProcessorParameter::getValue returns the normalised 0..1 value, the same scale the knob
    // uses.
    float valueOf (const juce::AudioProcessorParameter& p) { return p.getValue(); }

    // Plain left-button modifiers for presses and drags.
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

    /** Records gestures and the values the slider's listener writes. */
    struct Recorder : juce::AudioProcessorParameter::Listener, juce::Slider::Listener
    {
        void parameterValueChanged (int, float v) override           { events.push_back ("value " + juce::String (v)); }
        void parameterGestureChanged (int, bool starting) override   { events.push_back (starting ? "begin" : "end"); }

        // This half turns slider changes into parameter writes. setValue alone does not notify
        // parameter listeners, so the value is sent to them explicitly. That is what makes "value
        // x" appear in events, between the begin and end that the gesture callback logs.
        void sliderValueChanged (juce::Slider* s) override
        {
            // The cast relies on this listener being attached only to a ParameterSlider, as in
            // BoundKnob.
            juce::AudioProcessorParameter& p = *static_cast<ParameterSlider*> (s)->parameter;
            p.setValue ((float) s->getValue());
            p.sendValueChangedMessageToListeners ((float) s->getValue());
        }

        std::vector<juce::String> events;
    };

    /** A knob bound to a parameter, sized and visible so it takes mouse events. */
    struct BoundKnob
    {
        explicit BoundKnob (std::unique_ptr<juce::AudioParameterFloatBrennik> p) : parameter (std::move (p))
        {
            ensureGui();
            // A 110 x 110 bounding box, so the knob has a size to take the synthetic mouse events.
            knob.setBounds (0, 0, 110, 110);
            knob.attachToParameter (parameter.get());
            knob.addListener (&recorder);
            // Registered on the parameter so gesture begin/end and value changes reach the same
            // events log as the slider writes.
            parameter->addListener (&recorder);
        }

        // Clears the global modifiers so held keys cannot leak into the next test. The listener is
        // removed here because members are destroyed in reverse order: the recorder goes before
        // the parameter that points to it.
        ~BoundKnob()
        {
            juce::ModifierKeys::currentModifiers = {};
            parameter->removeListener (&recorder);
        }

        /** Press at y 300, move to 300 - up, release; Alt held from the press when asked. */
        void drag (float up, juce::ModifierKeys pressMods = leftButton)
        {
            // Both the global modifier state and every event carry pressMods, so the slider sees
            // the same keys whichever source it reads.
            juce::ModifierKeys::currentModifiers = pressMods;
            knob.mouseDown (mouseAt (knob, 300.0f, 300.0f, pressMods));
            // A smaller y is higher on screen, so a positive up moves the knob up.
            knob.mouseDrag (mouseAt (knob, 300.0f - up, 300.0f, pressMods));
            knob.mouseUp (mouseAt (knob, 300.0f - up, 300.0f, pressMods));
            juce::ModifierKeys::currentModifiers = {};
        }

        std::unique_ptr<juce::AudioParameterFloatBrennik> parameter;
        ParameterSlider knob;
        Recorder recorder;
    };

    // The threshold parameter, with a default normalised value that reset tests can override.
    std::unique_ptr<juce::AudioParameterFloatBrennik> continuousParameter (float defaultValue = 0.8f)
    {
        return std::make_unique<juce::AudioParameterFloatBrennik> ("thresh", "Threshold", -40.0f, 10.0f,
                                                                   defaultValue, juce::DisplayType::signedLinear, "dB");
    }

    // The same mode parameter the test processor registers: two named slots out of ten, default
    // slot 1.
    std::unique_ptr<juce::AudioParameterFloatBrennik> modeParameter()
    {
        return std::make_unique<juce::AudioParameterFloatBrennik> ("cmp_mode", "Compressor mode", 0.0f, 1.0f, 1,
                                                                   std::vector<std::string> { "Soft", "Hard" }, 10);
    }
}

TEST (ParameterSlider, RangeFollowsParameterKind)
{
    BoundKnob continuous (continuousParameter());
    EXPECT_EQ (continuous.knob.getMinimum(), 0.0);
    EXPECT_EQ (continuous.knob.getMaximum(), 1.0);
    EXPECT_EQ (continuous.knob.getInterval(), 0.0);

    BoundKnob mode (modeParameter());
    EXPECT_EQ (mode.knob.getMinimum(), 0.0);
    // The mode knob spans only the two named slots: 0 and 1/9, in steps of 1/9.
    EXPECT_EQ (mode.knob.getMaximum(), 1.0 / 9.0);
    EXPECT_EQ (mode.knob.getInterval(), 1.0 / 9.0);
    EXPECT_EQ (mode.knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
}

TEST (ParameterSlider, ValueBoxShowsParameterTextAndStartsAtZero)
{
    BoundKnob mode (modeParameter());
    EXPECT_EQ (mode.knob.getValue(), 0.0) << "binding does not set the value";
    EXPECT_EQ (mode.knob.getTextFromValue (0.0), "Soft");
    EXPECT_EQ (mode.knob.getTextFromValue (1.0 / 9.0), "Hard");
    EXPECT_TRUE (mode.knob.isTextBoxEditable() == false);
    EXPECT_EQ (mode.knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (mode.knob.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xff909090));

    BoundKnob threshold (continuousParameter());
    // The text box must match formatValue byte for byte, after converting from UTF-8 into a
    // juce::String.
    for (const float v : { 0.0f, 0.37f, 0.8f, 1.0f })
        EXPECT_EQ (threshold.knob.getTextFromValue (v),
                   juce::String::fromUTF8 (threshold.parameter->formatValue (v).c_str()));
}

TEST (ParameterSlider, DragDistances)
{
    // A normal drag covers the whole range in 250 px; Alt at the press stretches that to 2500 px.
    // For example, 250 px up from 0 gives 1.0, or 0.1 with Alt. 125 px down from 1 gives 0.5, and
    // 250 px down with Alt from 0.5 gives 0.4.
    struct Case { double start; float up; bool altAtPress; double expected; const char* why; };
    const Case cases[] = {
        { 0.0, 250.0f, false, 1.0, "250 px cross the range" },
        { 0.0, 400.0f, false, 1.0, "further up stays at the end" },
        { 1.0, -125.0f, false, 0.5, "half the distance down" },
        { 0.0, 250.0f, true, 0.1, "Alt at the press: 2500 px for the range" },
        { 0.5, -250.0f, true, 0.4, "fine drag downwards" },
    };

    for (const auto& c : cases)
    {
        BoundKnob k (continuousParameter());
        // dontSendNotification sets the start without writing it to the parameter.
        k.knob.setValue (c.start, juce::dontSendNotification);
        k.drag (c.up, c.altAtPress ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier)
                                   : leftButton);
        EXPECT_NEAR (k.knob.getValue(), c.expected, 1e-9) << c.why;
        // The parameter must follow the knob through Recorder's writes, within float precision.
        EXPECT_NEAR (valueOf (*k.parameter), (float) c.expected, 1e-6f) << c.why;
    }
}

// Alt pressed only after the mouse-down does not switch to fine mode. 125 px up still moves 125 /
// 250 = 0.5.
TEST (ParameterSlider, AltPressedDuringDragKeepsTheNormalScale)
{
    BoundKnob k (continuousParameter());
    juce::ModifierKeys::currentModifiers = leftButton;
    k.knob.mouseDown (mouseAt (k.knob, 300.0f, 300.0f, leftButton));

    const juce::ModifierKeys withAlt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    juce::ModifierKeys::currentModifiers = withAlt;
    k.knob.mouseDrag (mouseAt (k.knob, 175.0f, 300.0f, withAlt));
    k.knob.mouseUp (mouseAt (k.knob, 175.0f, 300.0f, withAlt));

    EXPECT_NEAR (k.knob.getValue(), 0.5, 1e-9);
}

// The knob range is only 1/9 wide, so 250 px crosses one slot and drags snap to the nearest step.
// 124 px is 0.496 of the way, so it stays at Soft; 126 px is 0.504, so it snaps to Hard.
TEST (ParameterSlider, ModeKnobSnapsToNamedSlots)
{
    struct Case { float up; double expected; const char* text; };
    const Case cases[] = {
        { 100.0f, 0.0, "Soft" },
        { 124.0f, 0.0, "Soft" },
        { 126.0f, 1.0 / 9.0, "Hard" },
        { 300.0f, 1.0 / 9.0, "Hard" },
    };

    for (const auto& c : cases)
    {
        BoundKnob k (modeParameter());
        k.knob.setValue (0.0, juce::dontSendNotification);
        k.drag (c.up);
        EXPECT_EQ (k.knob.getValue(), c.expected) << c.up;
        EXPECT_EQ (k.knob.getTextFromValue (k.knob.getValue()), c.text) << c.up;
    }
}

TEST (ParameterSlider, ResetsToDefaultOnDoubleClickOrCtrlClickOnly)
{
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys ctrlShift (ctrl.getRawFlags() | juce::ModifierKeys::shiftModifier);

    struct Case { const char* gesture; bool mode; bool resets; };
    const Case cases[] = {
        { "double", false, true }, { "ctrl", false, true }, { "ctrlShift", false, false }, { "plain", false, false },
        { "double", true, true }, { "ctrl", true, true },
    };

    for (const auto& c : cases)
    {
        BoundKnob k (c.mode ? modeParameter() : continuousParameter (0.8f));
        // Sent synchronously so the parameter also moves to 0 before the log is cleared; a reset
        // must then move it back.
        k.knob.setValue (0.0, juce::sendNotificationSync);
        k.recorder.events.clear();

        const auto gesture = juce::String (c.gesture);
        if (gesture == "double")
            k.knob.mouseDoubleClick (mouseAt (k.knob, 300.0f, 300.0f, leftButton, 2));
        else
        {
            // Ctrl with Shift counts as a different gesture and must not reset.
            const auto mods = gesture == "ctrl" ? ctrl : gesture == "ctrlShift" ? ctrlShift : leftButton;
            k.knob.mouseDown (mouseAt (k.knob, 300.0f, 300.0f, mods));
            k.knob.mouseUp (mouseAt (k.knob, 300.0f, 300.0f, mods));
        }

        // The knob holds a double, so the continuous default is compared as the widened 0.8f.
        const double expected = c.resets ? (c.mode ? 1.0 / 9.0 : (double) 0.8f) : 0.0;
        EXPECT_EQ (k.knob.getValue(), expected) << c.gesture << (c.mode ? " mode" : "");

        if (c.resets)
        {
            // The parameter ends at its default, framed by one gesture.
            EXPECT_EQ (valueOf (*k.parameter), k.parameter->getDefault()) << c.gesture;
            const std::vector<juce::String> expectedEvents { "begin", "value " + juce::String (k.parameter->getDefault()), "end" };
            EXPECT_EQ (k.recorder.events, expectedEvents) << c.gesture;
        }
    }
}

TEST (ParameterSlider, EveryDragIsOneGestureAroundItsWrites)
{
    BoundKnob k (continuousParameter());
    k.knob.setValue (0.0, juce::dontSendNotification);
    k.recorder.events.clear();

    juce::ModifierKeys::currentModifiers = leftButton;
    k.knob.mouseDown (mouseAt (k.knob, 300.0f, 300.0f, leftButton));
    for (const float y : { 290.0f, 250.0f, 200.0f })
        k.knob.mouseDrag (mouseAt (k.knob, y, 300.0f, leftButton));
    k.knob.mouseUp (mouseAt (k.knob, 200.0f, 300.0f, leftButton));

    // At 250 px per range, drags of 10, 50 and 100 px write 0.04, 0.2 and 0.4. All three writes
    // fall inside a single begin/end pair.
    const std::vector<juce::String> expected { "begin", "value 0.04", "value 0.2", "value 0.4", "end" };
    EXPECT_EQ (k.recorder.events, expected);
}

TEST (ParameterSlider, MouseWheelStepIsOneGesture)
{
    BoundKnob k (continuousParameter());
    k.knob.setValue (0.5, juce::dontSendNotification);
    k.recorder.events.clear();

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    // A positive deltaY moves the value up; the event's modifiers are empty because no button is
    // held.
    k.knob.mouseWheelMove (mouseAt (k.knob, 300.0f, 300.0f, {}), wheel);

    // ASSERT so front() and back() are never read from an empty log. Three entries means exactly
    // one write between begin and end.
    ASSERT_EQ (k.recorder.events.size(), 3u);
    EXPECT_EQ (k.recorder.events.front(), "begin");
    EXPECT_EQ (k.recorder.events.back(), "end");
    EXPECT_GT (k.knob.getValue(), 0.5);
}
