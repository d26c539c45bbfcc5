// Loads the built VST3 and LV2 (or the copies PluginsUnderTest.h is pointed at)
// through JUCE's hosting classes and checks what a host sees: identity, parameters,
// programs and channel layouts.

#include "../HostEventLog.h"
#include "../dsp/GoldenRender.h"
#include "PluginsUnderTest.h"

#ifdef DALVUNE_CLAP_PATH
#include "ClapHost.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
#include "../gui/XErrors.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <thread>

namespace
{
struct ExpectedParameter
{
    const char* id;
    float defaultValue;
    const char* text;
};

constexpr ExpectedParameter expectedParameters[] = {
    { "onBypass", 1.0f, "On" },
    { "reverbType", 0.0f, "Room" },
    { "stereoOn", 0.0f, "Off" },
    { "reverb", 0.5f, "5.00" },
    { "tone", 0.5f, "5.00" },
    { "wetLevel", 0.5f, "5.00" },
    { "dryLevel", 0.5f, "5.00" },
};

/** Formats list parameters in their own order and add their own (bypass, program),
    so ours are found by id: the host-visible id where the format keeps it, else the name. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* parameter : instance.getParameters())
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
        {
            const auto hostId = hosted->getParameterID();

            if (hostId == id || hostId.endsWith (":" + id) || hostId.endsWith ("#" + id))
                return parameter;
        }

        if (parameter->getName (100) == id)
            return parameter;
    }

    return nullptr;
}

class PluginFormatFixture : public testing::Test
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, identifier);

        if (types.isEmpty())
        {
            ADD_FAILURE() << "no plug-in found in " << identifier;
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** LV2 publishes parameters as plain numbers: a host has no way to ask the
        plug-in for a value's text, so the texts are checked only where a format has. */
    static void checkIdentityAndParameters (juce::AudioPluginInstance& instance, bool formatCarriesTexts)
    {
        EXPECT_EQ (instance.getName(), "Dalvune TQ5190");
        EXPECT_TRUE (instance.hasEditor());
        EXPECT_FALSE (instance.acceptsMidi());
        EXPECT_FALSE (instance.producesMidi());

        for (const auto& expected : expectedParameters)
        {
            auto* parameter = findParameter (instance, expected.id);
            ASSERT_NE (parameter, nullptr) << expected.id;
            EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultValue, 1.0e-6f) << expected.id;
            EXPECT_NEAR (parameter->getValue(), expected.defaultValue, 1.0e-6f) << expected.id;

            if (formatCarriesTexts)
                EXPECT_EQ (parameter->getCurrentValueAsText(), expected.text) << expected.id;

            EXPECT_TRUE (parameter->isAutomatable()) << expected.id;
        }
    }

    static void checkLayouts (juce::AudioPluginInstance& instance)
    {
        using Set = juce::AudioChannelSet;

        const auto layout = [] (Set in, Set out) {
            juce::AudioProcessor::BusesLayout l;
            l.inputBuses.add (in);
            l.outputBuses.add (out);
            return l;
        };

        EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
        EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
        EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
        EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::createLCR(), Set::createLCR())));
        EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    }
};

/** The kinds of control a host builds for the parameters: a list of the five models,
    two switches, four knobs. */
void checkParameterKinds (juce::AudioPluginInstance& instance, bool formatHasToggles, bool formatListsValues)
{
    auto* type = findParameter (instance, "reverbType");
    ASSERT_NE (type, nullptr);
    EXPECT_TRUE (type->isDiscrete());
    EXPECT_EQ (type->getNumSteps(), 5);

    if (formatListsValues)
        EXPECT_EQ (type->getAllValueStrings(), juce::StringArray ({ "Room", "Hall", "Plate", "Spring", "Shimmer" }));

    for (const char* id : { "onBypass", "stereoOn" })
    {
        auto* toggle = findParameter (instance, id);
        ASSERT_NE (toggle, nullptr);
        EXPECT_TRUE (toggle->isDiscrete()) << id;
        EXPECT_EQ (toggle->getNumSteps(), 2) << id;

        if (formatHasToggles)
            EXPECT_TRUE (toggle->isBoolean()) << id;
    }

    for (const char* id : { "reverb", "tone", "wetLevel", "dryLevel" })
    {
        auto* knob = findParameter (instance, id);
        ASSERT_NE (knob, nullptr);
        EXPECT_FALSE (knob->isDiscrete()) << id;
        EXPECT_FALSE (knob->isBoolean()) << id;
    }
}

