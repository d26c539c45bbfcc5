/*
 * Turns the command line of the renderer into a filled-in RenderOptions, or into a failed
 * juce::Result whose text names the offending option. parse() walks the arguments once, front to
 * back; settings for the processor are collected as pairs of parameter index and value, timed ones
 * as automation entries, and words without leading dashes are kept aside as file names. The file
 * names are only interpreted after the loop, because how many are needed depends on options that
 * may come last. Nothing is opened or rendered here: paths are merely resolved against the working
 * directory.
 */
#include "RenderOptions.h"

#include "NumberText.h"
#include "ParameterTable.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Result error (const juce::String& message)
{
    return juce::Result::fail (message);
}

// Reads a control value that must lie in 0 to 1. `value` is written only on success, so on failure
// the caller's variable keeps what it had.
juce::Result parseUnitValue (const juce::String& option, const juce::String& text, float& value)
{
    double number = 0.0;

    // The range test below would let NaN through, since both of its comparisons are false for it.
    // It therefore relies on readWhole accepting finite numbers only, a promise the preset fuzzer
    // checks.
    if (! NumberText::readWhole (text, number))
        return error ("not a number for " + option + ": \"" + text + "\"");

    // Tested as a double, before narrowing: 1.00000001 is refused here, although as a float it
    // would round to exactly 1.
    if (number < 0.0 || number > 1.0)
        return error ("value out of range for " + option + ": " + text + " (expected 0 to 1)");

    value = (float) number;
    return juce::Result::ok();
}

/** The words a parameter's value may also be written as: what a host shows for a
    switch or the reverb type. The continuous controls have none, since their host
    text (value x 10) would read as a number out of range. */
juce::StringArray namesFor (int index)
{
    switch (ParameterTable::entries[(size_t) index].rule)
    {
        case ParameterTable::TextRule::onOff:
            // Asking the table for its own texts at both ends of the range keeps the accepted
            // words the same as those a host shows.
            return { ParameterTable::textFor (index, 0.0f), ParameterTable::textFor (index, 1.0f) };

        case ParameterTable::TextRule::modelName:
            return juce::StringArray (ParameterTable::modelNames.data(), ParameterTable::numModels);

        case ParameterTable::TextRule::timesTen:
            break;
    }

    return {};
}

/** The ID=VALUE of --param and --at. `label` leads the id in messages, so that a
    mistake is shown where it was made ("--at 2.5:wetLevel"). */
juce::Result parseAssignment (const juce::String& label, const juce::String& text, std::pair<int, float>& result)
{
    // Both callers have made sure that there is a "=". Without one, the id would be the whole text
    // and the value empty. Only the first "=" splits, so a second one ends up in the value and is
    // refused there.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const int index = ParameterTable::indexForId (id);

    if (index < 0)
        return error ("unknown parameter \"" + id + "\" (see --list-params)");

    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
    // Empty for a continuous control, in which case the loop below does nothing and the text has
    // to be a number.
    const auto names = namesFor (index);

    for (const auto& name : names)
    {
        if (valueText.trim().equalsIgnoreCase (name))
        {
            // The table's spelling is converted, not the user's, so "on" or " ON " gives the same
            // value as "On".
            result = { index, ParameterTable::valueForText (index, name) };
            return juce::Result::ok();
        }
    }

    // Only picks the better message: a switch or reverb type given an unknown word gets the list
    // of valid names. The number read here is dropped. Numeric text goes on to parseUnitValue, so
    // "0.5" is accepted and "2" is reported as out of range.
    if (double number = 0.0; ! names.isEmpty() && ! NumberText::readWhole (valueText, number))
        return error ("unknown value for " + label + id + ": \"" + valueText + "\" (expected 0 to 1 or "
                      + names.joinIntoString (", ") + ")");

    float value = 0.0f;
    if (auto r = parseUnitValue (label + id, valueText, value); r.failed())
        return r;

    result = { index, value };
    return juce::Result::ok();
}
} // namespace

