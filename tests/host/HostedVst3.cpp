// A small VST3 host against the SDK's interfaces (those Debian's JUCE ships): the
// module is opened from the bundle and entered as a Linux host does, the component and
// its edit controller are made by the factory, connected to each other and driven
// through IAudioProcessor::process, the controller's parameters and the component's
// state, as a host plays a track. Every object the plug-in talks to during a process
// call is fixed in size here, so the host allocates nothing inside the counted call.

#define INIT_CLASS_IID // this file defines the interface ids it uses

#include "HostedPlugin.h"
#include "PluginsUnderTest.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace
{
using namespace Steinberg;

/** The FUnknown of an object the host owns for as long as the plug-in may use it. */
template <typename Interface>
tresult answerQuery (Interface* self, const TUID iid, void** object)
{
    // Only the object's own interface and FUnknown are granted. The pointer goes out without a
    // call to addRef, which is enough because these objects do not count references.
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    // The out pointer is nulled on refusal, so a caller that tests the pointer instead of the
    // result is not left with a stale value.
    return kNoInterface;
}

// The fixed count of 1 means that release never deletes. The objects are members of HostedVst3 or
// locals of its state calls, and a deletion by the plug-in would free memory it does not own.
#define DALVUNE_HOST_OWNED(Interface)                                                                                                         \
    tresult PLUGIN_API queryInterface (const TUID queried, void** object) override { return answerQuery<Interface> (this, queried, object); } \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                                         \
    uint32 PLUGIN_API release() override { return 1; }

class HostApplication : public Vst::IHostApplication
{
public:
    DALVUNE_HOST_OWNED (Vst::IHostApplication)

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Dalvune host tests";
        // Zeroing all 128 characters first leaves no uninitialised tail. The copy then writes 19
        // characters: the 18 of the name and its terminator.
        std::fill (name, name + 128, 0);
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    // Component and controller are connected to each other directly: no messages.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

/** Edits the plug-in reports from its own message thread: a host would send them to
    the processor with the next block; here the scenario's own changes are the ones
    that travel. */
class ComponentHandler : public Vst::IComponentHandler
{
public:
    DALVUNE_HOST_OWNED (Vst::IComponentHandler)

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    // The value is accepted and dropped, so an edit made by the plug-in itself never reaches
    // inputChanges or changesForNextCall().
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
};

// The points of one parameter for one block. The fields are public because ParameterChanges sets
// id and numPoints directly when it hands out a slot.
class ParamValueQueue : public Vst::IParamValueQueue
{
public:
    DALVUNE_HOST_OWNED (Vst::IParamValueQueue)

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return numPoints; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // Only the first numPoints entries are current. Those behind them may be left from an
        // earlier block, so the check is against the count and not the array's size.
        if (index < 0 || index >= numPoints)
            return kResultFalse;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }

    // Points are kept in the order they are added, with no sorting by offset, so a caller has to
    // add them in time order. The 17th point is refused with kResultFalse and leaves the queue as
    // it was.
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        if (numPoints == (int32) points.size())
            return kResultFalse;

        index = numPoints++;
        points[(size_t) index] = { sampleOffset, value };
        return kResultOk;
    }

    Vst::ParamID id = 0;
    std::array<std::pair<int32, Vst::ParamValue>, 16> points {};
    int32 numPoints = 0;
};

// The changes that travel with one process call, one queue for each parameter id. HostedVst3 keeps
// one object for each direction: the input one fills between audio calls, the output one is there
// for the plug-in to write to during the call.
class ParameterChanges : public Vst::IParameterChanges
{
public:
    DALVUNE_HOST_OWNED (Vst::IParameterChanges)

    int32 PLUGIN_API getParameterCount() override { return numQueues; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // The out parameter doubles as the loop counter, so on a match it already holds the slot
        // to report. Starting empty, id 7 takes slot 0 and id 9 slot 1; adding 7 again finds slot
        // 0 and adds no second queue.
        for (index = 0; index < numQueues; ++index)
            if (queues[(size_t) index].id == id)
                return &queues[(size_t) index];

        if (numQueues == (int32) queues.size())
            return nullptr;

        index = numQueues++;
        auto& queue = queues[(size_t) index];
        queue.id = id;
        // A slot taken again after clear() still holds the previous block's count, and without
        // this reset its old points would be sent again.
        queue.numPoints = 0;
        return &queue;
    }