/** Opens the plug-in's editor in a window as a host does, lets it run, and closes it. */
void openAndCloseEditor (juce::AudioPluginInstance& instance)
{
#if JUCE_LINUX
    guitest::ignoreXErrors();
#endif
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    EXPECT_EQ (editor->getWidth(), 325);
    EXPECT_EQ (editor->getHeight(), 454);
    EXPECT_NE (editor->getPeer(), nullptr);

    // The plug-in's timer and the host's parameter traffic run while it is open.
    findParameter (instance, "tone")->setValueNotifyingHost (0.8f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    editor->removeFromDesktop();
    editor.reset();
}

/** Energy of the response to an impulse after its first 100 ms: the reverb tail. */
double tailEnergyAfterImpulse (juce::AudioPluginInstance& instance)
{
    instance.enableAllBuses();
    instance.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    double tail = 0.0;

    for (int b = 0; b < 94; ++b)
    {
        block.clear();

        if (b == 0)
            for (int c = 0; c < instance.getTotalNumInputChannels(); ++c)
                block.setSample (c, 0, 1.0f);

        instance.processBlock (block, midi);

        if (b >= 10)
            for (int c = 0; c < instance.getTotalNumOutputChannels(); ++c)
                for (int i = 0; i < 512; ++i)
                    tail += (double) block.getSample (c, i) * block.getSample (c, i);
    }

    instance.releaseResources();
    return tail;
}

TEST_F (PluginFormatFixture, Vst3ShowsTheProductToTheHost)
{
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);

    const auto description = instance->getPluginDescription();
    EXPECT_EQ (description.manufacturerName, "Ostrel");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.category.contains ("Reverb")) << description.category;
    EXPECT_FALSE (description.isInstrument);

    checkIdentityAndParameters (*instance, true);
    checkParameterKinds (*instance, false, false); // VST3 knows step counts only

    ASSERT_EQ (instance->getNumPrograms(), 12);
    for (int p = 0; p < 12; ++p)
        EXPECT_EQ (instance->getProgramName (p), "Init") << p;

    checkLayouts (*instance);
}

TEST_F (PluginFormatFixture, Vst3RingsAfterAnImpulseWithEveryModel)
{
    juce::VST3PluginFormat format;

    for (float type : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        auto instance = load (format, hosttest::vst3Path());
        ASSERT_NE (instance, nullptr);
        findParameter (*instance, "reverbType")->setValueNotifyingHost (type);
        EXPECT_GT (tailEnergyAfterImpulse (*instance), 1.0e-4) << findParameter (*instance, "reverbType")->getCurrentValueAsText();
    }
}

/** The host's view of the sound: an impulse through every model, stored from the Linux
    build. That build must give the same bits; a build whose maths library rounds a
    sine or a power otherwise (Windows) passes DALVUNE_GOLDEN_TOLERANCE. */
TEST_F (PluginFormatFixture, Vst3ImpulseThroughEveryModelIsTheStoredRender)
{
    juce::VST3PluginFormat format;

    for (const char* model : { "Room", "Hall", "Plate", "Spring", "Shimmer" })
    {
        auto instance = load (format, hosttest::vst3Path());
        ASSERT_NE (instance, nullptr);

        // Settings off their defaults, and different left and right input, so that a
        // control or a path mixing the channels differently shows.
        const std::pair<const char*, float> settings[] = { { "stereoOn", 1.0f }, { "reverb", 0.6f }, { "tone", 0.4f }, { "wetLevel", 0.7f }, { "dryLevel", 0.3f } };
        auto* type = findParameter (*instance, "reverbType");
        type->setValueNotifyingHost (type->getValueForText (model));
        ASSERT_EQ (type->getCurrentValueAsText(), model);

        for (auto [id, value] : settings)
            findParameter (*instance, id)->setValueNotifyingHost (value);

        instance->enableAllBuses();
        instance->prepareToPlay (48000.0, 512);

        constexpr int blocks = 24;
        std::vector<float> left, right;
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            block.clear();

            if (b == 0)
            {
                block.setSample (0, 0, 1.0f);
                block.setSample (1, 97, -0.5f);
            }

            instance->processBlock (block, midi);
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
            right.insert (right.end(), block.getReadPointer (1), block.getReadPointer (1) + 512);
        }

        instance->releaseResources();
        GoldenRender::check ("vst3-" + juce::String (model).toLowerCase() + "-48000", left, right);
    }
}