juce::String RenderOptions::usage()
{
    // Option names, ranges and defaults are written out by hand, so a change in parse() or in the
    // default values has to be repeated here. DALVUNE_WEBSITE must be a string literal, as it is
    // joined to its neighbours by the compiler.
    return "usage: dalvune-render [options] INPUT OUTPUT\n"
           "       dalvune-render --impulse [options] OUTPUT\n"
           "       dalvune-render --demo FOLDER\n"
           "       dalvune-render --list-params [options]\n"
           "       dalvune-render [options] --save-preset FILE.otqp\n"
           "\n"
           "Renders audio through the Dalvune TQ5190 processor. INPUT is any WAV, AIFF, FLAC\n"
           "or Ogg file; OUTPUT is written as WAV at the input's sample rate.\n"
           "\n"
           "  --type room|hall|plate|spring|shimmer   reverb model\n"
           "  --reverb V, --tone V, --wet V, --dry V  controls, 0 to 1\n"
           "  --stereo, --no-stereo                   stereo reverb on or off\n"
           "  --bypass                                the effect switched off\n"
           "  --param ID=VALUE                        any parameter by id (see --list-params):\n"
           "                                          0 to 1, or On/Off, or a reverb type name\n"
           "  --at SECONDS:ID=VALUE                   the same, changed at that time from the\n"
           "                                          start of the render (input and tail);\n"
           "                                          repeatable. An automatic tail ends no\n"
           "                                          sooner than 100 ms after the last change;\n"
           "                                          a time past the end of the render is\n"
           "                                          never reached\n"
           "  --list-params                           print the parameters and exit\n"
           "  --mono-out                              mono output for a mono input\n"
           "  --float                                 32-bit float output (default 24-bit)\n"
           "  --tail auto|SECONDS                     tail after the input (default auto:\n"
           "                                          until 100 ms below -90 dBFS)\n"
           "  --max-tail SECONDS                      longest automatic tail (default 60)\n"
           "  --impulse                               render the impulse response, print RT60\n"
           "  --rate HZ                               sample rate of --impulse (default 48000)\n"
           "  --block N                               host block size (default 512)\n"
           "  --quiet                                 no progress line (shown on a terminal\n"
           "                                          for inputs longer than 3 seconds)\n"
           "  --demo FOLDER                           render the built-in demo into FOLDER\n"
           "  --preset FILE.otqp                      apply a preset file first (other options\n"
           "                                          given go on top)\n"
           "  --save-preset FILE.otqp                 write the resulting settings as a preset;\n"
           "                                          INPUT and OUTPUT may then be left out\n"
           "  -h, --help                              print this help and exit\n"
           "  --version                               print the version and exit\n"
           "\n"
           "Dalvune TQ5190 is free software under the GNU General Public License, version 3\n"
           "or later. Report bugs to " DALVUNE_WEBSITE ".\n";
}

juce::String RenderOptions::versionText()
{
    // The first piece has to be a juce::String, because two plain character pointers cannot be
    // added.
    return juce::String ("dalvune-render (Dalvune TQ5190) ") + DALVUNE_VERSION + "\n"
                                                                                 "Copyright (C) 2026 Ostrel\n"
                                                                                 "License GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>\n";
}

