// Hosts that call program and state functions from other threads while audio runs.
// Built twice: into the unit tests, and alone under ThreadSanitizer (-DDALVUNE_TSAN=ON),
// which reports any data race these scenes provoke.

#include "DalvuneTQ5190AudioProcessor.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
using Processor = DalvuneTQ5190AudioProcessor;

// The continuous parameters. They keep a written value as it is, so tests can mark a program with
// it; switches and the model would snap.
constexpr int knobs[] = { ParameterTable::reverb, ParameterTable::tone, ParameterTable::wetLevel, ParameterTable::dryLevel };

/** Processes noise in blocks of 256 on a thread of its own until stopped. */
class AudioThread
{
public:
    // Preparing comes before the thread starts, so no block is processed unprepared. The processor
    // is held by reference and must outlive this object.
    explicit AudioThread (Processor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    // The thread is joined before the resources are released, since its last block may still be
    // running when stop is set.
    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    // Lets a test prove that audio really ran alongside it.
    int blocks() const noexcept { return processed.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (! stop)
        {
            // Refilled for each block, because processing writes its output into the same buffer.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            // Blocks 3, 10, 17 and so on take the bypassed path, so both entry points run and
            // alternate.
            if (processed % 7 == 3)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            ++processed;
        }
    }

    Processor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> processed { 0 };
    // Started in the constructor's body, when the flags that run reads are already initialised.
    std::thread thread;
};

/** Program p holds p / 16 in every knob of both channels and model p % 5. */
void giveEveryProgramItsOwnValues (Processor& p)
{
    for (int program = 0; program < Processor::numPrograms; ++program)
    {
        p.setCurrentProgram (program);

        // Channel 1 comes first so that each program is left with channel 0 selected.
        for (int channel : { 1, 0 })
        {
            p.selectChannel (channel);

            // Sixteenths are exact in binary, so the values can later be compared for equality.
            // Program 7 gets 0.4375 and model 2.
            for (int knob : knobs)
                p.setParameter (knob, (float) program / 16.0f);

            p.setParameter (ParameterTable::reverbType, ParameterTable::reverbTypeForModel (program % 5));
        }
    }

    // Leaves a known starting point, as the loop ends on the last program.
    p.setCurrentProgram (0);
}

/** The program whose values the live values are, or -1 for a mix. */
int programOfLiveValues (const Processor& p)
{
    // The first knob serves as the reference: any other knob that differs already proves a mix.
    const float first = p.getLiveValue (knobs[0]);

    for (int knob : knobs)
        if (p.getLiveValue (knob) != first)
            return -1;

    // Undoes the division by 16: 0.4375 * 16 is 7.
    const int program = juce::roundToInt (first * 16.0f);

    // Catches knobs from one program combined with the model of another, which the knobs alone
    // cannot show.
    if (p.getLiveValue (ParameterTable::reverbType) != ParameterTable::reverbTypeForModel (program % 5))
        return -1;

    return program;
}

TEST (ProcessorThreading, ProgramChangesFromTwoThreadsLeaveOneProgram)
{
    Processor p;
    giveEveryProgramItsOwnValues (p);

    // Two threads select different programs at the same moment, round after round.
    constexpr int rounds = 3000;
    // The main thread raises started to release a round, and the changers count finished up.
    // Starting at -1 holds both back until round 0 is released.
    std::atomic<int> started { -1 }, finished { 0 };

    const auto changer = [&] (int offset) {
        for (int round = 0; round < rounds; ++round)
        {
            while (started.load() < round)
                std::this_thread::yield();

            // The offsets 0 and 5 make the two threads ask for different programs: in round 2,
            // programs 2 and 7.
            p.setCurrentProgram ((round + offset) % Processor::numPrograms);
            ++finished;
        }
    };

    std::thread first (changer, 0), second (changer, 5);
    int mixes = 0;

    for (int round = 0; round < rounds; ++round)
    {
        started = round;

        // Two changes per round are awaited, so round 0 needs 2 and round 1 needs 4. Only then are
        // both changers idle and the values settled enough to read.
        while (finished.load() < 2 * (round + 1))
            std::this_thread::yield();

        // Which thread wins does not matter, but the live values must belong to the program
        // reported as current. Every mix is counted, and only the first is described.
        if (programOfLiveValues (p) != p.getCurrentProgram() && ++mixes == 1)
        {
            juce::String live;
            for (int i = 0; i < ParameterTable::count; ++i)
                live << " " << p.getLiveValue (i);

            ADD_FAILURE() << "round " << round << ": program " << p.getCurrentProgram() << ", live values" << live;
        }
    }

    first.join();
    second.join();
    EXPECT_EQ (mixes, 0) << "rounds that left the live values of no single program";

    // After the contest, the processor must still be able to run audio.
    AudioThread audio (p);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_GT (audio.blocks(), 0);
}

TEST (ProcessorThreading, AStateReadWhileAnotherIsWrittenIsOneOfThem)
{
    // Two whole states, every knob of every program and channel 0.125 in one and 0.875
    // in the other.
    std::array<juce::MemoryBlock, 2> states;

    // The states are built by separate processors before any thread starts, so the writer merely
    // reads them.
    for (int s = 0; s < 2; ++s)
    {
        Processor source;

        for (int program = 0; program < Processor::numPrograms; ++program)
        {
            source.setCurrentProgram (program);

            for (int channel : { 1, 0 })
            {
                source.selectChannel (channel);

                for (int knob : knobs)
                    source.setParameter (knob, s == 0 ? 0.125f : 0.875f);
            }
        }

        // The whole state covers all programs and both channels, so one stale value among them
        // would give a mix away.
        source.getStateInformation (states[(size_t) s]);
    }

    Processor p;
    AudioThread audio (p);
    std::atomic<bool> writing { true };

    std::thread writer ([&] {
        for (int i = 0; i < 2000; ++i)
            p.setStateInformation (states[(size_t) (i % 2)].getData(), (int) states[(size_t) (i % 2)].getSize());

        // Ends the program changer's loop and the reading loop below.
        writing = false;
    });

    std::thread programChanger ([&] {
        for (int i = 0; writing; ++i)
        {
            // Changing programs during the writes adds a second source of change, but the knob
            // values are the same in each program of a state, so it cannot itself cause a mix.
            p.setCurrentProgram (i % 12);
            std::this_thread::yield();
        }
    });

    int reads = 0;
    juce::String mixed;

    while (writing && mixed.isEmpty())
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

        if (xml == nullptr)
        {
            mixed = "no document";
            break;
        }

        // Every knob value in the document is the same: one state, not a mix.
        juce::StringArray values;
        // The tree is walked as Properties, then programs, then channels, then values. The model
        // is left out because it is stored as a number too but was not set to the common value.
        for (auto* preset : xml->getChildByName ("Properties")->getChildIterator())
            for (auto* channel : preset->getChildIterator())
                for (auto* value : channel->getChildIterator())
                    if (value->getStringAttribute ("type") == "number" && value->getStringAttribute ("property") != "reverbType")
                        values.addIfNotAlreadyThere (value->getAllSubText());

        // Two different texts in one document mean that it was read halfway through a write.
        if (values.size() != 1)
            mixed = values.joinIntoString (" ");

        ++reads;
    }