TEST_F (PluginFormatFixture, Vst3WritesGoThroughTheProcessorsSetter)
{
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);

    auto* type = findParameter (*instance, "reverbType");
    auto* reverb = findParameter (*instance, "reverb");
    ASSERT_NE (type, nullptr);
    ASSERT_NE (reverb, nullptr);

    type->setValueNotifyingHost (0.2500001f);
    EXPECT_EQ (type->getCurrentValueAsText(), "Plate");

    reverb->setValueNotifyingHost (0.123f);
    EXPECT_EQ (reverb->getCurrentValueAsText(), "1.23");
}

/** Noise in, 48 kHz stereo blocks of 512; `beforeBlock` runs before each block as a
    host's automation does, and may put its own input in the block. Returns the whole
    output. */
juce::AudioBuffer<float> playNoise (juce::AudioPluginInstance& instance, int numBlocks,
                                    const std::function<void (int block, juce::AudioBuffer<float>& input)>& beforeBlock)
{
    instance.enableAllBuses();
    instance.prepareToPlay (48000.0, 512);

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 512), output (2, numBlocks * 512);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

        if (beforeBlock)
            beforeBlock (b, block);

        instance.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, b * 512, block, c, 0, 512);
    }

    instance.releaseResources();
    return output;
}

TEST_F (PluginFormatFixture, Vst3ModelAutomationSwitchesOnTheSameSampleOnEveryRun)
{
    // The host hands the change over with the block that starts at sample 5120; the
    // switch follows 50 ms of audio later, 2400 samples, however fast the host runs.
    juce::VST3PluginFormat format;
    std::vector<juce::AudioBuffer<float>> renders;

    for (bool automated : { false, true, true })
    {
        auto instance = load (format, hosttest::vst3Path());
        ASSERT_NE (instance, nullptr);
        auto* type = findParameter (*instance, "reverbType");
        ASSERT_NE (type, nullptr);

        renders.push_back (playNoise (*instance, 20, [&] (int b, juce::AudioBuffer<float>&) {
            if (automated && b == 10)
                type->setValue (0.25f);
        }));
    }

    const auto firstDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return i;

        return -1;
    };

    EXPECT_EQ (firstDifference (renders[0], renders[1]), 5120 + 2400);
    EXPECT_EQ (firstDifference (renders[1], renders[2]), -1) << "two runs of the same automation";
}

TEST_F (PluginFormatFixture, Vst3RestingOnSilenceGivesTheSameBitsAtEveryBlockSize)
{
    // Sound, a silence longer than the tail (the model rests), a knob turned while it
    // rests, and sound again: a host's block size must change nothing, to the bit.
    juce::VST3PluginFormat format;
    constexpr double rate = 48000.0;
    const int burst = (int) (0.3 * rate), quiet = (int) (6.0 * rate), total = 2 * burst + quiet + (int) (1.5 * rate);
    const int turnAt = 4096 * 55; // inside the rest, where every block size below has a block boundary

    juce::AudioBuffer<float> input (2, total);
    input.clear();
    juce::Random random (3);

    for (int start : { 0, burst + quiet })
        for (int c = 0; c < 2; ++c)
            for (int i = start; i < start + burst; ++i)
                input.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    for (float type : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        std::vector<juce::AudioBuffer<float>> renders;

        for (int blockSize : { 64, 4096 })
        {
            auto instance = load (format, hosttest::vst3Path());
            ASSERT_NE (instance, nullptr);
            findParameter (*instance, "reverbType")->setValue (type);
            findParameter (*instance, "reverb")->setValue (0.1f);
            findParameter (*instance, "stereoOn")->setValue (1.0f);
            instance->enableAllBuses();
            instance->prepareToPlay (rate, blockSize);

            juce::AudioBuffer<float> output (input);
            juce::MidiBuffer midi;

            for (int start = 0; start < total; start += blockSize)
            {
                if (start == turnAt)
                    findParameter (*instance, "tone")->setValue (0.9f);

                juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, std::min (blockSize, total - start));
                instance->processBlock (view, midi);
            }

            instance->releaseResources();
            renders.push_back (std::move (output));
        }

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (renders[0].getReadPointer (c), renders[1].getReadPointer (c), (size_t) total * sizeof (float)), 0)
                << "type " << type << ", channel " << c;

        EXPECT_GT (renders[0].getMagnitude (burst + quiet, burst), 0.01f) << "type " << type << ": the second sound plays";
    }
}