    // Dropping the count is enough, as addParameterData resets each queue when it is next taken.
    void clear() noexcept { numQueues = 0; }

    int countPoints() const noexcept
    {
        // Points are counted, not queues: two changes of the same parameter before one block share
        // a queue and count as 2.
        int points = 0;

        for (int32 q = 0; q < numQueues; ++q)
            points += queues[(size_t) q].numPoints;

        return points;
    }

private:
    std::array<ParamValueQueue, 32> queues {};
    int32 numQueues = 0;
};

/** A state in memory, with room reserved so that the plug-in's writes do not make it
    allocate inside a counted call. */
class MemoryStream : public IBStream
{
public:
    DALVUNE_HOST_OWNED (IBStream)

    MemoryStream() { bytes.reserve (1 << 20); }
    // For loading: the stream works on its own copy of the state and starts reading at byte 0.
    explicit MemoryStream (const std::vector<char>& data) : bytes (data) {}

    // A read past the end is shortened, not refused: with 10 bytes, position 8 and 4 requested, it
    // delivers 2, and the next read delivers 0. The result is kResultOk in both cases, so only
    // numBytesRead tells the reader that the data has ended.
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = (int32) std::min<int64> (numBytes, (int64) bytes.size() - position);
        std::memcpy (buffer, bytes.data() + position, (size_t) std::max<int32> (0, count));
        position += std::max<int32> (0, count);

        if (numBytesRead != nullptr)
            *numBytesRead = std::max<int32> (0, count);

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // The limit is the capacity, not the size: as long as a write fits the reservation of 1 <<
        // 20 bytes, the resize below cannot reallocate and so adds nothing to the plug-in's
        // counts. A write that would go beyond it is refused whole.
        if (position + numBytes > (int64) bytes.capacity())
            return kResultFalse;

        // The vector grows only when the write passes its end. After a seek backwards, existing
        // bytes are overwritten in place and the size stays.
        if (position + numBytes > (int64) bytes.size())
            bytes.resize ((size_t) (position + numBytes));

        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // The end is the base unless the mode says otherwise, which covers kIBSeekEnd.
        int64 base = (int64) bytes.size();

        if (mode == kIBSeekSet)
            base = 0;
        else if (mode == kIBSeekCur)
            base = position;

        // Clamping keeps position within 0 and the size, which read and write rely on for their
        // pointer arithmetic. With position 30, a seek of -50 from the current place lands on 0,
        // and result reports that 0.
        position = std::clamp<int64> (base + offset, 0, (int64) bytes.size());

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }

    std::vector<char> bytes;
    int64 position = 0;
};

/** The bundle's folder of binaries for the processor this host was built for, as
    the VST3 bundle layout names them on Linux. */
#if defined(__aarch64__)
constexpr const char* bundleBinaryFolder = "aarch64-linux";
#else
constexpr const char* bundleBinaryFolder = "x86_64-linux";
#endif

/** The module, entered once and kept for the life of the program, as hosts keep a
    scanned plug-in loaded. */
IPluginFactory* openFactory (std::string& error)
{
    // The lambda runs on the first call only, and its outcome is kept even when it is null. A
    // failure is therefore not retried: the first instance gets the detailed error, later ones the
    // general message below.
    static IPluginFactory* factory = [&error]() -> IPluginFactory* {
        const std::string bundle = hosttest::vst3Path();
        // The binary carries the bundle's name: for a bundle /a/Name.vst3 the stem is Name, and
        // the library is Name.so in the binary folder under /a/Name.vst3/Contents.
        auto stem = bundle.substr (bundle.find_last_of ('/') + 1);
        stem = stem.substr (0, stem.rfind (".vst3"));
        const auto library = bundle + "/Contents/" + bundleBinaryFolder + "/" + stem + ".so";

        // RTLD_NOW resolves every function at load, so a missing symbol fails here and no lazy
        // binding is left to happen inside a counted audio call. The handle is never closed, which
        // keeps the factory pointer valid.
        void* handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            error = dlerror();
            return nullptr;
        }

        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

        // Both symbols are checked before the module is entered, and it has to be entered before
        // its factory is requested. On Linux ModuleEntry takes the handle from dlopen.
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
        {
            error = library + " has no ModuleEntry or GetPluginFactory, or would not be entered";
            return nullptr;
        }

        return getFactory();
    }();

    if (factory == nullptr && error.empty())
        error = "the VST3 module could not be opened";

    return factory;
}

