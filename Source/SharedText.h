#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

/** A text that any thread may copy, the audio thread included, without a lock, an
    allocation or a system call, while other threads replace it.

    A copy of a juce::String only counts a reference to its text, but that is safe only
    while nobody releases the text meanwhile. So the text is kept twice: readers copy
    the current one, a writer fills the other one once no reader is left on it and then
    makes it current. A reader that finds the current one changed under it starts
    again. Writers wait for each other and for the last reader of the text they
    replace; they never run on the audio thread. */
class SharedText
{
public:
    explicit SharedText (const juce::String& initial = {}) : texts { initial, initial } {}

    /** Any thread. */
    juce::String get() const noexcept
    {
        for (;;)
        {
            const int which = current.load();
            readers[(size_t) which].fetch_add (1);

            // Still current once counted: no writer touches it until the count falls.
            if (current.load() == which)
            {
                juce::String copy (texts[(size_t) which]);
                readers[(size_t) which].fetch_sub (1);
                return copy;
            }

            readers[(size_t) which].fetch_sub (1);
        }
    }

    /** Not the audio thread. */
    void set (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (writing);
        const int other = 1 - current.load();

        // A reader still counted here read it before the last change; it is about to
        // copy it or to start again.
        while (readers[(size_t) other].load() != 0)
            std::this_thread::yield();

        texts[(size_t) other] = text;
        current.store (other);
    }

private:
    std::array<juce::String, 2> texts;
    std::atomic<int> current { 0 };
    mutable std::array<std::atomic<int>, 2> readers {};
    std::mutex writing;

    JUCE_DECLARE_NON_COPYABLE (SharedText)
};