TEST_F (PluginFormatFixture, Vst3LetsNoNonFiniteSampleThrough)
{
    juce::VST3PluginFormat format;

    for (float type : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        auto instance = load (format, hosttest::vst3Path());
        ASSERT_NE (instance, nullptr);
        findParameter (*instance, "reverbType")->setValue (type);

        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();

        const auto output = playNoise (*instance, 60, [&] (int b, juce::AudioBuffer<float>& input) {
            if (b == 5)
                input.setSample (0, 100, nan);
            if (b == 6)
                input.setSample (1, 7, inf);
            if (b == 7)
                for (int i = 0; i < 512; ++i)
                    input.setSample (i % 2, i, i % 3 == 0 ? -inf : nan);
            if (b >= 20)
                input.clear();
        });

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << "type " << type << ", sample " << i;

        EXPECT_GT (output.getMagnitude (8 * 512, 4096), 0.0f) << "the reverb plays on";
    }
}

/** The host's view of the product's own document inside a VST3 state. */
juce::String ourDocument (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    const auto head = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
    // The chunk starts with a binary header and may be followed by the wrapper's own data.
    const auto* bytes = static_cast<const char*> (component.getData());
    const std::string_view chunk (bytes, component.getSize());
    const auto start = chunk.find ("<?xml");
    const auto end = chunk.find ("</ostrelPatch>");

    if (start == std::string_view::npos || end == std::string_view::npos || end < start)
        return {};

    return juce::String::fromUTF8 (bytes + start, (int) (end + std::strlen ("</ostrelPatch>") - start));
}

/** Every value a host may write, as the texts a host shows for it and the document
    the plug-in stores, against what the design's rules gave before hosts were told
    which parameters are lists and switches. The document adds only the exact value
    of each write between the steps, beside the step its text has always held. */
TEST_F (PluginFormatFixture, Vst3KeepsEveryDesignedTextAndStoredValue)
{
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);

    juce::StringArray texts;
    std::vector<float> grid;

    for (int k = 0; k <= 100; ++k)
        grid.push_back ((float) k / 100.0f);

    for (float v : { 1.0e-7f, 0.005f, 0.125f, 0.2499999f, 0.2500001f, 0.4999999f, 0.5000001f, 0.7499998f, 0.7500001f, 0.99999976f })
        grid.push_back (v);

    for (const auto& expected : expectedParameters)
    {
        auto* parameter = findParameter (*instance, expected.id);
        ASSERT_NE (parameter, nullptr);

        for (float v : grid)
            texts.add (juce::String (expected.id) + " " + juce::String (v, 8) + " " + parameter->getText (v, 100));
    }

    // clang-format off
    const std::pair<const char*, float> writes[] = { { "onBypass", 0.82f }, { "reverbType", 0.3f }, { "stereoOn", 0.4f },
                                                     { "reverb", 0.123f }, { "tone", 0.98765f }, { "wetLevel", 0.333333f },
                                                     { "dryLevel", 0.0f } };
    // clang-format on

    for (auto [id, value] : writes)
        findParameter (*instance, id)->setValueNotifyingHost (value);

    // Written by the plug-in before its parameters had kinds; they must never change
    // (but for the exact values beside the steps in the document).
    const auto golden = juce::File (DALVUNE_GOLDEN_DIR);
    EXPECT_EQ (texts.joinIntoString ("\n") + "\n", golden.getChildFile ("host-texts.txt").loadFileAsString());
    EXPECT_EQ (ourDocument (*instance) + "\n", golden.getChildFile ("host-state.xml").loadFileAsString());
}