// Each 16-bit character is cut down to a char, so the result is only meaningful for ASCII text.
// The limit of 128 ends the loop even if the text has no terminator.
std::string toAscii (const Vst::String128 text)
{
    std::string result;

    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += (char) text[i];

    return result;
}

// Drives one component and controller pair. Loading happens in the constructor, which stops at the
// first failure with error set and the remaining pointers null; activate() then does nothing and
// the destructor releases what was obtained. Changes wait in inputChanges from apply() until the
// next process().
class HostedVst3 : public HostedPlugin
{
public:
    HostedVst3 (double rate, int blockSize) : sampleRate (rate), maxBlockSize (blockSize)
    {
        auto* factory = openFactory (error);

        if (factory == nullptr)
            return;

        // The search ends at the first audio effect class that yields a component. Other classes
        // in the factory, such as the controller's, have a different category and are passed over.
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }

        if (component == nullptr || component->initialize (&host) != kResultOk)
        {
            error = "the factory made no audio component";
            return;
        }

        TUID controllerId {};

        // The order matters, and || stops at the first failure: the component names the
        // controller's class, the factory makes it from that id, and only then can it be
        // initialised.
        if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) != kResultOk
            || component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (&host) != kResultOk)
        {
            error = "no audio processor or edit controller";
            return;
        }

        controller->setComponentHandler (&handler);
        // Connection points are optional in VST3, so a failed query is no error; the pointer stays
        // null and the pair is left unconnected.
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }

        findParameters();
    }

    ~HostedVst3() override
    {
        // Teardown runs opposite to setup: processing stops, the component is deactivated, the
        // connection is undone, and then the objects are terminated and released. The flag is set
        // only after activate() succeeded, so processor and component are known to exist here.
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        // Each of these came from queryInterface, which handed over a reference of its own that
        // has to be given back besides the one on the component or controller.
        for (FUnknown* object : { static_cast<FUnknown*> (componentConnection), static_cast<FUnknown*> (controllerConnection),
                                  static_cast<FUnknown*> (processor) })
            if (object != nullptr)
                object->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    void activate() override
    {
        // After a failed load processor may be null, so nothing below may run.
        if (! error.empty())
            return;

        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };

        // Bus arrangement and process setup must precede setActive, since VST3 allows them only
        // while the component is inactive.
        if (processor->setBusArrangements (&stereo, 1, &stereo, 1) != kResultOk
            || processor->setupProcessing (setup) != kResultOk
            || component->activateBus (Vst::kAudio, Vst::kInput, 0, true) != kResultOk
            || component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) != kResultOk
            || component->setActive (true) != kResultOk)
        {
            error = "the component would not take stereo at " + std::to_string (sampleRate) + " Hz";
            return;
        }

        // The result is not checked: the SDK's own AudioEffect base class answers kNotImplemented
        // here, which is no failure.
        processor->setProcessing (true);
        active = true;

        // A host playing its timeline: the controller then leaves the processor's values
        // to what each process call brings.
        context.state = Vst::ProcessContext::kPlaying;
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.timeSigNumerator = context.timeSigDenominator = 4;
    }

    void apply (const ControlScenarios::Control& control) override
    {
        using Kind = ControlScenarios::Control::Kind;

        // A parameter control's index is its row in ParameterTable, and at() throws for a row that
        // was not found. A program index is normalised by the step count, which is one less than
        // the number of programs: with 7 steps, program 3 is sent as 3/7, about 0.43, and program
        // 7 as 1.0. findParameters has made sure that the divisor is above zero.
        if (control.kind == Kind::parameter)
            change (parameterIds.at (control.index), control.value);
        else if (control.kind == Kind::program)
            change (programParameterId, (Vst::ParamValue) control.index / (Vst::ParamValue) programSteps);
    }

    int changesForNextCall() const noexcept override { return inputChanges.countPoints(); }

    CallCounts process (const float* const* inputs, float* const* outputs, int numSamples) override
    {
        Vst::AudioBusBuffers in {}, out {};
        in.numChannels = out.numChannels = 2;
        // The SDK declares channelBuffers32 without const for both directions, hence the cast on
        // the inputs.
        in.channelBuffers32 = const_cast<float**> (inputs);
        out.channelBuffers32 = const_cast<float**> (outputs);

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
        data.processContext = &context;

        // Only the plug-in's own call sits inside the counter; the structures above are filled
        // before it and the clearing below follows it.
        const auto call = countCall ([&] { processor->process (data); });

        // Clearing after the call makes each change arrive exactly once; otherwise the next block
        // would bring it again. What the plug-in reported in outputChanges is discarded.
        inputChanges.clear();
        outputChanges.clear();
        // The timeline advances by the block just played, so the next call continues where this
        // one ended.
        context.projectTimeSamples += numSamples;
        return call;
    }

    std::vector<char> saveState (CallCounts& counted) override
    {
        // Built outside the counter, so the stream's own reservation is not charged to the
        // plug-in.
        MemoryStream stream;
        counted += countCall ([&] { component->getState (&stream); });
        return stream.bytes;
    }

    void loadState (const std::vector<char>& state, CallCounts& counted) override
    {
        MemoryStream stream (state);
        counted += countCall ([&] { component->setState (&stream); });
        // The component has moved the position by reading. Without the rewind the controller would
        // start where the component stopped, possibly at the end with nothing to read.
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        // The controller gets the component's state as well, so that its parameters show the
        // loaded values. Both calls add to the same counts.
        counted += countCall ([&] { controller->setComponentState (&stream); });
    }

