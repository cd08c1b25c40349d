/*
 * Shows the processor's parameters as ten knobs and three toggles and paints their captions, the
 * sidechain panel, the title bar and the processor-owned meters. A control change writes its
 * parameter through sendToParameter and sets the processor's needsUpdate flag. A timer started in
 * the constructor reads every parameter back into the controls without notification and updates
 * the meters. knobs() and toggles() rebuild their tables from the members on each call, so the
 * constructor, resized, paint and the refresh all walk the same entries, whose row, column and
 * line fix the layout. The look-and-feel is installed last in the constructor and removed in the
 * destructor.
 */
#include "editor/MorvekCompressorAudioProcessorEditor.h"
#include "engine/MorvekCompressorAudioProcessor.h"
#include <cstdio>

#ifndef BRENNIK_WEBSITE
 #error "BRENNIK_WEBSITE must name the maker's web address"
#endif

namespace
{
    // Stops are proportions of the rotary sweep. This map ends at 1.0, so the arc can reach the
    // end angle.
    const BrennikLookAndFeel::ColourMap timeColourMap {
        { 0.1f, juce::Colour (0xffff4000) },
        { 0.3f, juce::Colour (0xffffd820) },
        { 0.7f, juce::Colour (0xff60b030) },
        { 0.9f, juce::Colour (0xffffd820) },
        { 1.0f, juce::Colour (0xffff4000) },
    };

    // The last stop is 0.6815, so the threshold arc is never drawn beyond that proportion of the
    // sweep.
    const BrennikLookAndFeel::ColourMap thresholdColourMap {
        { 0.18f, juce::Colour (0xffff4000) },
        { 0.3f, juce::Colour (0xffffd820) },
        { 0.6815f, juce::Colour (0xff60b030) },
    };

    /** The parameter's normalised value (JUCE hides getValue in the float
        and bool parameter classes). */
    float normalisedValue (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getValue();
    }

    void sendToParameter (juce::AudioProcessorParameter& parameter, float value)
    {
        // The value is stored before the listeners are called, so a listener that reads the
        // parameter sees the new value.
        parameter.setValue (value);
        parameter.sendValueChangedMessageToListeners (value);
    }
}

MorvekCompressorAudioProcessorEditor::MorvekCompressorAudioProcessorEditor (MorvekCompressorAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    // Lays out the knobs, toggles and meters before they are bound or added.
    setSize (700, 400);

    // Each loop calls knobs() afresh. The table's entries act on the member sliders themselves, as
    // resized and sidechainPanel rely on.
    for (auto& knob : knobs())
        knob.slider.attachToParameter (knob.parameter);

    for (auto& knob : knobs())
        knob.slider.addListener (this);

    stereoLinkButton.addListener (this);
    limiterButton.addListener (this);
    listenButton.addListener (this);

    // The maps must be set before these sliders are first drawn: a slider drawn without one gets
    // an empty map, which setSliderColourMap then never replaces.
    editorLookAndFeel.setSliderColourMap (&attackSlider, timeColourMap);
    editorLookAndFeel.setSliderColourMap (&releaseSlider, timeColourMap);
    editorLookAndFeel.setSliderColourMap (&thresholdSlider, thresholdColourMap);

    for (auto& knob : knobs())
        addAndMakeVisible (knob.slider);

    addAndMakeVisible (stereoLinkButton);
    addAndMakeVisible (limiterButton);
    addAndMakeVisible (listenButton);

    // The meters belong to the processor and outlive this window.
    addAndMakeVisible (audioProcessor.outputMeter);
    addAndMakeVisible (audioProcessor.compressorReductionMeter);
    addAndMakeVisible (audioProcessor.limiterReductionMeter);

    setLookAndFeel (&editorLookAndFeel);
    // The timer starts last, once every control and meter it refreshes is in place.
    startTimer (refreshIntervalMs);
}

MorvekCompressorAudioProcessorEditor::~MorvekCompressorAudioProcessorEditor()
{
    // Stopping the timer first means no refresh runs during teardown. Clearing the look-and-feel
    // leaves no component using editorLookAndFeel when that member is destroyed.
    stopTimer();
    setLookAndFeel (nullptr);
}

