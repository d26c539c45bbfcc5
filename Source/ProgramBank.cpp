#include "ProgramBank.h"

#include <thread>

namespace
{
/** 0..1; anything that is not a number becomes 0. */
float clampToUnit (float value) noexcept
{
    // The comparison is false for NaN, so it becomes 0 like a negative value; 1.7 or infinity
    // becomes 1.
    return value > 0.0f ? juce::jmin (value, 1.0f) : 0.0f;
}

/** What a stored value plays as: a value between the steps of a switch or of the
    model selector plays its step. */
float playable (int index, float stored) noexcept
{
    return ParameterTable::snap (index, clampToUnit (stored));
}
} // namespace

//==============================================================================
float ProgramBank::get (int index) const noexcept
{
    if (! ParameterTable::isValidIndex (index))
        return 0.0f;

    // The slot is looked up once, so the channel and the value come from the same program even if
    // the selection changes in between.
    const auto& slot = currentSlot();
    return slot.get (slot.getActiveChannel(), index);
}

float ProgramBank::getLive (int index) const noexcept
{
    return ParameterTable::isValidIndex (index) ? playable (index, get (index)) : 0.0f;
}

std::array<float, ParameterTable::count> ProgramBank::getLiveValues() const noexcept
{
    // One program and channel for all seven, however hosts switch them meanwhile.
    const auto& slot = currentSlot();
    const int channel = slot.getActiveChannel();
    std::array<float, ParameterTable::count> values;

    for (int i = 0; i < ParameterTable::count; ++i)
        values[(size_t) i] = playable (i, slot.get (channel, i));

    return values;
}

void ProgramBank::set (int index, float value) noexcept
{
    if (! ParameterTable::isValidIndex (index))
        return;

    const float written = clampToUnit (value);
    auto& slot = currentSlot();
    slot.set (slot.getActiveChannel(), index, written);

    if (index == ParameterTable::reverbType)
        noteWrittenType (written);
}

void ProgramBank::noteWrittenType (float written) noexcept
{
    // Only a newly written value restarts the wait: hosts resend unchanged automation
    // every block, and that must not hold a switch off for good. Any new value counts,
    // also one inside the same model's band: the switch waits for the knob to rest,
    // not for the model to change.
    if (lastWrittenType.exchange (written, std::memory_order_relaxed) != written)
        typeChanges.fetch_add (1, std::memory_order_release);
}

void ProgramBank::settleCurrent() noexcept
{
    for (;;)
    {
        const auto settling = settlings.fetch_add (1, std::memory_order_acq_rel) + 1;
        auto& slot = currentSlot();
        const int channel = slot.getActiveChannel();

        for (int i = 0; i < ParameterTable::count; ++i)
        {
            float stored = slot.get (channel, i);
            const float written = clampToUnit (stored);

            // The program keeps the value as a host write would have left it, unless a
            // host wrote a new one meanwhile.
            if (written != stored)
                slot.values[(size_t) channel][(size_t) i].compare_exchange_strong (stored, written, std::memory_order_relaxed);

            if (i == ParameterTable::reverbType)
                noteWrittenType (written);
        }

        // A read-modify-write, not a load: it is ordered after this settling's stores,
        // so one that starts later is certain to write after them, or this one sees it
        // and settles again (a plain load could pass while the stores are still
        // buffered, and they would land over the later one).
        if (settlings.fetch_add (0, std::memory_order_acq_rel) == settling)
            return;
    }
}

//==============================================================================
bool ProgramBank::selectProgram (int program) noexcept
{
    if (! juce::isPositiveAndBelow (program, numPrograms))
        return false;

    // Stored first, because settleCurrent looks up the current program itself.
    currentProgram.store (program);
    settleCurrent();
    return true;
}

bool ProgramBank::selectChannel (int channel) noexcept
{
    if (channel != 0 && channel != 1)
        return false;

    currentSlot().activeChannel.store (channel);
    settleCurrent();
    return true;
}

// Copies the values only; the preset path of the target channel stays as it was.
bool ProgramBank::copyChannel (int fromChannel, int toChannel) noexcept
{
    if ((fromChannel != 0 && fromChannel != 1) || (toChannel != 0 && toChannel != 1))
        return false;

    auto& slot = currentSlot();

    for (int i = 0; i < ParameterTable::count; ++i)
        slot.set (toChannel, i, slot.get (fromChannel, i));

    return true;
}

//==============================================================================
juce::String ProgramBank::getPresetPath (int channel) const
{
    // An out-of-range channel reads the nearest one: -1 gives channel 0.
    return currentSlot().getPresetPath (juce::jlimit (0, numChannels - 1, channel));
}

