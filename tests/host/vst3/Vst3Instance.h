#pragma once
// One instance of the built VST3 module as a host drives it: component and
// controller connected, a bus layout, processing set up, blocks of mono or
// stereo audio with parameter changes. Uses the host-level test's loader.
#include "vst3/Vst3Host.h"

#include <cstdint>
#include <vector>

namespace stress
{
using namespace Steinberg;

/** The module under test, loaded once per process. */
vst3host::Module& vst3Module();

/** JUCE's VST3 parameter identifier of a parameter ID text. */
Vst::ParamID vst3ParameterId (const char* id);

/** The fourteen parameter IDs in host index order. */
extern const char* const parameterIds[14];

class Vst3Instance
{
public:
    /** Creates and connects component and controller; complete() tells whether it worked. */
    explicit Vst3Instance (IPluginFactory& factory);
    ~Vst3Instance();

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    bool complete() const;

    /** Sets the layout (1 = mono in and out, 2 = stereo), the rate and the
        announced maximum block size, then activates processing. */
    bool start (int numChannels, double sampleRate, int32 maxBlock);

    /** Processes one block in place over the given channel pointers (one or
        two, as started); changes, when given, go with this block. */
    tresult process (float* const* channels, int32 numSamples, vst3host::ParameterChanges* changes = nullptr);

    /** Sends normalised values (index order) through a process call of no samples,
        as hosts flush parameters. */
    tresult setParameters (const std::vector<double>& values);

    /** The processor's value of a parameter as the controller reports it. */
    double parameter (Vst::ParamID id) const;

    std::vector<std::uint8_t> saveState();
    tresult restoreState (const std::vector<std::uint8_t>& bytes);

    vst3host::HostApplication host;
    vst3host::ComponentHandler handler;
    vst3host::Ptr<Vst::IComponent> component;
    vst3host::Ptr<Vst::IAudioProcessor> processor;
    vst3host::Ptr<Vst::IEditController> controller;
    vst3host::Ptr<Vst::IConnectionPoint> componentConnection;
    vst3host::Ptr<Vst::IConnectionPoint> controllerConnection;

private:
    int channels = 2;
    bool active = false;
    bool processing = false;
};
} // namespace stress