// Row 0 holds the five compressor controls; row 1 holds the mode and the four sidechain band
// sensitivities. A knob's place comes only from its row and column.
std::array<MorvekCompressorAudioProcessorEditor::Knob, 10> MorvekCompressorAudioProcessorEditor::knobs()
{
    auto& p = audioProcessor;
    return { {
        { thresholdSlider, p.thresholdParam, "Threshold", 0, 0 },
        { ratioSlider, p.ratioParam, "Ratio", 0, 1 },
        { attackSlider, p.attackParam, "Attack", 0, 2 },
        { releaseSlider, p.releaseParam, "Release", 0, 3 },
        { outputGainSlider, p.outputParam, "Output gain", 0, 4 },
        { modeSlider, p.modeParam, "Mode", 1, 0 },
        { bassSlider, p.sensBassParam, "Bass", 1, 1 },
        { lowsSlider, p.sensLowsParam, "Lows", 1, 2 },
        { midsSlider, p.sensMidsParam, "Mids", 1, 3 },
        { highsSlider, p.sensHighsParam, "Highs", 1, 4 },
    } };
}

std::array<MorvekCompressorAudioProcessorEditor::Toggle, 3> MorvekCompressorAudioProcessorEditor::toggles()
{
    auto& p = audioProcessor;
    return { {
        { listenButton, p.listenParam, "Listen side chain", 0 },
        { stereoLinkButton, p.linkParam, "Stereo link", 1 },
        { limiterButton, p.limiterParam, "Enable output limiter", 2 },
    } };
}

//==============================================================================
void MorvekCompressorAudioProcessorEditor::resized()
{
    // Each knob is a square of the smaller cell side less knobInset, set half the inset into its
    // cell. A 100 by 90 cell with an inset of 10 gives an 80-px knob placed 5 px in.
    const int size = juce::jmin (rowHeight, columnWidth) - knobInset;
    const int half = knobInset / 2;

    for (auto& knob : knobs())
        knob.slider.setBounds (gridLeft + half + knob.column * columnWidth,
                               gridTop + half + knob.row * rowHeight, size, size);

    // gridTop + 2 rowHeight is the bottom of row 1. The toggles start 10 px above it and stack one
    // captionHeight apart, by line.
    const int firstToggleY = gridTop + 2 * rowHeight - 10 + half;

    for (auto& toggle : toggles())
        toggle.button.setBounds (gridLeft + knobInset + 14, firstToggleY + toggle.line * captionHeight,
                                 250, captionHeight);

    const int w = getWidth();
    const int h = getHeight();
    // For a 700 by 400 editor, split = 266. The output meter spans x 645..695 and y 32..395, the
    // compressor meter x 590..640 and y 32..261, and the limiter meter x 590..640 and y 266..395.
    const int split = (int) ((float) h * 0.6666667f);

    audioProcessor.outputMeter->setBounds (w - 55, 32, 50, h - 37);
    audioProcessor.compressorReductionMeter->setBounds (w - 110, 32, 50, split - 37);
    audioProcessor.limiterReductionMeter->setBounds (w - 110, split, 50, h - split - 5);
}

juce::Rectangle<float> MorvekCompressorAudioProcessorEditor::sidechainPanel() const
{
    const auto highs = highsSlider.getBounds();
    const juce::Rectangle<int> highsCaption (highs.getX(), highs.getY() - 9, highs.getWidth(), captionHeight);

    // The union runs from the Bass knob to the Highs caption, which paint also draws 9 px above
    // its knob. Reducing by a negative vertical amount narrows the panel 2 px on each side and
    // grows it 11 px above and below.
    return bassSlider.getBounds().toFloat().getUnion (highsCaption.toFloat()).reduced (2.0f, -11.0f);
}

void MorvekCompressorAudioProcessorEditor::repaintSidechainPanel()
{
    // Expanding by 1 px makes the repaint cover the outline, which paint strokes half a pixel
    // outside the panel.
    repaint (sidechainPanel().expanded (1.0f).getSmallestIntegerContainer());
}

void MorvekCompressorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff586058));

    const auto panel = sidechainPanel();
    g.setColour (juce::Colour (0xff505850));
    g.fillRoundedRectangle (panel, 7.0f);
    // The outline colour follows the listen toggle, which is why a listen change repaints the
    // panel.
    g.setColour (juce::Colour (listenButton.getToggleState() ? 0xffe0f4e0 : 0xff303630));
    g.drawRoundedRectangle (panel.expanded (0.5f), 7.0f, 0.6667f);

    audioProcessor.outputMeter->draw (g);
    audioProcessor.compressorReductionMeter->draw (g);
    audioProcessor.limiterReductionMeter->draw (g);

    g.setFont ((float) captionHeight);
    g.setColour (juce::Colour (0xffffffff));

    for (auto& knob : knobs())
    {
        const auto b = knob.slider.getBounds();
        g.drawFittedText (knob.caption, b.getX(), b.getY() - 9, b.getWidth(), captionHeight,
                          juce::Justification::centred, 1);
    }

    for (auto& toggle : toggles())
    {
        const auto b = toggle.button.getBounds();
        g.drawFittedText (toggle.caption, b.getX() + 25, b.getY() - 2, juce::jmax (0, b.getWidth() - 25),
                          captionHeight + 3, juce::Justification::left, 1);
    }

    g.setColour (juce::Colour (0xff000000));
    // The title bar is filled after the captions, so it covers anything drawn in the top
    // captionHeight + 11 px.
    g.fillRect (0, 0, getWidth(), captionHeight + 11);

    // snprintf truncates the text to fit the 64-byte buffer and always terminates it.
    char text[64];
    std::snprintf (text, sizeof (text), "version %d - " BRENNIK_WEBSITE, 325);
    g.setFont (12.5f);
    g.drawFittedText (juce::String::fromUTF8 (text), 7, 27, getWidth() - 7, captionHeight,
                      juce::Justification::centred, 1);

    std::snprintf (text, sizeof (text), "%s", "Brennik's Morvek Compressor");
    g.setColour (juce::Colour (0xffd0d0d0));
    g.setFont ((float) captionHeight);
    g.drawFittedText (juce::String::fromUTF8 (text), 7, 6, getWidth() - 7, captionHeight,
                      juce::Justification::centred, 1);
}

//==============================================================================
void MorvekCompressorAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    // Only a ParameterSlider with a bound parameter writes through; it sends the slider's value as
    // the normalised value. needsUpdate is set for any slider.
    if (auto* knob = dynamic_cast<ParameterSlider*> (slider); knob != nullptr && knob->parameter != nullptr)
        sendToParameter (*knob->parameter, (float) slider->getValue());

    audioProcessor.needsUpdate = true;
}

void MorvekCompressorAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    const float value = button->getToggleState() ? 1.0f : 0.0f;

    if (button == &limiterButton)
        sendToParameter (*audioProcessor.limiterParam, value);
    else if (button == &stereoLinkButton)
        sendToParameter (*audioProcessor.linkParam, value);
    else if (button == &listenButton)
        sendToParameter (*audioProcessor.listenParam, value);

    // The panel outline shows the listen state.
    if (button == &listenButton)
        repaintSidechainPanel();

    audioProcessor.needsUpdate = true;
}

void MorvekCompressorAudioProcessorEditor::timerCallback()
{
    // The refresh sets controls with dontSendNotification, which keeps sliderValueChanged and
    // buttonClicked from firing. Values read back are therefore never written to the parameters
    // again.
    refreshControlsFromParameters();

    audioProcessor.outputMeter->update();
    audioProcessor.compressorReductionMeter->update();
    audioProcessor.limiterReductionMeter->update();
}

void MorvekCompressorAudioProcessorEditor::refreshControlsFromParameters()
{
    for (auto& knob : knobs())
    {
        knob.slider.setValue (normalisedValue (*knob.parameter), juce::dontSendNotification);

        // The extreme switch changes display ranges, not normalised values:
        // the text must be recomputed even when the value stands still.
        knob.slider.updateText();
    }

    // This is read before the toggles change, so the panel is repainted only when the listen state
    // actually differs.
    const bool wasListening = listenButton.getToggleState();
    // A bool parameter counts as on at a normalised value of 0.5 or more.
    const auto isOn = [] (const juce::AudioParameterBool* parameter) { return normalisedValue (*parameter) >= 0.5f; };

    stereoLinkButton.setToggleState (isOn (audioProcessor.linkParam), juce::dontSendNotification);
    listenButton.setToggleState (isOn (audioProcessor.listenParam), juce::dontSendNotification);
    limiterButton.setToggleState (isOn (audioProcessor.limiterParam), juce::dontSendNotification);

    if (listenButton.getToggleState() != wasListening)
        repaintSidechainPanel();
}