// Stops at the first mistake. `result` then holds whatever was read up to that point, so callers
// should use it only when the returned Result is ok.
juce::Result RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& result)
{
    // Start from the defaults, so that nothing from an earlier use of the same object carries
    // over.
    result = RenderOptions();
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // File names may stand anywhere between the options; only their order among themselves
        // counts.
        if (! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }

        // "--name=value" and "--name value" are the same.
        juce::String name = argument, inlineValue;
        // Looks at this argument alone: "--param id=v" has no inline value, since its "=" is in
        // the next argument.
        const bool hasInlineValue = argument.containsChar ('=');

        if (hasInlineValue)
        {
            name = argument.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
        }

        // Advances the loop's own index when the value is a separate argument, so an option may
        // call it only once. The next argument is taken whatever it looks like: "--type --quiet"
        // complains about a reverb type "--quiet". An inline value may be empty, as in "--type=",
        // and still counts as given.
        const auto takeValue = [&] (juce::String& value) -> bool {
            if (hasInlineValue)
            {
                value = inlineValue;
                return true;
            }

            if (i + 1 >= arguments.size())
                return false;

            value = arguments[++i];
            return true;
        };

        // Only refuses an inline value such as "--float=1"; setting the option is left to the
        // caller.
        const auto flag = [&] (const char* flagName) -> juce::Result {
            if (hasInlineValue)
                return error (juce::String (flagName) + " takes no value");

            return juce::Result::ok();
        };

        juce::String value;

        if (name == "--help" || name == "-h")
        {
            result.showHelp = true;
        }
        else if (name == "--version")
        {
            result.showVersion = true;
        }
        else if (name == "--type")
        {
            if (! takeValue (value))
                return error ("missing value for --type");

            // -1 marks "no match". The names come from the table, but the error text below lists
            // them by hand and must follow any change there.
            int model = -1;
            for (int m = 0; m < ParameterTable::numModels; ++m)
                if (value.equalsIgnoreCase (ParameterTable::modelNames[(size_t) m]))
                    model = m;

            if (model < 0)
                return error ("unknown reverb type \"" + value + "\" (expected room, hall, plate, spring or shimmer)");

            // Settings are appended, not merged: "--wet 0.2 --wet 0.8" leaves both entries, in the
            // order given.
            result.parameters.emplace_back (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (model));
        }
        else if (name == "--reverb" || name == "--tone" || name == "--wet" || name == "--dry")
        {
            if (! takeValue (value))
                return error ("missing value for " + name);

            float v = 0.0f;
            if (auto r = parseUnitValue (name, value, v); r.failed())
                return r;

            // The dry level is what remains after the other three names, so an option added to the
            // condition above also needs its own case here, or it would set the dry level.
            const int index = name == "--reverb" ? ParameterTable::reverb
                : name == "--tone"               ? ParameterTable::tone
                : name == "--wet"                ? ParameterTable::wetLevel
                                                 : ParameterTable::dryLevel;
            result.parameters.emplace_back (index, v);
        }
        else if (name == "--stereo" || name == "--no-stereo" || name == "--bypass")
        {
            if (auto r = flag (name.toRawUTF8()); r.failed())
                return r;

            // The parameter is 1 while the effect is on, hence 0 for bypass.
            if (name == "--bypass")
                result.parameters.emplace_back (ParameterTable::onBypass, 0.0f);
            else
                result.parameters.emplace_back (ParameterTable::stereoOn, name == "--stereo" ? 1.0f : 0.0f);
        }
        else if (name == "--param")
        {
            if (! takeValue (value))
                return error ("missing value for --param (expected ID=VALUE)");

            // With "--param=id=v" the inline value is "id=v"; with "--param id=v" the next argument.
            if (! value.containsChar ('='))
                return error ("--param expects ID=VALUE, got \"" + value + "\"");

            std::pair<int, float> write;
            if (auto r = parseAssignment ("--param ", value, write); r.failed())
                return r;

            result.parameters.push_back (write);
        }
        else if (name == "--at")
        {
            if (! takeValue (value))
                return error ("missing value for --at (expected SECONDS:ID=VALUE)");

            // "2.5:wetLevel=0.4" splits into "2.5" and "wetLevel=0.4". Without a colon the time
            // would be the whole text and the assignment empty, which the check below turns into
            // an error about the format.
            const auto timeText = value.upToFirstOccurrenceOf (":", false, false).trim();
            const auto assignment = value.fromFirstOccurrenceOf (":", false, false);

            if (! value.containsChar (':') || ! assignment.containsChar ('='))
                return error ("--at expects SECONDS:ID=VALUE, got \"" + value + "\"");

            double seconds = 0.0;
            if (! NumberText::readWhole (timeText, seconds))
                return error ("time is not a number in --at \"" + value + "\" (expected seconds from the start)");

            // There is no upper limit, because the length of the render is not known yet.
            if (seconds < 0.0)
                return error ("negative time in --at \"" + value + "\" (expected seconds from the start)");

            std::pair<int, float> write;
            // The time becomes part of the label, which tells several --at options apart in
            // messages.
            if (auto r = parseAssignment ("--at " + timeText + ":", assignment, write); r.failed())
                return r;

            result.automation.push_back ({ seconds, write.first, write.second });
        }
        else if (name == "--list-params")
        {
            if (auto r = flag ("--list-params"); r.failed())
                return r;
            result.listParameters = true;
        }
        else if (name == "--float" || name == "--mono-out" || name == "--impulse" || name == "--quiet")
        {
            // The conditional below yields a reference to one of the four members, and the
            // assignment sets that one. --impulse is the remaining case, so a new flag needs its
            // own branch.
            if (auto r = flag (name.toRawUTF8()); r.failed())
                return r;

            (name == "--float"          ? result.floatOutput
                 : name == "--mono-out" ? result.monoOut
                 : name == "--quiet"    ? result.quiet
                                        : result.impulse)
                = true;
        }
        else if (name == "--tail")
        {
            if (! takeValue (value))
                return error ("missing value for --tail (expected auto or seconds)");

            // Matched exactly, unlike the reverb names: "Auto" is treated as a number and refused.
            if (value == "auto")
            {
                result.tailMode = TailMode::automatic;
            }
            else
            {
                double seconds = 0.0;
                if (! NumberText::readWhole (value, seconds) || seconds < 0.0 || seconds > 3600.0)
                    return error ("invalid --tail \"" + value + "\" (expected auto or 0 to 3600 seconds)");

                // The last --tail decides the mode. After "--tail 5 --tail auto" the mode is
                // automatic, though tailSeconds still holds 5.
                result.tailMode = TailMode::fixed;
                result.tailSeconds = seconds;
            }
        }
        else if (name == "--max-tail")
        {
            double seconds = 0.0;
            // The order matters: takeValue fills `value`, readWhole then fills `seconds`, and only
            // then can the range be tested. A missing value and a bad one share one message.
            if (! takeValue (value) || ! NumberText::readWhole (value, seconds) || seconds < 0.0 || seconds > 3600.0)
                return error ("invalid --max-tail (expected 0 to 3600 seconds)");

            result.maxTailSeconds = seconds;
        }
        else if (name == "--rate")
        {
            double rate = 0.0;
            if (! takeValue (value) || ! NumberText::readWhole (value, rate) || rate < 8000.0 || rate > 384000.0)
                return error ("invalid --rate (expected 8000 to 384000 Hz)");

            result.impulseRate = rate;
        }
        else if (name == "--block")
        {
            double size = 0.0;
            // Read as a double so that 512.5 can be refused rather than cut to 512. The limits
            // also guarantee that the conversion to int below fits.
            if (! takeValue (value) || ! NumberText::readWhole (value, size) || size < 1.0 || size > 65536.0 || size != std::floor (size))
                return error ("invalid --block (expected a whole number from 1 to 65536)");

            result.blockSize = (int) size;
        }
        else if (name == "--preset" || name == "--save-preset")
        {
            // An empty name would resolve to the working directory itself, so it counts as
            // missing. Absolute paths are kept as they are, relative ones start from the working
            // directory.
            if (! takeValue (value) || value.isEmpty())
                return error ("missing file for " + name);

            (name == "--preset" ? result.presetFile : result.savePresetFile) = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (name == "--demo")
        {
            if (! takeValue (value) || value.isEmpty())
                return error ("missing folder for --demo");

            result.demoFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else
        {
            return error ("unknown option " + name);
        }
    }

    // Stable, so that changes at one time are made in the order they were given.
    std::stable_sort (result.automation.begin(), result.automation.end(),
                      [] (const ParameterChange& a, const ParameterChange& b) { return a.seconds < b.seconds; });

    // These modes take no audio files, so any file name is an error. Other options are still
    // parsed and stay in the result.
    if (result.showHelp || result.showVersion || result.listParameters || result.isDemo())
    {
        if (! positional.isEmpty())
            return error ("unexpected argument \"" + positional[0] + "\"");

        return juce::Result::ok();
    }

    // With --impulse or any file name a render is wanted as well, and the usual number of files is
    // required: "--save-preset a.otqp in.wav" fails for lack of an output.
    if (result.savePresetFile != juce::File() && positional.isEmpty() && ! result.impulse)
        return juce::Result::ok(); // only the preset is written

    const int expected = result.impulse ? 1 : 2;

    if (positional.size() < expected)
        return error (result.impulse ? "missing OUTPUT file" : "missing INPUT and OUTPUT files");

    // Counting from 0, the entry at `expected` is the first one too many.
    if (positional.size() > expected)
        return error ("unexpected argument \"" + positional[expected] + "\"");

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (! result.impulse)
        result.input = cwd.getChildFile (positional[0]);

    // The output is the last name: index 0 with --impulse, where `input` stays unset, and index 1
    // otherwise.
    result.output = cwd.getChildFile (positional[expected - 1]);
    return juce::Result::ok();
}
