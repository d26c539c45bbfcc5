#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

/** What a host hears from a processor, in order: values, and the begin and end of
    the user's gestures. Listeners may be called from any thread. */
struct HostEventLog final : juce::AudioProcessorListener
{
    enum Kind
    {
        value,
        begin,
        end
    };

    struct Event
    {
        Kind kind;
        int index;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        add ({ value, index, newValue });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ({ begin, index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ end, index, 0.0f }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++displayUpdates; }

    /** The events so far; the log starts empty again. */
    std::vector<Event> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (events, {});
    }

    /** The parameter values heard so far, in order, without the gestures. */
    std::vector<std::pair<int, float>> values() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::pair<int, float>> heard;

        for (const auto& e : events)
            if (e.kind == value)
                heard.emplace_back (e.index, e.value);

        return heard;
    }

    /** Whether the host has heard a parameter at a value (within 1e-6). */
    bool heard (int index, float newValue) const
    {
        for (auto [i, v] : values())
            if (i == index && std::abs (v - newValue) < 1.0e-6f)
                return true;

        return false;
    }

    /** The events of one parameter as text: "b" for a begin, "e" for an end, the value
        with three decimals otherwise; e.g. "b 0.620 0.640 e". */
    static std::string describe (const std::vector<Event>& events, int index)
    {
        std::string text;

        for (const auto& e : events)
        {
            if (e.index != index)
                continue;

            if (! text.empty())
                text += ' ';

            // clang-format off
            text += e.kind == begin ? "b" : e.kind == end ? "e" : juce::String (e.value, 3).toStdString();
            // clang-format on
        }

        return text;
    }

private:
    void add (Event e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (e);
    }

    mutable std::mutex mutex;
    std::vector<Event> events;

public:
    /** How often the host was told to refresh its display of the processor. */
    std::atomic<int> displayUpdates { 0 };
};
