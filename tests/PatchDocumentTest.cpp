/*
 * Checks how the processor's settings are written as XML and read back, as a whole bank, as one
 * program and as a preset of one channel. Most tests go through a real processor: they save a
 * state, often edit its text, wrap it again as a binary chunk and load it into a processor, then
 * compare values, program and channel. Tables of damaged or extreme input check that reading gives
 * a defined value or leaves the processor unchanged. Setters act on the current program and its
 * active channel, so the order of calls in each test matters.
 */
#include "PatchDocument.h"
#include "DalvuneTQ5190AudioProcessor.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

std::unique_ptr<Processor> makeProcessor()
{
    return std::make_unique<Processor>();
}

// Takes the XML text out of a state chunk. The chunk has an 8-byte header in front and a zero byte
// at the end, hence the 9: a chunk of 109 bytes holds 100 bytes of text. The chunk must be at
// least 9 bytes long.
juce::String chunkText (const juce::MemoryBlock& chunk)
{
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
}

juce::MemoryBlock stateOf (Processor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

/** A chunk as the framework writes it, around any text. */
juce::MemoryBlock chunkAround (const juce::String& text)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    // Two 32-bit integers make up the 8-byte header that chunkText skips: a marker and the length
    // of the text.
    out.writeInt (0x21324356);
    // The length counts bytes, not characters, and leaves out the closing zero. The test with a
    // digit of another script needs this, as that one character takes two bytes in UTF-8.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return chunk;
}

// Builds a preset document around raw attributes and raw Value elements. Nothing is escaped or
// reordered, so a test decides the exact order of the attributes. Text that is not well formed
// would give a null pointer.
std::unique_ptr<juce::XmlElement> presetDocument (const juce::String& properties, const juce::String& values)
{
    return juce::parseXML ("<ostrelPatch version=\"1.0\"><DeviceName>Dalvune TQ5190</DeviceName><Properties " + properties
                           + ">" + values + "</Properties></ostrelPatch>");
}

// The product id has to come first, because the reader looks for it by position.
// PresetOfAnotherProductChangesNothing shows the same attributes refused in another order.
const juce::String ourProperties = "deviceProductID=\"com.ostrel.DalvuneTQ5190\" deviceVersion=\"1.0.0\" presetVersion=\"1.0\"";

// Reads the seven parameters of the channel that is active now, so two snapshots can be compared
// with ==. The other channels are not covered.
std::vector<float> valuesOf (Processor& p)
{
    std::vector<float> values;
    for (int i = 0; i < 7; ++i)
        values.push_back (p.getParameter (i));
    return values;
}

//==============================================================================
TEST (PatchDocument, FreshHostStateIsTheDocumentedText)
{
    auto p = makeProcessor();
    const auto text = chunkText (stateOf (*p));

    // Both channels of every program start out alike, so the pair is built once and repeated for
    // the twelve programs. Booleans are written as words, the model as its index and the knobs
    // with five decimals.
    juce::String channels;
    for (int c = 0; c < 2; ++c)
        channels << "<Channel channel=\"" << c << "\" presetPath=\"Init.otqp\">"
                 << "<Value property=\"onBypass\" type=\"boolean\">true</Value>"
                 << "<Value property=\"reverbType\" type=\"number\">0</Value>"
                 << "<Value property=\"stereoOn\" type=\"boolean\">false</Value>"
                 << "<Value property=\"reverb\" type=\"number\">0.50000</Value>"
                 << "<Value property=\"tone\" type=\"number\">0.50000</Value>"
                 << "<Value property=\"wetLevel\" type=\"number\">0.50000</Value>"
                 << "<Value property=\"dryLevel\" type=\"number\">0.50000</Value></Channel>";

    juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ostrelPatch version=\"1.0\">"
                            "<DeviceName>Dalvune TQ5190</DeviceName><Properties deviceProductID=\"com.ostrel.DalvuneTQ5190\" "
                            "deviceVersion=\"1.0.0\" presetVersion=\"1.0\" activePreset=\"0\">";

    for (int program = 0; program < 12; ++program)
        expected << "<Preset preset=\"" << program << "\" activeChannel=\"0\">" << channels << "</Preset>";

    expected << "</Properties></ostrelPatch>";
    // The whole string is compared, so a change in the order of attributes or elements, in a
    // default value or in the number of decimals shows up here.
    EXPECT_EQ (text, expected);
}

TEST (PatchDocument, HostStateRoundTripsAndSavesTheSameBytesAgain)
{
    auto source = makeProcessor();
    source->setCurrentProgram (5);
    source->selectChannel (1);
    // These values go to program 5, channel B, because that program and channel were selected
    // first. Set earlier, they would land in another channel and the checks on the restored
    // processor would not find them.
    source->setParameter (ParameterTable::reverbType, 0.75f);
    source->setParameter (ParameterTable::tone, 0.123456f);
    source->setCurrentPresetPath ("Halls/Big Room.otqp");
    const auto chunk = stateOf (*source);

    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (restored->getCurrentProgram(), 5);
    EXPECT_EQ (restored->getActiveChannel(), 1);
    // The file holds "3", the spring's index, which reads as the spring's step.
    EXPECT_EQ (restored->getParameter (ParameterTable::reverbType), 0.75f);
    EXPECT_EQ (restored->getParameterText (ParameterTable::reverbType), "Spring");
    // Knobs are saved with five decimals, so 0.123456 is written as 0.12346 and comes back as
    // that.
    EXPECT_FLOAT_EQ (restored->getParameter (ParameterTable::tone), 0.12346f);
    // The forward slash of the path comes back as a backslash, and the program's name is the file
    // name without folder and extension.
    EXPECT_EQ (restored->getCurrentPresetPath(), "Halls\\Big Room.otqp");
    EXPECT_EQ (restored->getProgramName (5), "Big Room");
    EXPECT_TRUE (restored->channelChanged);

    // Hosts and validators compare a restored state with what it saves.
    const auto again = stateOf (*restored);
    EXPECT_EQ (chunkText (again), chunkText (chunk));

    auto third = makeProcessor();
    third->setStateInformation (again.getData(), (int) again.getSize());
    // By now the values have been rounded once, and a further load and save must not move them
    // again. This compares whole chunks, header included.
    EXPECT_EQ (stateOf (*third), again);
}

