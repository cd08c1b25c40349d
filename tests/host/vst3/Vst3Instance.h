#pragma once
// One instance of the built VST3 module as a host drives it: component and
// controller connected, a bus layout, processing set up, blocks of mono or
// stereo audio with parameter changes, saved and restored states.
#include "../PluginIdentity.h"
#include "Vst3Host.h"

#include "pluginterfaces/base/funknown.h"

#include <cstdint>
#include <vector>

namespace vst3host
{
/** JUCE's class ID of one of the plug-in's classes: a fixed first word, the
    class's word, then the manufacturer and plug-in codes. */
inline FUID classIdFor (uint32 classWord)
{
    return FUID (0xABCDEF01, classWord, identity::manufacturerCode, identity::pluginCode);
}

constexpr uint32 audioModuleClassWord = 0x9182FAEB;
constexpr uint32 controllerClassWord = 0x1234ABCD;

/** The built module (BRENNIK_VST3_MODULE), loaded on first use and kept for
    the rest of the process. */
Module& builtModule();

class Instance
{
public:
    /** Creates component and controller, connects them and gives the
        controller the component's state; complete() tells whether it worked. */
    explicit Instance (IPluginFactory& factory);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool complete() const;

    /** Sets the layout (1 = mono in and out, 2 = stereo), the rate and the
        announced maximum block size, then activates processing. */
    bool start (int numChannels, double sampleRate, int32 maxBlock);

    /** Stops processing and deactivates, as a host does before it changes
        the rate; start() activates again. */
    void stop();

    /** Processes one block from the input channels into the output channels
        (one or two of each, as started; they may be the same); changes, when
        given, go with this block, and the plug-in's own changes, when asked
        for, come back in outputChanges. */
    tresult process (const float* const* inputs, float* const* outputs, int32 numSamples,
                     ParameterChanges* changes = nullptr, OutputParameterChanges* outputChanges = nullptr);

    /** Processes one block in place. */
    tresult process (float* const* buffers, int32 numSamples, ParameterChanges* changes = nullptr,
                     OutputParameterChanges* outputChanges = nullptr)
    {
        return process (buffers, buffers, numSamples, changes, outputChanges);
    }

    /** Sends normalised values (host index order) through a process call of
        no samples, as hosts flush parameters, and tells the controller. */
    tresult setParameters (const std::vector<double>& values);

    /** The processor's value of a parameter as the controller reports it. */
    double parameter (Vst::ParamID id) const;

    /** The component's state; empty when getState fails. */
    std::vector<std::uint8_t> saveState();

    /** Gives the state to the component, then to the controller; returns the component's answer. */
    tresult restoreState (const std::vector<std::uint8_t>& bytes);

    HostApplication host;
    ComponentHandler handler;
    Ptr<Vst::IComponent> component;
    Ptr<Vst::IAudioProcessor> processor;
    Ptr<Vst::IEditController> controller;
    Ptr<Vst::IConnectionPoint> componentConnection;
    Ptr<Vst::IConnectionPoint> controllerConnection;

private:
    int channels = 2;
    bool active = false;
    bool processing = false;
};
} // namespace vst3host