juce::String ProgramBank::getCurrentPresetPath() const
{
    const auto& slot = currentSlot();
    return slot.getPresetPath (slot.getActiveChannel());
}

void ProgramBank::setCurrentPresetPath (const juce::String& path)
{
    auto& slot = currentSlot();
    slot.setPresetPath (slot.getActiveChannel(), path);
}

juce::String ProgramBank::getProgramName (int program) const noexcept
{
    if (! juce::isPositiveAndBelow (program, numPrograms))
        return {};

    const auto& slot = programs[(size_t) program];
    return slot.getPresetName (slot.getActiveChannel());
}

//==============================================================================
ProgramSettings ProgramBank::copyOf (const ProgramSlot& slot)
{
    ProgramSettings settings;
    settings.activeChannel = slot.getActiveChannel();

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = settings.channels[(size_t) c];
        channel.presetPath = slot.getPresetPath (c);

        for (int i = 0; i < ParameterTable::count; ++i)
            channel.values[(size_t) i] = slot.get (c, i);
    }

    return settings;
}

void ProgramBank::store (ProgramSlot& slot, const ProgramSettings& settings)
{
    // Anything other than 1 selects channel 0, so the stored channel is always a usable array
    // index.
    slot.activeChannel.store (settings.activeChannel == 1 ? 1 : 0);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& channel = settings.channels[(size_t) c];
        slot.setPresetPath (c, channel.presetPath);

        for (int i = 0; i < ParameterTable::count; ++i)
            slot.set (c, i, channel.values[(size_t) i]);
    }
}

// Runs read until no rewrite overlapped it. An odd version means a rewrite is under way: 4 before
// and after is accepted, while 5 before, or 4 then 6, is thrown away. As read may run several
// times and see half-written state, it must have no side effects. Single parameter writes do not
// move the version.
template <typename Read>
auto ProgramBank::readWhole (Read&& read) const
{
    for (;;)
    {
        const auto before = wholeVersion.load (std::memory_order_acquire);
        auto result = read();
        // Keeps the loads made in read from slipping past the second look at the version.
        std::atomic_thread_fence (std::memory_order_acquire);

        if ((before & 1u) == 0 && wholeVersion.load (std::memory_order_relaxed) == before)
            return result;

        std::this_thread::yield();
    }
}

BankSettings ProgramBank::copyAll() const
{
    BankSettings settings;
    settings.currentProgram = getCurrentProgram();

    for (int p = 0; p < numPrograms; ++p)
        settings.programs[(size_t) p] = copyOf (programs[(size_t) p]);

    return settings;
}

BankSettings ProgramBank::getSettings() const
{
    return readWhole ([this] { return copyAll(); });
}

ProgramSettings ProgramBank::getCurrentProgramSettings() const
{
    return readWhole ([this] { return copyOf (currentSlot()); });
}

ChannelSettings ProgramBank::getActiveChannelSettings() const
{
    const auto& slot = currentSlot();
    const int channel = slot.getActiveChannel();
    ChannelSettings settings;
    settings.presetPath = slot.getPresetPath (channel);

    for (int i = 0; i < ParameterTable::count; ++i)
        settings.values[(size_t) i] = slot.get (channel, i);

    return settings;
}

// The lock comes first: two writers at once would make the version even in mid-write. The fence
// keeps the stores that follow from showing before the odd number.
ProgramBank::WholeWrite::WholeWrite (ProgramBank& b) : bank (b), lock (b.wholeWriteLock)
{
    bank.wholeVersion.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
}

ProgramBank::WholeWrite::~WholeWrite()
{
    // Runs before the lock member is released, so the next writer starts from an even version.
    bank.wholeVersion.fetch_add (1, std::memory_order_release);
}

// The edit works on a copy and must not call getSettings or getCurrentProgramSettings: the version
// stays odd until it returns, so they would wait forever.
void ProgramBank::rewrite (const std::function<void (BankSettings&)>& edit)
{
    const WholeWrite write (*this);
    auto settings = copyAll();
    edit (settings);

    for (int p = 0; p < numPrograms; ++p)
        store (programs[(size_t) p], settings.programs[(size_t) p]);

    currentProgram.store (juce::jlimit (0, numPrograms - 1, settings.currentProgram));
    // Still inside the WholeWrite, so an accepted snapshot holds the settled values.
    settleCurrent();
}

void ProgramBank::rewriteCurrentProgram (const std::function<void (ProgramSettings&)>& edit)
{
    const WholeWrite write (*this);
    // Fixed before the edit, so the result goes back to the program it was copied from even if
    // another is selected meanwhile.
    auto& slot = currentSlot();
    auto settings = copyOf (slot);
    edit (settings);
    store (slot, settings);
    settleCurrent();
}