TEST_F (PluginFormatFixture, Vst3ValueBetweenStepsIsReadBackAsWrittenAndSurvivesAReload)
{
    // What a validator writing random values does, through the host's own parameters.
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);

    struct Write
    {
        const char* id;
        float value;
        const char* text;
        float afterReload; // the knobs are stored with five decimals
    };

    // clang-format off
    const Write writes[] = { { "onBypass", 0.82f, "On", 0.82f }, { "stereoOn", 0.3f, "On", 0.3f },
                             { "reverbType", 0.2500001f, "Plate", 0.2500001f }, { "tone", 0.123456f, "1.23", 0.12346f } };
    // clang-format on

    for (const auto& w : writes)
    {
        auto* parameter = findParameter (*instance, w.id);
        parameter->setValue (w.value);
        EXPECT_EQ (parameter->getValue(), w.value) << w.id << " as the host reads it, at once";
        EXPECT_EQ (parameter->getCurrentValueAsText(), w.text) << w.id;
    }

    // The plug-in holds the same: its state carries each value, beside the step a
    // reader of the text alone plays.
    const auto document = ourDocument (*instance);
    EXPECT_TRUE (document.contains ("<Value property=\"onBypass\" type=\"boolean\" value=\"0.82\">true</Value>")) << document;
    EXPECT_TRUE (document.contains ("<Value property=\"reverbType\" type=\"number\" value=\"0.2500001\">2</Value>")) << document;

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    for (const auto& w : writes)
        findParameter (*instance, w.id)->setValue (1.0f - w.value);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    for (const auto& w : writes)
        EXPECT_EQ (findParameter (*instance, w.id)->getValue(), w.afterReload) << w.id << " after the reload";
}

TEST_F (PluginFormatFixture, Vst3HostAndPlugInAgreeOnAWriteBetweenStepsFromAnyThread)
{
    // A validator's order of calls: a write between the steps, at once a state read
    // and a look at the host's own copy of the value, other values, the state written
    // back, and the value read again.
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);
    auto* onBypass = findParameter (*instance, "onBypass");
    ASSERT_NE (onBypass, nullptr);

    // With its editor open the plug-in runs its messages on the host's message thread
    // (without one JUCE gives it a thread of its own), so what follows is in order.
#if JUCE_LINUX
    guitest::ignoreXErrors();
#endif
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    for (bool fromAnotherThread : { false, true })
    {
        const float written = fromAnotherThread ? 0.68f : 0.248931f;
        const auto where = fromAnotherThread ? "written on another thread" : "written on the message thread";

        onBypass->setValue (0.0f);

        if (fromAnotherThread)
            std::thread ([onBypass, written] { onBypass->setValue (written); }).join();
        else
            onBypass->setValue (written);

        EXPECT_EQ (onBypass->getValue(), written) << where << ", at once";

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        EXPECT_EQ (onBypass->getValue(), written) << where << ", after the state is read";

        // Nothing the plug-in sends later moves the host's copy.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (onBypass->getValue(), written) << where << ", after the message loop ran";

        onBypass->setValue (0.0f);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (onBypass->getValue(), written) << where << ", restored";
    }

    editor->removeFromDesktop();
    editor.reset();
}

TEST_F (PluginFormatFixture, Vst3HostHoldsTheValuesOfAProgramItSelectsByTheTimeItReadsTheState)
{
    // A validator writing every parameter, the program among them, then reading the
    // state and comparing the host's copy of each value with it. The host hands the
    // program over as it reads the state, on its own thread, which need not be the
    // thread the plug-in runs its messages on (JUCE's Linux VST3 has one of its own
    // until an editor opens).
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);
    auto* onBypass = findParameter (*instance, "onBypass");
    auto* tone = findParameter (*instance, "tone");
    ASSERT_NE (onBypass, nullptr);
    ASSERT_NE (tone, nullptr);

    // The writes come from a thread of the validator's own, as its tests do: JUCE's
    // host sends them on with the values the plug-in told it (a write from its message
    // thread would go first, and a told value sent on later would take its place).
    const auto select = [&] (int program, float bypassValue, float toneValue) {
        std::thread ([&] { instance->setCurrentProgram (program); }).join();
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        std::thread ([&] {
            onBypass->setValue (bypassValue);
            tone->setValue (toneValue);
        }).join();
        instance->getStateInformation (state);
    };

    select (3, 0.7f, 0.25f);
    select (0, 0.3f, 0.75f);

    for (int program : { 3, 0, 3 })
    {
        std::thread ([&] { instance->setCurrentProgram (program); }).join();
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        EXPECT_EQ (instance->getCurrentProgram(), program);
        EXPECT_EQ (onBypass->getValue(), program == 3 ? 0.7f : 0.3f) << "program " << program;
        EXPECT_EQ (tone->getValue(), program == 3 ? 0.25f : 0.75f) << "program " << program;
    }
}

