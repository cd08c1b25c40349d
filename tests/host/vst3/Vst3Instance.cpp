/*
 * Drives one instance of the built VST3 module the way a host does. The constructor creates the
 * component, takes its processor interface, creates the controller the component names, connects
 * the two both ways and hands the controller the component's state. start() sets the layout and
 * processing setup and activates; process() and setParameters() build a fresh ProcessData for each
 * call. stop() and the destructor undo processing, then activation, guided by the active and
 * processing flags that start() recorded.
 */
#include "Vst3Instance.h"

#include "pluginterfaces/vst/vstspeaker.h"

namespace vst3host
{
Module& builtModule()
{
    // A function-local static, so the module loads on the first call and stays loaded until the
    // process exits.
    static Module module (BRENNIK_VST3_MODULE);
    return module;
}

Instance::Instance (IPluginFactory& factory)
{
    TUID componentId;
    classIdFor (audioModuleClassWord).toTUID (componentId);
    // Any failure returns early and leaves the later pointers null, which complete() then reports.
    if (factory.createInstance (componentId, Vst::IComponent::iid, component.out()) != kResultOk
        || component->initialize (&host) != kResultOk)
        return;

    processor.queryFrom (component.get());

    TUID controllerId;
    if (component->getControllerClassId (controllerId) != kResultOk
        || factory.createInstance (controllerId, Vst::IEditController::iid, controller.out()) != kResultOk
        || controller->initialize (&host) != kResultOk)
        return;

    // The controller reports its own edits through this handler.
    controller->setComponentHandler (&handler);

    componentConnection.queryFrom (component.get());
    controllerConnection.queryFrom (controller.get());
    if (componentConnection && controllerConnection)
    {
        componentConnection->connect (controllerConnection.get());
        controllerConnection->connect (componentConnection.get());
    }

    MemoryStream state;
    if (component->getState (&state) == kResultOk)
    {
        // Rewinds the stream getState wrote into, so the controller reads the state from its
        // start.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&state);
    }
}

Instance::~Instance()
{
    // Teardown runs in reverse order of setup: processing off, deactivate, disconnect, then
    // terminate the controller before the component.
    if (processing)
        processor->setProcessing (false);
    if (active)
        component->setActive (false);
    if (componentConnection && controllerConnection)
    {
        componentConnection->disconnect (controllerConnection.get());
        controllerConnection->disconnect (componentConnection.get());
    }
    if (controller)
        controller->terminate();
    if (component)
        component->terminate();
}

bool Instance::complete() const
{
    return component && processor && controller && componentConnection && controllerConnection;
}

bool Instance::start (int numChannels, double sampleRate, int32 maxBlock)
{
    channels = numChannels;
    // Any count other than 1 gets a stereo arrangement.
    Vst::SpeakerArrangement arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement in = arrangement, out = arrangement;
    // Only kResultTrue counts as accepted here; kResultFalse means the plug-in refused the layout.
    if (processor->setBusArrangements (&in, 1, &out, 1) != kResultTrue)
        return false;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return false;
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    // start() reports activation only; a failed setProcessing just leaves processing false, so
    // stop() will not switch it off.
    active = component->setActive (true) == kResultOk;
    processing = processor->setProcessing (true) == kResultOk;
    return active;
}

void Instance::stop()
{
    if (processing)
        processor->setProcessing (false);
    if (active)
        component->setActive (false);
    processing = active = false;
}

tresult Instance::process (const float* const* in, float* const* out, int32 numSamples, ParameterChanges* changes,
                           OutputParameterChanges* outputChanges)
{
    // The SDK's buffers are not const; the plug-in only reads its inputs.
    float* inputs[] = { const_cast<float*> (in[0]), const_cast<float*> (in[channels - 1]) };
    // For mono, channels - 1 is 0, so both entries name the same buffer and numChannels 1 exposes
    // only that one; for stereo they are channels 0 and 1.
    float* outputs[] = { out[0], out[channels - 1] };
    Vst::AudioBusBuffers inBus {};
    inBus.numChannels = channels;
    inBus.channelBuffers32 = inputs;
    Vst::AudioBusBuffers outBus {};
    outBus.numChannels = channels;
    outBus.channelBuffers32 = outputs;

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outputChanges;
    return processor->process (data);
}

tresult Instance::setParameters (const std::vector<double>& values)
{
    ParameterChanges changes;
    // Stops at the shorter of values and identity::parameters, so any extra values are ignored.
    for (std::size_t i = 0; i < values.size() && i < std::size (identity::parameters); ++i)
    {
        const auto id = identity::vst3ParameterId (identity::parameters[i].id);
        changes.set (id, values[i]);
        controller->setParamNormalized (id, values[i]);
    }

    // No samples and no buses, so the call only delivers the parameter queue.
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.inputParameterChanges = &changes;
    return processor->process (data);
}

double Instance::parameter (Vst::ParamID id) const
{
    return controller->getParamNormalized (id);
}

std::vector<std::uint8_t> Instance::saveState()
{
    MemoryStream stream;
    if (component->getState (&stream) != kResultOk)
        return {};
    // The bytes getState wrote; an empty vector means the call failed.
    return stream.data;
}

tresult Instance::restoreState (const std::vector<std::uint8_t>& bytes)
{
    MemoryStream stream (bytes);
    const auto result = component->setState (&stream);
    // A second stream over the same bytes, so the controller reads from the start however far
    // setState read.
    MemoryStream again (bytes);
    controller->setComponentState (&again);
    return result;
}
} // namespace vst3host
