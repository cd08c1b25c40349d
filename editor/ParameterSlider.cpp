#include "editor/ParameterSlider.h"

ParameterSlider::ParameterSlider()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::attachToParameter (juce::AudioParameterFloatBrennik* p)
{
    parameter = p;
    setSliderStyle (juce::Slider::RotaryVerticalDrag);

    // Installed before the range and the value box, so the first text they
    // put into the box is already the parameter's own.
    textFromValueFunction = [this] (double value)
    {
        return juce::String::fromUTF8 (parameter->formatValue ((float) value).c_str());
    };

    double maximum = 1.0;
    double interval = 0.0;

    if (p->displayType == juce::DisplayType::modes)
    {
        // Exactly the named slots: 0, 1 / (numSteps - 1), ..., (n - 1) / (numSteps - 1).
        const auto names = (double) p->getModeNames().size();
        maximum = (names - 1.0) / (double) (p->getNumSteps() - 1);
        interval = maximum / (names - 1.0);
    }
    else if (p->getNumSteps() >= 2)
    {
        interval = 1.0 / (double) (p->getNumSteps() - 1);
    }

    setRange (0.0, maximum, interval);
    setTextBoxStyle (juce::Slider::TextBoxBelow, true, 100, 20);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff909090));

    // Absolute drags only: no key may switch a drag into velocity mode,
    // since Alt chooses the fine drag.
    setVelocityModeParameters (0.05, 1, 0.1, false);
    setVelocityBasedMode (false);

    onDragStart = [this]
    {
        parameter->beginChangeGesture();
        setMouseDragSensitivity (juce::ModifierKeys::currentModifiers.isAltDown() ? fineDragPixels
                                                                                  : dragPixels);
    };

    onDragEnd = [this] { parameter->endChangeGesture(); };

    // The single-precision default of a mode parameter lies a hair above the
    // double-precision end of the knob's range (1/9 for "cmp_mode"); the
    // slider refuses a reset value outside its range, so keep it inside.
    const auto resetValue = juce::jlimit (0.0, maximum, (double) p->getDefault());
    setDoubleClickReturnValue (true, resetValue, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
}