TEST_F (PluginFormatFixture, Vst3BypassOfTheHostFadesBothWays)
{
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr) << "the host's own bypass switch";
    findParameter (*instance, "reverbType")->setValue (0.5f);
    findParameter (*instance, "wetLevel")->setValue (1.0f);

    // A low sine through a wet plate; the host bypasses it for blocks 32 to 63.
    constexpr int blockSize = 512, numBlocks = 96;
    juce::AudioBuffer<float> input (2, numBlocks * blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * (float) i / 48000.0f));

    const auto output = playNoise (*instance, numBlocks, [&] (int b, juce::AudioBuffer<float>& block) {
        if (b == 32)
            bypass->setValue (1.0f);
        if (b == 64)
            bypass->setValue (0.0f);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, b * blockSize, blockSize);
    });

    const auto largestStep = [&] (int fromBlock, int toBlock) {
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = fromBlock * blockSize + 1; i < toBlock * blockSize; ++i)
                largest = std::max (largest, std::abs (output.getSample (c, i) - output.getSample (c, i - 1)));
        return largest;
    };

    const float steady = std::max ({ largestStep (16, 32), largestStep (40, 64), largestStep (80, 96) });
    EXPECT_LE (largestStep (31, 40), steady * 1.05f) << "into the host's bypass";
    EXPECT_LE (largestStep (63, 72), steady * 1.05f) << "out of it";

    // Fully faded out, the input passes untouched.
    for (int c = 0; c < 2; ++c)
        for (int i = 40 * blockSize; i < 64 * blockSize; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "sample " << i;

    EXPECT_FLOAT_EQ (findParameter (*instance, "onBypass")->getValue(), 1.0f) << "the plug-in's own switch is untouched";
}

#ifdef DALVUNE_CLAP_PATH
/** The CLAP's state, and the VST3's document inside its own: the same bytes. */
class ClapAndVst3 : public PluginFormatFixture
{
protected:
    void SetUp() override
    {
        clapLibrary = std::make_unique<claptest::Library> (hosttest::clapPath());
        ASSERT_TRUE (clapLibrary->error.empty()) << clapLibrary->error;
        clap = std::make_unique<claptest::Instance> (*clapLibrary, "com.ostrel.DalvuneTQ5190");
        ASSERT_TRUE (clap->error.empty()) << clap->error;
        vst3 = load (vst3Format, hosttest::vst3Path());
        ASSERT_NE (vst3, nullptr);
    }

    void TearDown() override
    {
        clap.reset();
        clapLibrary.reset();
    }

    /** The CLAP's parameter for the VST3's, by the id both give it. */
    clap_id clapIdOf (const char* id)
    {
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (findParameter (*vst3, id));
        return parameter != nullptr ? (clap_id) parameter->getParameterID().getLargeIntValue() : CLAP_INVALID_ID;
    }

    /** The document the VST3 holds, as the binary form the plug-in's state takes. */
    static std::vector<char> binaryOf (const juce::String& document)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (document), block);
        const auto* bytes = static_cast<const char*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }

    static juce::String documentOf (const std::vector<char>& clapState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (clapState.data(), (int) clapState.size());
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat()) : juce::String();
    }

    static juce::String documentOf (const juce::String& document)
    {
        const auto xml = juce::parseXML (document);
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat()) : juce::String();
    }

    juce::VST3PluginFormat vst3Format;
    std::unique_ptr<claptest::Library> clapLibrary;
    std::unique_ptr<claptest::Instance> clap;
    std::unique_ptr<juce::AudioPluginInstance> vst3;
};