TEST (PatchDocument, CurrentProgramStateCarriesBothChannelsOfOneProgram)
{
    auto source = makeProcessor();
    source->setCurrentProgram (2);
    source->setParameter (ParameterTable::reverb, 0.9f);
    // Channel B starts as a copy of A with reverb at 0.9 and is then set to 0.1, so the two
    // channels can be told apart after the restore.
    source->copyChannel (0, 1);
    source->selectChannel (1);
    source->setParameter (ParameterTable::reverb, 0.1f);

    juce::MemoryBlock chunk;
    source->getCurrentProgramStateInformation (chunk);
    EXPECT_TRUE (chunkText (chunk).contains ("activeChannel=\"1\""));

    auto restored = makeProcessor();
    // The target stands on program 7 while the chunk comes from program 2, which shows that the
    // state is not put back where it came from.
    restored->setCurrentProgram (7);
    restored->setCurrentProgramStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (restored->getCurrentProgram(), 7) << "lands in the current program";
    EXPECT_EQ (restored->getActiveChannel(), 1);
    EXPECT_FLOAT_EQ (restored->getParameter (ParameterTable::reverb), 0.1f);
    // Switching to A proves that the channel which was not active when the state was saved
    // travelled along too.
    restored->selectChannel (0);
    EXPECT_FLOAT_EQ (restored->getParameter (ParameterTable::reverb), 0.9f);
}

TEST (PatchDocument, ActivePresetWithoutAMatchingChannelRestoresProgramZeroChannelA)
{
    auto source = makeProcessor();
    // Program 0 is left on channel B before moving to program 4. The saved text therefore asks for
    // B there, and the last check can tell a forced channel A from one that was merely read.
    source->selectChannel (1);
    source->setCurrentProgram (4);
    auto text = chunkText (stateOf (*source));
    // clang-format off
    text = text.replace ("activePreset=\"4\"", "activePreset=\"4\"").replace ("<Preset preset=\"4\" activeChannel=\"0\">",
                                                                             "<Preset preset=\"4\" activeChannel=\"3\">");
    // clang-format on

    auto restored = makeProcessor();
    const auto chunk = chunkAround (text);
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());

    // Program 4 asks for channel 3, and it has just channels 0 and 1. With no match for the active
    // preset, the restore does not stay on program 4 but falls back to program 0.
    EXPECT_EQ (restored->getCurrentProgram(), 0);
    EXPECT_EQ (restored->getActiveChannel(), 0) << "program 0 is forced to channel A";
}