    // Leaving the loop early stops no thread: the writer finishes its 2000 states, and its flag
    // then ends the program changer.
    writer.join();
    programChanger.join();
    EXPECT_TRUE (mixed.isEmpty()) << "a document with " << mixed;
    // Guards against a pass in which the writer finished before a single state was read.
    EXPECT_GT (reads, 0);

    // Settled: the live values are those of the current program.
    EXPECT_EQ (p.getLiveValue (ParameterTable::tone), p.getParameter (ParameterTable::tone));
}

// There is little to compare here; the value lies in the calls overlapping, and a crash, a hang or
// a reported race is the failure.
TEST (ProcessorThreading, EverythingAHostMayCallAtOnce)
{
    // Race hunting under ThreadSanitizer: every host entry from several threads.
    Processor p;
    giveEveryProgramItsOwnValues (p);
    AudioThread audio (p);
    std::atomic<bool> running { true };

    juce::MemoryBlock initialState;
    // Captured before the worker starts and not written again, so it needs no lock.
    p.getStateInformation (initialState);

    std::thread worker ([&] {
        // Local to the worker, since a generator must not be shared between threads unguarded. The
        // fixed seed repeats the same sequence of calls, though not their timing.
        std::mt19937 random (5);

        for (int i = 0; i < 400; ++i)
        {
            switch (random() % 6)
            {
                case 0: p.setCurrentProgram ((int) (random() % 12)); break;
                case 1:
                {
                    juce::MemoryBlock m;
                    p.getStateInformation (m);
                    break;
                }
                case 2: p.setStateInformation (initialState.getData(), (int) initialState.getSize()); break;
                case 3:
                {
                    juce::MemoryBlock m;
                    // Reads one program's state and writes it straight back, so both calls run
                    // against the audio thread.
                    p.getCurrentProgramStateInformation (m);
                    p.setCurrentProgramStateInformation (m.getData(), (int) m.getSize());
                    break;
                }
                // Picks one of the seven parameters, with a value from 0 to 999 / 999, so both
                // ends can occur.
                case 4: p.getParameters()[(int) (random() % 7)]->setValue ((float) (random() % 1000) / 999.0f); break;
                default: (void) p.getProgramName ((int) (random() % 12)); break;
            }
        }

        // Set after the last call, so the message thread keeps working for as long as the worker
        // does.
        running = false;
    });

    // The message thread meanwhile: the timer's announcements, the editor's reads.
    while (running)
    {
        // Short slices of 5 ms let timers fire between the reads and have the loop notice soon
        // that the worker is done.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        (void) p.getParameterText (ParameterTable::reverbType);
        (void) p.getCurrentPresetPath();
        // Clears the flag in one atomic step, so a change reported at the same moment is not lost
        // between a read and a write.
        p.parametersChanged.exchange (false);
    }

    worker.join();
    EXPECT_GT (audio.blocks(), 0);
}
} // namespace