TEST_F (ClapAndVst3, ParameterIdsAreTheSame)
{
    const auto* params = clap->extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);

    for (uint32_t i = 0; i < 7; ++i)
    {
        clap_param_info info {};
        ASSERT_TRUE (params->get_info (clap->plugin, i, &info));
        EXPECT_EQ (info.id, clapIdOf (info.name)) << info.name;
    }
}

TEST_F (ClapAndVst3, SameValuesMakeTheSameDocument)
{
    // clang-format off
    const std::pair<const char*, float> values[] = { { "onBypass", 0.82f }, { "reverbType", 0.75f }, { "stereoOn", 1.0f },
                                                     { "reverb", 0.123f }, { "tone", 0.98765f }, { "wetLevel", 0.333333f } };
    // clang-format on
    claptest::InputEvents events;

    for (auto [id, value] : values)
    {
        findParameter (*vst3, id)->setValueNotifyingHost (value);
        events.add (0, clapIdOf (id), std::strcmp (id, "reverbType") == 0 ? value * 4.0 : value);
    }

    clap->flush (events.list());
    const auto clapState = clap->saveState();
    EXPECT_EQ (std::string (clapState.data(), 4), "VC2!");
    EXPECT_EQ (documentOf (clapState), documentOf (ourDocument (*vst3)));
    EXPECT_EQ (clapState, binaryOf (ourDocument (*vst3))) << "byte for byte";
}

TEST_F (ClapAndVst3, ASessionMovesBetweenTheFormatsBothWays)
{
    // The VST3's document into the CLAP, which then holds and saves exactly it.
    findParameter (*vst3, "reverbType")->setValueNotifyingHost (0.5f);
    findParameter (*vst3, "tone")->setValueNotifyingHost (0.2f);
    vst3->setCurrentProgram (4);
    findParameter (*vst3, "wetLevel")->setValueNotifyingHost (0.9f);
    const auto fromVst3 = ourDocument (*vst3);
    ASSERT_TRUE (fromVst3.isNotEmpty());
    ASSERT_TRUE (clap->loadState (binaryOf (fromVst3)));
    EXPECT_EQ (documentOf (clap->saveState()), documentOf (fromVst3));

    // The CLAP's state into a fresh VST3, as a host hands a component its chunk.
    claptest::InputEvents events;
    events.add (0, clapIdOf ("dryLevel"), 0.1);
    clap->flush (events.list());
    const auto fromClap = clap->saveState();

    auto other = load (vst3Format, hosttest::vst3Path());
    ASSERT_NE (other, nullptr);
    juce::MemoryBlock vst3State;
    other->getStateInformation (vst3State);
    auto head = juce::AudioProcessor::getXmlFromBinary (vst3State.getData(), (int) vst3State.getSize());
    ASSERT_NE (head, nullptr);
    ASSERT_NE (head->getChildByName ("IComponent"), nullptr);
    head->getChildByName ("IComponent")->deleteAllTextElements();
    head->getChildByName ("IComponent")->addTextElement (juce::MemoryBlock (fromClap.data(), fromClap.size()).toBase64Encoding());
    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary (*head, replaced);
    other->setStateInformation (replaced.getData(), (int) replaced.getSize());

    EXPECT_EQ (documentOf (ourDocument (*other)), documentOf (fromClap));
    EXPECT_EQ (other->getCurrentProgram(), 4);
    EXPECT_NEAR (findParameter (*other, "dryLevel")->getValue(), 0.1f, 1.0e-6f);
}

TEST_F (ClapAndVst3, TailAndLatencyAreTheVst3s)
{
    const auto* tail = clap->extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    const auto* latency = clap->extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    ASSERT_NE (tail, nullptr);
    ASSERT_NE (latency, nullptr);

    for (auto [type, reverb] : { std::pair { 0.0f, 0.5f }, { 0.5f, 1.0f }, { 1.0f, 0.1f } })
    {
        for (double rate : { 44100.0, 96000.0 })
        {
            findParameter (*vst3, "reverbType")->setValueNotifyingHost (type);
            findParameter (*vst3, "reverb")->setValueNotifyingHost (reverb);
            vst3->prepareToPlay (rate, 512);

            claptest::InputEvents events;
            events.add (0, clapIdOf ("reverbType"), type * 4.0);
            events.add (0, clapIdOf ("reverb"), reverb);
            clap->flush (events.list());
            ASSERT_TRUE (clap->activate (rate, 1, 512));

            EXPECT_EQ (tail->get (clap->plugin), (uint32_t) juce::roundToInt (vst3->getTailLengthSeconds() * rate)) << type << " " << rate;
            EXPECT_EQ (latency->get (clap->plugin), (uint32_t) vst3->getLatencySamples());
            clap->deactivate();
            vst3->releaseResources();
        }
    }
}
#endif