//==============================================================================
TEST (PatchDocument, PresetFileHoldsTheActiveChannel)
{
    auto p = makeProcessor();
    p->setParameter (ParameterTable::stereoOn, 1.0f);
    // 0.3 lies in the band above 0.25 and up to 0.5, which is model 2, so the file holds 2. Unlike
    // a host state, the preset does not keep the 0.3 beside it.
    p->setParameter (ParameterTable::reverbType, 0.3f);
    const auto document = p->createPresetXml()->toString();

    EXPECT_TRUE (document.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (document.contains ("DOCTYPE"));
    EXPECT_TRUE (document.contains ("<Value property=\"stereoOn\" type=\"boolean\">true</Value>"));
    EXPECT_TRUE (document.contains ("<Value property=\"reverbType\" type=\"number\">2</Value>"));
    // A preset describes a single channel, so the parts that choose or list programs must not
    // appear in it.
    EXPECT_FALSE (document.contains ("activePreset"));
    EXPECT_FALSE (document.contains ("<Preset"));
}

// One row of the table of preset texts: the property, the text inside its Value element, the
// parameter to look at and the value it must have after loading.
struct ValueCase
{
    const char* property;
    const char* text;
    int index;
    float expected;
};

// The rows fix how each kind of text is read. A switch is on for exactly "true", ignoring spaces
// around it, so "TRUE" and "1" are off. A model index is divided by four after rounding up and
// clamping: 2 gives 0.5, 2.5 counts as 3 and gives 0.75, and 7 ends at 1. A knob is clamped to 0
// to 1, and text that is no number gives 0.
class PresetValueReading : public testing::TestWithParam<ValueCase>
{};

TEST_P (PresetValueReading, DecodesAsDesigned)
{
    const auto c = GetParam();
    auto p = makeProcessor();
    // Starts from a value that no row expects, so a result of 0 or 1 must come from the document
    // and not from a default that happened to match.
    p->setParameter (c.index, 0.77f);

    // The type attribute is deliberately meaningless here. The property name alone has to decide
    // how the text is decoded.
    const auto result = p->loadPresetXml (
        presetDocument (ourProperties, juce::String ("<Value property=\"") + c.property + "\" type=\"x\">" + c.text + "</Value>"));

    EXPECT_EQ (result, PatchLoadResult::loaded);
    EXPECT_FLOAT_EQ (p->getParameter (c.index), c.expected) << c.text;
}

// " true " and "true" would otherwise get the same name.
std::string valueCaseName (const testing::TestParamInfo<ValueCase>& info)
{
    const auto& c = info.param;
    const juce::String text (c.text);
    // Google Test needs distinct names within a suite. The extra word is added when trimming
    // changes the text, which happens for " true " and not for "true".
    const std::string padded = text != text.trim() ? " padded" : "";
    return TestNames::testName (std::string (c.property) + padded + " " + c.text + " reads "
                                + TestNames::number (c.expected));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, PresetValueReading, testing::Values (
    ValueCase { "stereoOn", "true", ParameterTable::stereoOn, 1.0f },
    ValueCase { "stereoOn", " true ", ParameterTable::stereoOn, 1.0f },
    ValueCase { "stereoOn", "TRUE", ParameterTable::stereoOn, 0.0f },
    ValueCase { "onBypass", "1", ParameterTable::onBypass, 0.0f },
    ValueCase { "reverbType", "2", ParameterTable::reverbType, 0.5f },
    ValueCase { "reverbType", "4", ParameterTable::reverbType, 1.0f },
    ValueCase { "reverbType", "2.5", ParameterTable::reverbType, 0.75f },
    ValueCase { "reverbType", "7", ParameterTable::reverbType, 1.0f },
    ValueCase { "tone", "0.12346", ParameterTable::tone, 0.12346f },
    ValueCase { "tone", "loud", ParameterTable::tone, 0.0f },
    ValueCase { "tone", "7.5", ParameterTable::tone, 1.0f },
    ValueCase { "tone", "-2", ParameterTable::tone, 0.0f },
    ValueCase { "tone", "nan", ParameterTable::tone, 0.0f },
    ValueCase { "tone", "1e999", ParameterTable::tone, 0.0f }),
    valueCaseName);
// clang-format on

//==============================================================================
/** Digits 1 to 9 over and over: a number that is no power of ten. */
juce::String digits (int count)
{
    juce::String s;
    for (int i = 0; i < count; ++i)
        s << (char) ('1' + i % 9);
    return s;
}

/** The processor's own host state with a value of program 0 written as `text`: that
    of channel A, the current one, or of channel B, which keeps what it read until it
    is selected. */
juce::String stateWith (Processor& p, const char* property, const juce::String& text, int channel = 0)
{
    const auto state = chunkText (stateOf (p));
    // Program 0 is written first, so the first matching channel element belongs to it. The search
    // for the property starts from there, which keeps it from finding the same property in an
    // earlier channel.
    const auto valueStart = state.indexOf (state.indexOf ("<Channel channel=\"" + juce::String (channel) + "\""),
                                           juce::String ("<Value property=\"") + property + "\"");
    // Just the characters between the end of the opening tag and the next tag are exchanged, so
    // the attributes stay as saved. The new text goes in unescaped and must not contain markup
    // characters.
    const auto textStart = state.indexOfChar (valueStart, '>') + 1;
    return state.substring (0, textStart) + text + state.substring (state.indexOfChar (textStart, '<'));
}

// One number as text, built when the test runs, and what the tone must play after reading it. The
// same expectation holds for a preset, for a playing channel and for a channel that is selected
// later.
struct NumberCase
{
    const char* what;
    std::function<juce::String()> text;
    float plays; // the tone's live value once the document is read
};

// Number reading here differs from text typed in a host. A number too large for a float, such as
// 300 digits before the point, gives 0 and not the upper limit. Otherwise the leading number
// counts: "0.25junk" gives 0.25 and "0.2-5" gives 0.2, while "--0.5" has no leading number and
// gives 0.
class HostileNumber : public testing::TestWithParam<NumberCase>
{};

TEST_P (HostileNumber, ReadsAsADefinedValueInEveryForm)
{
    const auto& c = GetParam();
    const auto text = c.text();

    auto fromPreset = makeProcessor();
    EXPECT_EQ (fromPreset->loadPresetXml (presetDocument (ourProperties, "<Value property=\"tone\" type=\"number\">" + text + "</Value>")),
               PatchLoadResult::loaded);
    // The comparison is exact, so a NaN that reached the live value would fail here as well.
    EXPECT_EQ (fromPreset->getLiveValue (ParameterTable::tone), c.plays) << "from a preset";

    auto fromState = makeProcessor();
    // The edited text comes from the same fresh processor, so apart from the tone the state
    // matches what the processor already holds.
    const auto state = chunkAround (stateWith (*fromState, "tone", text));
    fromState->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (fromState->getLiveValue (ParameterTable::tone), c.plays) << "from a host state";

    // Channel B keeps what it read until it plays: saved again, that reads back as itself.
    auto keeping = makeProcessor();
    const auto stateB = chunkAround (stateWith (*keeping, "tone", text, 1));
    keeping->setStateInformation (stateB.getData(), (int) stateB.getSize());
    // The state is saved before channel B is ever selected. Selecting it first would make the
    // value live, and the test would no longer cover a value that was read but not yet played.
    const auto saved = stateOf (*keeping);

    auto again = makeProcessor();
    again->setStateInformation (saved.getData(), (int) saved.getSize());
    // The second save must equal the first. A value that was written in a form the reader takes
    // differently would show up as a difference in the text.
    EXPECT_EQ (chunkText (stateOf (*again)), chunkText (saved));

    keeping->selectChannel (1);
    EXPECT_EQ (keeping->getLiveValue (ParameterTable::tone), c.plays) << "from channel B of a host state";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, HostileNumber, testing::Values (
    // Once undefined: an exponent too long for the reader to add up.
    NumberCase { "zero with a 300 digit exponent", [] { return "0e" + digits (300); }, 0.0f },
    NumberCase { "one with a 300 digit exponent", [] { return "1e" + digits (300); }, 0.0f },
    NumberCase { "one with a negative 300 digit exponent", [] { return "1e-" + digits (300); }, 0.0f },
    NumberCase { "1e-99999999999", [] { return "1e-99999999999"; }, 0.0f },
    NumberCase { "a 300 digit exponent of zeros", [] { return "0.25e" + juce::String::repeatedString ("0", 300); }, 0.25f },
    // Once a garbled number (about 1.2e17, which played as 1).
    NumberCase { "1100 digits", [] { return digits (1100); }, 0.0f },
    // As before.
    NumberCase { "300 digits after the point", [] { return "0." + digits (300); }, 0.12345679f },
    NumberCase { "300 digits before the point", [] { return digits (300); }, 0.0f },
    NumberCase { "400 leading zeros", [] { return juce::String::repeatedString ("0", 400) + ".25"; }, 0.25f },
    NumberCase { "spaces and a plus", [] { return " \t+0.25 "; }, 0.25f },
    NumberCase { "junk after the number", [] { return "0.25junk"; }, 0.25f },
    NumberCase { "a sign in the middle", [] { return "0.2-5"; }, 0.2f },
    NumberCase { "two signs", [] { return "--0.5"; }, 0.0f },
    NumberCase { "a space after the sign", [] { return "- 0.5"; }, 0.0f },
    NumberCase { "minus zero", [] { return "-0.0"; }, 0.0f },
    NumberCase { "nan", [] { return "nan"; }, 0.0f },
    NumberCase { "inf", [] { return "inf"; }, 0.0f },
    NumberCase { "minus infinity", [] { return "-Infinity"; }, 0.0f },
    NumberCase { "hexadecimal", [] { return "0x0.8p1"; }, 0.0f },
    NumberCase { "a decimal comma", [] { return "0,75"; }, 0.0f },
    NumberCase { "a digit of another script", [] { return juce::String::charToString (0x0661); }, 0.0f },
    NumberCase { "empty", [] { return ""; }, 0.0f }),
    [] (const testing::TestParamInfo<NumberCase>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on

struct ChoiceCase
{
    // Name of the case, passed through testName for the test's own name.
    const char* what;
    const char* activePreset;
    std::function<juce::String()> activeChannel; // of program 5
    // What to expect: the current program right after the restore, then the active channel of
    // program 5 once it is selected.
    int program, channelOfProgram5;
};

// The two numbers fail in different ways. A program number that names no program gives program 0
// but leaves program 5 on channel B, so a row expects 0 and 1. A channel number that matches no
// channel makes the chosen program unusable, so the result is program 0, and program 5 itself
// reads as channel A, giving 0 and 0.
class HostileChoice : public testing::TestWithParam<ChoiceCase>
{};

TEST_P (HostileChoice, ChoosesAProgramAndChannelThatExist)
{
    const auto& c = GetParam();
    auto p = makeProcessor();
    auto text = chunkText (stateOf (*p));
    text = text.replace ("activePreset=\"0\"", juce::String ("activePreset=\"") + c.activePreset + "\"");
    // The quotes and the full start of the element are part of the search text, so no program
    // other than 5 is touched.
    text = text.replace ("<Preset preset=\"5\" activeChannel=\"0\"", "<Preset preset=\"5\" activeChannel=\"" + c.activeChannel() + "\"");

    const auto chunk = chunkAround (text);
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());

    // Checked before the next line, which selects program 5 and so replaces the program that the
    // restore chose.
    EXPECT_EQ (p->getCurrentProgram(), c.program);
    p->setCurrentProgram (5);
    EXPECT_EQ (p->getActiveChannel(), c.channelOfProgram5);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, HostileChoice, testing::Values (
    ChoiceCase { "program 5 channel B", "5", [] { return "1"; }, 5, 1 },
    // Numbers past the range of int: none of them names a program or a channel
    // (glibc's atoi read 4294967301 as 5 and 4294967297 as 1).
    ChoiceCase { "a 36 digit program", "123456789123456789123456789123456789", [] { return "1"; }, 0, 1 },
    ChoiceCase { "two to the 32 plus five", "4294967301", [] { return "1"; }, 0, 1 },
    ChoiceCase { "a negative 37 digit program", "-1234567891234567891234567891234567891", [] { return "1"; }, 0, 1 },
    ChoiceCase { "a 300 digit channel", "5", [] { return digits (300); }, 0, 0 },
    ChoiceCase { "a negative 300 digit channel", "5", [] { return "-" + digits (300); }, 0, 0 },
    ChoiceCase { "channel two to the 32 plus one", "5", [] { return "4294967297"; }, 0, 0 },
    // The leading integer, as before.
    ChoiceCase { "spaces and a plus", " +5", [] { return " 1"; }, 5, 1 },
    ChoiceCase { "junk after the number", "5abc", [] { return "1e0"; }, 5, 1 },
    ChoiceCase { "a fraction", "5.9", [] { return "01"; }, 5, 1 },
    ChoiceCase { "hexadecimal", "0x5", [] { return "1"; }, 0, 1 },
    ChoiceCase { "empty", "", [] { return ""; }, 0, 0 }),
    [] (const testing::TestParamInfo<ChoiceCase>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on

TEST (PatchDocument, AModelFarPastTheFiveIsWrittenAsOneThatSelectsTheSameModel)
{
    // The model index is written as an integer. An index beyond what an int64 holds,
    // kept by a channel that is not playing, once overflowed the conversion when the
    // state was saved again (found by the state fuzzer); an index now reads as its
    // model's step, and is written back as that model's.
    for (const auto& [stored, written, model] : std::vector<std::tuple<juce::String, juce::String, int>> {
             { "30", "4", 4 }, { "1e30", "4", 4 }, { "-1e30", "0", 0 }, { "9" + digits (30), "4", 4 } })
    {
        auto p = makeProcessor();
        // The index goes into channel B, which is not playing, so it is saved again without having
        // been made live in between.
        const auto chunk = chunkAround (stateWith (*p, "reverbType", stored, 1));
        p->setStateInformation (chunk.getData(), (int) chunk.getSize());

        const auto saved = stateOf (*p);
        // The fresh processor writes model 0 in all its other channels, so a 4 in the saved text
        // can come from the edited channel alone.
        EXPECT_TRUE (chunkText (saved).contains ("<Value property=\"reverbType\" type=\"number\">" + written + "</Value>")) << stored;

        auto again = makeProcessor();
        again->setStateInformation (saved.getData(), (int) saved.getSize());
        // The live value belongs to the active channel, so B has to be selected before its model
        // can be read.
        again->selectChannel (1);
        EXPECT_EQ (ParameterTable::modelIndexFor (again->getLiveValue (ParameterTable::reverbType)), model) << stored;
    }
}

TEST (PatchDocument, PresetVersionIsANumberOfAnyLength)
{
    // The version is compared as a number. A 1 after 300 zeros is lost in rounding, so that text
    // equals 1.0 and loads normally, while 1.0 followed by 123 is above it and counts as newer.
    // Text without a leading number, such as "v2", is not treated as newer.
    for (const auto& [version, result] : std::vector<std::pair<juce::String, PatchLoadResult>> {
             { "1.0", PatchLoadResult::loaded },
             { "1.1", PatchLoadResult::newerVersion },
             { "1e99999999999", PatchLoadResult::newerVersion },
             { "0e" + digits (300), PatchLoadResult::loaded },
             { "1." + juce::String::repeatedString ("0", 300) + "1", PatchLoadResult::loaded },
             { "1.0" + digits (300), PatchLoadResult::newerVersion },
             { "v2", PatchLoadResult::loaded },
         })
    {
        auto document = presetDocument ("deviceProductID=\"com.ostrel.DalvuneTQ5190\" deviceVersion=\"1.0.0\" presetVersion=\"" + version + "\"",
                                        "<Value property=\"wetLevel\" type=\"number\">0.25000</Value>");
        auto p = makeProcessor();
        // Ownership of the document passes to the processor. The message shows at most 40
        // characters, because some of the versions are over 300 long.
        EXPECT_EQ (p->loadPresetXml (std::move (document)), result) << version.substring (0, 40);
        // The value is applied for newer versions too: the default is 0.5, so 0.25 can only have
        // come from the document.
        EXPECT_EQ (p->getParameter (ParameterTable::wetLevel), 0.25f);
    }
}

TEST (PatchDocument, HostStateKeepsAValueWrittenBetweenTheStepsBesideItsStep)
{
    // One written value and the element that must appear for it. A value that differs from the
    // step it plays gets an extra attribute with the exact number: 0.3 plays model 2, whose step
    // is 0.5, so the text is 2 and the attribute 0.3. The step itself, 0.5, needs none. The tone
    // has no steps and is just rounded to five decimals.
    struct Case
    {
        int index;
        float written;
        const char* element; // as the state writes it; a reader of the text alone plays the same
    };

    // clang-format off
    const Case cases[] = {
        { ParameterTable::onBypass,   0.21f,      "<Value property=\"onBypass\" type=\"boolean\" value=\"0.21\">true</Value>" },
        { ParameterTable::onBypass,   1.0f,       "<Value property=\"onBypass\" type=\"boolean\">true</Value>" },
        { ParameterTable::stereoOn,   1.0e-7f,    "<Value property=\"stereoOn\" type=\"boolean\" value=\"1e-07\">true</Value>" },
        { ParameterTable::reverbType, 0.3f,       "<Value property=\"reverbType\" type=\"number\" value=\"0.3\">2</Value>" },
        { ParameterTable::reverbType, 0.2500001f, "<Value property=\"reverbType\" type=\"number\" value=\"0.2500001\">2</Value>" },
        { ParameterTable::reverbType, 0.5f,       "<Value property=\"reverbType\" type=\"number\">2</Value>" },
        { ParameterTable::tone,       0.123456f,  "<Value property=\"tone\" type=\"number\">0.12346</Value>" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        auto source = makeProcessor();
        source->setParameter (c.index, c.written);
        const auto chunk = stateOf (*source);
        EXPECT_TRUE (chunkText (chunk).contains (c.element)) << c.element;
        // The state of a single program must carry the exact value in the same form as the state
        // of the whole bank.
        EXPECT_TRUE (source->createProgramXml()->toString().contains (c.element)) << c.element;

        auto restored = makeProcessor();
        restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
        // Parameters with steps come back exactly as written, thanks to the attribute. The one row
        // without steps is the tone, which returns as its rounded text.
        const float expected = ParameterTable::numSteps (c.index) > 0 ? c.written : 0.12346f;
        EXPECT_EQ (restored->getParameter (c.index), expected) << c.element;
        // What plays is the step, even though the parameter reports the exact value: 0.3 is
        // reported while 0.5 is live.
        EXPECT_EQ (restored->getLiveValue (c.index), ParameterTable::snap (c.index, expected)) << c.element;
        EXPECT_EQ (stateOf (*restored), chunk) << c.element;
    }
}

// One hand-made element and the parameter value it must produce. The rest holds the remaining
// attributes, the text and the closing tag, so a row can combine an exact value with a text that
// contradicts it.
struct ExactValueCase
{
    const char* property;
    const char* rest; // what follows the property in a hand-made Value element
    int index;
    float expected;
};

// The text decides, and the attribute only refines it. With text 2, an exact 0.3 lies in the same
// band and is taken, but 0.8 belongs to model 4 and 0.25 to model 1, so both are dropped for 0.5.
// The attribute must be a complete number: "0.21x" is ignored. For the tone the attribute has no
// effect at all.
class ExactValueReading : public testing::TestWithParam<ExactValueCase>
{};

TEST_P (ExactValueReading, TakesTheExactValueOnlyWhereItPlaysTheTextsStep)
{
    const auto c = GetParam();
    auto text = chunkText (stateOf (*makeProcessor()));

    // Program 0, channel A: the first element of the property, the one that plays.
    const auto start = text.indexOf ("<Value property=\"" + juce::String (c.property) + "\"");
    // The end includes the closing tag, because the replacement text brings its own. Leaving it
    // out would give two closing tags and a document that no longer parses.
    const auto end = text.indexOf (start, "</Value>") + (int) std::strlen ("</Value>");
    text = text.replaceSection (start, end - start, "<Value property=\"" + juce::String (c.property) + "\"" + c.rest);

    auto p = makeProcessor();
    const auto chunk = chunkAround (text);
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The reported parameter is checked, not the live value, since 0.3 and 0.5 would play the same
    // step.
    EXPECT_EQ (p->getParameter (c.index), c.expected) << c.rest;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, ExactValueReading, testing::Values (
    ExactValueCase { "onBypass",   " type=\"boolean\" value=\"0.21\">true</Value>",   ParameterTable::onBypass,   0.21f },
    ExactValueCase { "onBypass",   " type=\"boolean\" value=\"0.21\">false</Value>",  ParameterTable::onBypass,   0.0f },
    ExactValueCase { "onBypass",   " type=\"boolean\" value=\"0\">true</Value>",      ParameterTable::onBypass,   1.0f },
    ExactValueCase { "onBypass",   " type=\"boolean\" value=\"nan\">true</Value>",    ParameterTable::onBypass,   1.0f },
    ExactValueCase { "onBypass",   " type=\"boolean\" value=\"0.21x\">true</Value>",  ParameterTable::onBypass,   1.0f },
    ExactValueCase { "stereoOn",   " type=\"boolean\" value=\"1.5\">true</Value>",    ParameterTable::stereoOn,   1.0f },
    ExactValueCase { "reverbType", " type=\"number\" value=\"0.3\">2</Value>",        ParameterTable::reverbType, 0.3f },
    ExactValueCase { "reverbType", " type=\"number\" value=\"0.8\">2</Value>",        ParameterTable::reverbType, 0.5f },
    ExactValueCase { "reverbType", " type=\"number\" value=\"0.25\">2</Value>",       ParameterTable::reverbType, 0.5f },
    ExactValueCase { "reverbType", " type=\"number\">3</Value>",                      ParameterTable::reverbType, 0.75f },
    ExactValueCase { "tone",       " type=\"number\" value=\"0.7\">0.5</Value>",      ParameterTable::tone,       0.5f }),
    [] (const testing::TestParamInfo<ExactValueCase>& caseInfo) {
        const auto& c = caseInfo.param;
        return TestNames::testName (std::string (c.property) + c.rest + " reads " + TestNames::number (c.expected));
    });
// clang-format on

TEST (PatchDocument, PresetOfAnotherProductChangesNothing)
{
    auto p = makeProcessor();
    // Taken before both refused loads and compared after them, so a value applied by either one
    // would be noticed.
    const auto before = valuesOf (*p);

    EXPECT_EQ (p->loadPresetXml (presetDocument ("deviceProductID=\"com.other.Thing\" deviceVersion=\"1.0.0\" presetVersion=\"1.0\"",
                                                 "<Value property=\"tone\" type=\"number\">0.1</Value>")),
               PatchLoadResult::otherProduct);

    // Attributes in another order are read by position: the id is not found at 0.
    EXPECT_EQ (p->loadPresetXml (presetDocument ("deviceVersion=\"1.0.0\" deviceProductID=\"com.ostrel.DalvuneTQ5190\" presetVersion=\"1.0\"",
                                                 "<Value property=\"tone\" type=\"number\">0.1</Value>")),
               PatchLoadResult::otherProduct);

    EXPECT_EQ (valuesOf (*p), before);
}

TEST (PatchDocument, NewerPresetIsAppliedAndSaysSo)
{
    // Being newer is a message to the caller and not a refusal, in contrast to a preset of another
    // product.
    auto p = makeProcessor();
    EXPECT_EQ (p->loadPresetXml (presetDocument ("deviceProductID=\"com.ostrel.DalvuneTQ5190\" deviceVersion=\"1.1.0\" presetVersion=\"1.1\"",
                                                 "<Value property=\"wetLevel\" type=\"number\">0.25000</Value>")),
               PatchLoadResult::newerVersion);
    EXPECT_EQ (p->getParameter (ParameterTable::wetLevel), 0.25f);
}

TEST (PatchDocument, PresetLoadNotifiesTheHostForEachRecognisedValue)
{
    // Records the index of each parameter change in the order it is reported. The second callback
    // is empty but has to exist, because both are pure virtual in the listener class. The log is
    // declared before the processor and so outlives it.
    struct Log final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> indices;
    } log;

    auto p = makeProcessor();
    p->addListener (&log);
    p->loadPresetXml (presetDocument (ourProperties, "<Value property=\"tone\">0.2</Value><Value property=\"size\">1</Value>"
                                                     "<Value property=\"reverb\">0.3</Value>"));
    p->removeListener (&log);

    // The order is that of the document, tone before reverb, although a saved state lists them the
    // other way round. The unknown property "size" gives no notification.
    EXPECT_EQ (log.indices, (std::vector<int> { ParameterTable::tone, ParameterTable::reverb }));
}

TEST (PatchDocument, DifferenceFromAFileIsSeenFromOneHundredThousandthOn)
{
    auto p = makeProcessor();
    p->setParameter (ParameterTable::tone, 0.3f);
    const auto saved = p->createPresetXml()->toString();

    // Parses the same saved text anew on each call, so every check in this test that uses it
    // compares against the first file, with tone at 0.3 and the switch off.
    const auto differs = [&] { return p->differsFromPresetXml (juce::parseXML (saved)); };
    EXPECT_FALSE (differs());

    p->setParameter (ParameterTable::tone, 0.31f);
    EXPECT_TRUE (differs());

    // The file holds 0.30000, and 0.300004 is just 0.000004 away, which is below the limit of
    // 0.00001.
    p->setParameter (ParameterTable::tone, 0.300004f);
    EXPECT_FALSE (differs());

    // The tone goes back to its saved value first, so the switch alone accounts for the
    // difference.
    p->setParameter (ParameterTable::tone, 0.3f);
    p->setParameter (ParameterTable::stereoOn, 1.0f);
    EXPECT_TRUE (differs());

    // What plays is compared: a value between the steps plays its step.
    p->setParameter (ParameterTable::stereoOn, 0.0f);
    p->setParameter (ParameterTable::reverbType, 0.3f);
    EXPECT_TRUE (differs()) << "the plate against the room";
    const auto plate = p->createPresetXml()->toString();
    // The preset was saved at 0.3 and holds model 2. 0.5 is that model's step and plays the same,
    // while 0.25 is the top of the band below and plays the hall.
    p->setParameter (ParameterTable::reverbType, 0.5f);
    EXPECT_FALSE (p->differsFromPresetXml (juce::parseXML (plate)));
    p->setParameter (ParameterTable::reverbType, 0.25f);
    EXPECT_TRUE (p->differsFromPresetXml (juce::parseXML (plate)));

    // A document of another kind, or none at all, has nothing to compare with and counts as no
    // difference.
    EXPECT_FALSE (p->differsFromPresetXml (juce::parseXML ("<other/>")));
    EXPECT_FALSE (p->differsFromPresetXml (nullptr));
}

//==============================================================================
struct HostileChunk
{
    const char* what;
    // Receives a valid chunk of the processor under test, so a case can damage a real state or
    // ignore it and build its own.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> make;
};

class HostileState : public testing::TestWithParam<HostileChunk>
{};

TEST_P (HostileState, LeavesTheProcessorAsItWas)
{
    auto p = makeProcessor();
    // Program, value and path are moved away from their defaults, so a load that reset the
    // processor would be caught as well as one that applied part of the input.
    p->setCurrentProgram (3);
    p->setParameter (ParameterTable::reverb, 0.42f);
    p->setCurrentPresetPath ("Mine.otqp");
    const auto before = stateOf (*p);

    const auto hostile = GetParam().make (before);
    // The same bytes are given to both readers, the one for the whole bank and the one for a
    // single program, as each has to turn them down.
    p->setStateInformation (hostile.getData(), (int) hostile.getSize());
    p->setCurrentProgramStateInformation (hostile.getData(), (int) hostile.getSize());

    EXPECT_EQ (chunkText (stateOf (*p)), chunkText (before)) << GetParam().what;
    EXPECT_EQ (p->getLiveValue (ParameterTable::reverb), 0.42f);
}

// The size is passed explicitly, so zero bytes within the string are kept and do not end the block
// early.
juce::MemoryBlock bytes (const std::string& s)
{
    return juce::MemoryBlock (s.data(), s.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, HostileState, testing::Values (
    HostileChunk { "empty", [] (auto&) { return juce::MemoryBlock(); } },
    HostileChunk { "header only", [] (auto& good) { return juce::MemoryBlock (good.getData(), 8); } },
    HostileChunk { "truncated", [] (auto& good) { return juce::MemoryBlock (good.getData(), good.getSize() / 2); } },
    HostileChunk { "length beyond the data", [] (auto& good)
                   {
                       // Works on a copy, because the good chunk is handed in as const.
                       auto m = good;
                       // The second 32-bit word is the length in the header. It now claims about
                       // two billion bytes, while the next line cuts the real data to a third.
                       static_cast<juce::uint32*> (m.getData())[1] = 0x7fffffff;
                       m.setSize (m.getSize() / 3);
                       return m;
                   } },
    HostileChunk { "random bytes", [] (auto&)
                   {
                       // The fixed seed gives the same bytes on every run, so a failure can be
                       // repeated.
                       std::mt19937 g (1);
                       std::string s (4096, '\0');
                       for (auto& c : s)
                           c = (char) g();
                       return bytes (s);
                   } },
    HostileChunk { "not xml", [] (auto&) { return chunkAround ("this is not a document {}"); } },
    HostileChunk { "another root", [] (auto&) { return chunkAround ("<somethingElse><Properties/></somethingElse>"); } },
    HostileChunk { "ten megabytes of nesting", [] (auto&)
                   {
                       // A million levels at 3 bytes to open and 4 to close make about 7 million
                       // bytes of properly nested elements. A reader that recursed once for each
                       // level could run out of stack.
                       std::string open, close;
                       for (int i = 0; i < 1000000; ++i)
                       {
                           open += "<a>";
                           close += "</a>";
                       }
                       return chunkAround (juce::String ("<ostrelPatch>") + open + close + "</ostrelPatch>");
                   } },
    HostileChunk { "nesting under the size limit", [] (auto&)
                   {
                       // 50000 opening tags of 12 bytes come to 600000 bytes. None of them is
                       // closed, so the input is deep and incomplete at once.
                       std::string open;
                       for (int i = 0; i < 50000; ++i)
                           open += "<Properties>";
                       return chunkAround (juce::String ("<ostrelPatch>") + open);
                   } },
    HostileChunk { "entity expansion", [] (auto&)
                   {
                       // The inner entity is ten characters and the outer one repeats it six
                       // times, so expanding it would give 60 characters where a number belongs.
                       return chunkAround ("<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                                           "<ostrelPatch><Properties><Preset><Channel><Value property=\"reverb\">&b;</Value>"
                                           "</Channel></Preset></Properties></ostrelPatch>");
                   } },
    HostileChunk { "unterminated comment", [] (auto&) { return chunkAround ("<ostrelPatch><!-- open"); } },
    HostileChunk { "processing instruction inside an element", [] (auto&)
                   {
                       return chunkAround ("<?xml version=\"1.0\"?><ostrelPatch><Properties>x<?pi stuff?>text</Properties></ostrelPatch>");
                   } },
    HostileChunk { "malformed UTF-8 before the end", [] (auto& good)
                   {
                       auto m = good;
                       auto* text = static_cast<char*> (m.getData());
                       // Three bytes remain from here to the end of the block, the last being the
                       // terminator. A decoder that trusted the lead byte and took four would read
                       // one byte past the end.
                       text[m.getSize() - 3] = (char) 0xf0; // a four-byte lead with the terminator after it
                       return m;
                   } },
    HostileChunk { "zero byte inside the text", [] (auto& good)
                   {
                       auto m = good;
                       // The header still gives the full length, so the text ends early for code
                       // that stops at a zero and goes on for code that follows the length.
                       static_cast<char*> (m.getData())[100] = 0;
                       return m;
                   } }),
    [] (const testing::TestParamInfo<HostileChunk>& caseInfo) { return TestNames::testName (caseInfo.param.what); });
// clang-format on

TEST (PatchDocument, MissingAndExtraPartsApplyOnlyWhatIsThere)
{
    auto p = makeProcessor();
    p->setCurrentProgram (6);
    // Program 6 gets a value that the document below never mentions. Going back to program 0
    // afterwards means that the restore does not start on it.
    p->setParameter (ParameterTable::reverb, 0.9f);
    p->setCurrentProgram (0);

    // One program with one channel, an unknown value, extra attributes, values
    // outside 0..1, a hostile path and an out-of-range active channel.
    const auto text = juce::String (
        "<ostrelPatch version=\"9\"><Properties a=\"\" b=\"\" c=\"\" activePreset=\"0\" extra=\"1\">"
        "<Preset preset=\"0\" activeChannel=\"0\" x=\"y\"><Channel channel=\"0\" presetPath=\"..\\..\\..\\etc\\passwd\">"
        "<Value property=\"reverb\">3.5</Value><Value property=\"colour\">0.2</Value><Junk/></Channel></Preset>"
        "<Preset preset=\"1\" activeChannel=\"9\"/></Properties></ostrelPatch>");
    const auto chunk = chunkAround (text);
    // The document lists just programs 0 and 1, and gives a single value for the first. What it
    // does not recognise is passed over without giving up the rest.
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getLiveValue (ParameterTable::reverb), 1.0f) << "clamped once live";
    EXPECT_EQ (p->getCurrentPresetPath(), "..\\..\\..\\etc\\passwd") << "stored as read";

    p->setCurrentProgram (1);
    EXPECT_EQ (p->getActiveChannel(), 0) << "a channel other than 0 or 1 reads as A";

    p->setCurrentProgram (6);
    EXPECT_EQ (p->getParameter (ParameterTable::reverb), 0.9f) << "programs the document leaves out keep their values";
}

TEST (PatchDocument, SettingsComeBackFromEachFormAsTheyWereWritten)
{
    // Knob values that five decimals carry exactly; every model once.
    BankSettings written;
    // Neither the first program nor a fallback, so reading it back as 9 shows that the number
    // itself was carried.
    written.currentProgram = 9;

    for (int p = 0; p < BankSettings::numPrograms; ++p)
    {
        auto& program = written.programs[(size_t) p];
        // Odd programs are on channel B and even ones on A, so a reader that mixed up programs or
        // always chose A would be noticed.
        program.activeChannel = p % 2;

        for (int c = 0; c < ProgramSettings::numChannels; ++c)
        {
            auto& channel = program.channels[(size_t) c];
            channel.presetPath = "Bank\\" + juce::String (p) + (c == 0 ? "a" : "b") + ".otqp";
            // Neighbouring programs and the two channels get different values. Sixteenths such as
            // 0.0625 and the 0.03125 need no more than five decimals and are exact as floats,
            // which allows comparison without a tolerance.
            channel.values = { (float) ((p + c) % 2), ParameterTable::reverbTypeForModel ((p + c) % 5), (float) (p % 2),
                               (float) p / 16.0f, 0.03125f * (float) c, 0.5f, 1.0f };
        }
    }

    // Compares the path and all values of one channel. The label names the form and the program,
    // as the same check serves the bank and the single program.
    const auto sameChannel = [] (const ChannelSettings& read, const ChannelSettings& expected, const juce::String& where) {
        EXPECT_EQ (read.presetPath, expected.presetPath) << where;

        for (int i = 0; i < ParameterTable::count; ++i)
            EXPECT_EQ (read.values[(size_t) i], expected.values[(size_t) i]) << where << " " << i;
    };

    BankSettings bank;
    // The document is a temporary that lives until the call returns, so the bank has to hold
    // copies of what it read.
    PatchDocument::readBank (*PatchDocument::writeBank (written), bank);
    EXPECT_EQ (bank.currentProgram, 9);

    for (int p = 0; p < BankSettings::numPrograms; ++p)
    {
        EXPECT_EQ (bank.programs[(size_t) p].activeChannel, p % 2) << p;

        for (int c = 0; c < ProgramSettings::numChannels; ++c)
            sameChannel (bank.programs[(size_t) p].channels[(size_t) c], written.programs[(size_t) p].channels[(size_t) c], "bank " + juce::String (p));
    }

    ProgramSettings program;
    // Program 5 is odd and therefore on channel B, so the active channel is not the default one.
    PatchDocument::readProgram (*PatchDocument::writeProgram (written.programs[5]), program);
    EXPECT_EQ (program.activeChannel, 1);
    sameChannel (program.channels[0], written.programs[5].channels[0], "program A");
    sameChannel (program.channels[1], written.programs[5].channels[1], "program B");

    // The document is destroyed at the end of this statement while the result is used further
    // down, so the result must own its values.
    const auto preset = PatchDocument::readPreset (PatchDocument::writePreset (written.programs[5].channels[1]).get());
    ASSERT_EQ (preset.result, PatchLoadResult::loaded);
    // A reader that skipped a parameter would leave nothing to compare in the loop below, so the
    // count is checked first and stops the test if it is wrong.
    ASSERT_EQ (preset.values.size(), (size_t) ParameterTable::count);

    for (const auto& [index, value] : preset.values)
        EXPECT_EQ (value, written.programs[5].channels[1].values[(size_t) index]) << index;

    // The preset is compared with the values it was written from. Because these survive five
    // decimals exactly, no difference may be reported.
    EXPECT_FALSE (PatchDocument::differsFrom (PatchDocument::writePreset (written.programs[5].channels[1]).get(), written.programs[5].channels[1].values));
}

TEST (PatchDocument, SafetyScanAcceptsEverythingTheProductWrites)
{
    auto p = makeProcessor();
    // The path contains characters that XML has to escape, so the scan meets entities such as
    // those for & and < in the product's own output and must let them through.
    p->setCurrentPresetPath ("Odd <&> \"name\".otqp");

    for (const auto& text : { chunkText (stateOf (*p)), p->createPresetXml()->toString(), p->createProgramXml()->toString() })
        EXPECT_TRUE (PatchDocument::isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8())) << text;

    auto restored = makeProcessor();
    const auto chunk = stateOf (*p);
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The escaped characters have to come back as themselves once the state has been read.
    EXPECT_EQ (restored->getCurrentPresetPath(), "Odd <&> \"name\".otqp");
}
} // namespace