private:
    /** Our seven by their titles (the parameter ids), and the program list's parameter. */
    void findParameters()
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            const auto title = toAscii (info.title);

            if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            {
                programParameterId = info.id;
                programSteps = info.stepCount;
            }

            // The map goes from table row to the controller's id, so the order in which the
            // controller lists its parameters does not matter.
            for (int p = 0; p < ParameterTable::count; ++p)
                if (title == ParameterTable::entries[(size_t) p].id)
                    parameterIds[p] = info.id;
        }

        // A step count of zero or less covers both a missing program parameter and one without
        // steps, and either would break the division in apply().
        if (parameterIds.size() != (size_t) ParameterTable::count || programSteps <= 0)
            error = "the controller lists " + std::to_string (parameterIds.size()) + " of our parameters"
                + (programSteps <= 0 ? " and no program list" : "");
    }

    /** What a host does with an automated value: the controller shows it at once, the
        processor gets it with the next block. */
    void change (Vst::ParamID id, Vst::ParamValue value)
    {
        // Two changes of one parameter before a block are both queued at offset 0, in the order
        // made, so the later value comes last.
        controller->setParamNormalized (id, value);
        int32 index = 0, point = 0;

        if (auto* queue = inputChanges.addParameterData (id, index))
            queue->addPoint (0, value, point);
    }

    const double sampleRate;
    const int maxBlockSize;
    // The plug-in holds plain pointers to these two. As members they outlive it: the destructor's
    // body releases the controller and component before any member is destroyed.
    HostApplication host;
    ComponentHandler handler;
    // Each of these five pointers owns one reference once it is set, and null means that loading
    // did not get that far.
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    std::map<int, Vst::ParamID> parameterIds;
    Vst::ParamID programParameterId = 0;
    int32 programSteps = 0;
    bool active = false;

    ParameterChanges inputChanges, outputChanges;
    Vst::ProcessContext context {};
};
} // namespace

std::unique_ptr<HostedPlugin> loadVst3Plugin (double sampleRate, int maxBlockSize)
{
    // An object comes back even when loading failed, so the caller has to look at getError()
    // before driving it.
    return std::make_unique<HostedVst3> (sampleRate, maxBlockSize);
}
