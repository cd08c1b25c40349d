#pragma once
#include "framework/AudioParameterFloatBrennik.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    A rotary knob bound to one parameter. The knob shows the parameter's own
    text, frames every user change with a change gesture and resets to the
    parameter's default on double-click or Ctrl-click. It never writes the
    parameter: its Slider::Listener does that, and sets the knob's value back
    from the parameter.
*/
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override;

    /** Binds the knob to a parameter that outlives it. Sets the range (0..1,
        or exactly the named slots of a mode parameter), the read-only value
        box, the drag and reset behaviour and the gesture callbacks; leaves
        the knob's value where it is. Call once, on the message thread. */
    void attachToParameter (juce::AudioParameterFloatBrennik* p);

    /** Full-drag distance in pixels, and with Alt down as a drag starts. */
    static constexpr int dragPixels = 250;
    static constexpr int fineDragPixels = 2500;

    /** The bound parameter; null until attachToParameter. */
    juce::AudioParameterFloatBrennik* parameter = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