#if JUCE_LINUX
// The X server moves the real pointer; other platforms have no such test extension.
/** The X server's pointer, moved and pressed as a person does, over whatever window
    lies under it: the plug-in's own window inside the host's. */
class RealMouse
{
public:
    RealMouse() : display (XOpenDisplay (nullptr)) {}
    ~RealMouse()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable() const
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
    }

    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        settle();
    }

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        settle();
    }

private:
    void settle()
    {
        XFlush (display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    }

    Display* display;
};

TEST_F (PluginFormatFixture, Vst3HostSeesAKnobDragInThePluginsWindowAsOneGesture)
{
    RealMouse mouse;
    ASSERT_TRUE (mouse.isAvailable()) << "an X server with the XTEST extension";

    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);

    HostEventLog host;
    instance->addListener (&host);
    const int tone = findParameter (*instance, "tone")->getParameterIndex();

    guitest::ignoreXErrors();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (60, 60);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    host.take();

    // The tone knob's centre, from the panel's layout; dragged upwards by 60 pixels.
    const auto knob = editor->getScreenPosition() + juce::Point<int> (92 + 32, 122 + 32);
    mouse.moveTo (knob);
    mouse.button (true);

    for (int dy = 6; dy <= 60; dy += 6)
        mouse.moveTo (knob - juce::Point<int> (0, dy));

    mouse.button (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const auto events = host.take();
    const auto drag = HostEventLog::describe (events, tone);
    EXPECT_EQ (drag.rfind ("b ", 0), 0u) << drag;
    EXPECT_EQ (drag.substr (drag.size() - 2), " e") << drag;
    EXPECT_EQ (std::count (drag.begin(), drag.end(), 'b'), 1) << drag;
    EXPECT_EQ (std::count (drag.begin(), drag.end(), 'e'), 1) << drag;
    EXPECT_GE (std::count (drag.begin(), drag.end(), ' '), 3) << drag << ": values inside the gesture";
    EXPECT_GT (findParameter (*instance, "tone")->getValue(), 0.55f);

    editor->removeFromDesktop();
    editor.reset();
    instance->removeListener (&host);
}

#endif

#if JUCE_PLUGINHOST_LV2
TEST_F (PluginFormatFixture, Lv2ShowsTheProductToTheHost)
{
    juce::LV2PluginFormat format;
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (hosttest::lv2Dir()), true, false);
    ASSERT_TRUE (found.contains (DALVUNE_LV2_URI)) << found.joinIntoString (", ");

    auto instance = load (format, DALVUNE_LV2_URI);
    ASSERT_NE (instance, nullptr);

    checkIdentityAndParameters (*instance, false);
    checkParameterKinds (*instance, true, true);
    EXPECT_GT (tailEnergyAfterImpulse (*instance), 1.0e-4);
}

#endif

TEST_F (PluginFormatFixture, Vst3OpensItsEditor)
{
    juce::VST3PluginFormat format;
    auto instance = load (format, hosttest::vst3Path());
    ASSERT_NE (instance, nullptr);
    openAndCloseEditor (*instance);
    EXPECT_NEAR (findParameter (*instance, "tone")->getValue(), 0.8f, 1.0e-6f);
}

#if JUCE_PLUGINHOST_LV2
TEST_F (PluginFormatFixture, Lv2OpensItsEditor)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins (juce::FileSearchPath (hosttest::lv2Dir()), true, false);
    auto instance = load (format, DALVUNE_LV2_URI);
    ASSERT_NE (instance, nullptr);
    openAndCloseEditor (*instance);
}
#endif
} // namespace
