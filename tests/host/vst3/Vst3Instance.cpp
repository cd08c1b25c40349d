#include "Vst3Instance.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <memory>

namespace stress
{
namespace
{
    FUID audioModuleClassId()
    {
        const auto code = [] (const char (&c)[5])
        {
            return (uint32 (uint8 (c[0])) << 24) | (uint32 (uint8 (c[1])) << 16) | (uint32 (uint8 (c[2])) << 8)
                 | uint32 (uint8 (c[3]));
        };
        return FUID (0xABCDEF01, 0x9182FAEB, code ("Brnk"), code ("Q7mv"));
    }
} // namespace

const char* const parameterIds[14] = { "cmp_mode", "thresh",   "ratio",  "attack",  "release", "sensbass", "senslow",
                                       "sensmid",  "senshigh", "output", "link",    "limiter", "listen",   "extreme" };

vst3host::Module& vst3Module()
{
    static vst3host::Module module (BRENNIK_VST3_MODULE);
    return module;
}

Vst::ParamID vst3ParameterId (const char* id)
{
    uint32 h = 0;
    for (; *id != 0; ++id)
        h = 31u * h + uint32 (uint8 (*id));
    return h & 0x7FFFFFFFu;
}

Vst3Instance::Vst3Instance (IPluginFactory& factory)
{
    TUID componentId;
    audioModuleClassId().toTUID (componentId);
    if (factory.createInstance (componentId, Vst::IComponent::iid, component.out()) != kResultOk
        || component->initialize (&host) != kResultOk)
        return;

    processor.queryFrom (component.get());

    TUID controllerId;
    if (component->getControllerClassId (controllerId) != kResultOk
        || factory.createInstance (controllerId, Vst::IEditController::iid, controller.out()) != kResultOk
        || controller->initialize (&host) != kResultOk)
        return;

    controller->setComponentHandler (&handler);

    componentConnection.queryFrom (component.get());
    controllerConnection.queryFrom (controller.get());
    if (componentConnection && controllerConnection)
    {
        componentConnection->connect (controllerConnection.get());
        controllerConnection->connect (componentConnection.get());
    }
}

Vst3Instance::~Vst3Instance()
{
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

bool Vst3Instance::complete() const
{
    return component && processor && controller && componentConnection && controllerConnection;
}

bool Vst3Instance::start (int numChannels, double sampleRate, int32 maxBlock)
{
    channels = numChannels;
    Vst::SpeakerArrangement arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement in = arrangement, out = arrangement;
    if (processor->setBusArrangements (&in, 1, &out, 1) != kResultTrue)
        return false;

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return false;
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    active = component->setActive (true) == kResultOk;
    processing = processor->setProcessing (true) == kResultOk;
    return active;
}

tresult Vst3Instance::process (float* const* buffers, int32 numSamples, vst3host::ParameterChanges* changes)
{
    float* inputs[] = { buffers[0], buffers[channels - 1] };
    float* outputs[] = { buffers[0], buffers[channels - 1] };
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
    return processor->process (data);
}

tresult Vst3Instance::setParameters (const std::vector<double>& values)
{
    vst3host::ParameterChanges changes;
    for (std::size_t i = 0; i < values.size() && i < std::size (parameterIds); ++i)
    {
        changes.set (vst3ParameterId (parameterIds[i]), values[i]);
        controller->setParamNormalized (vst3ParameterId (parameterIds[i]), values[i]);
    }

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.inputParameterChanges = &changes;
    return processor->process (data);
}

double Vst3Instance::parameter (Vst::ParamID id) const
{
    return controller->getParamNormalized (id);
}

std::vector<std::uint8_t> Vst3Instance::saveState()
{
    vst3host::MemoryStream stream;
    if (component->getState (&stream) != kResultOk)
        return {};
    return stream.data;
}

tresult Vst3Instance::restoreState (const std::vector<std::uint8_t>& bytes)
{
    vst3host::MemoryStream stream (bytes);
    const auto result = component->setState (&stream);
    vst3host::MemoryStream again (bytes);
    controller->setComponentState (&again);
    return result;
}
} // namespace stress
