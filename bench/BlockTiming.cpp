// The most expensive single processBlock calls while control actions arrive: a host
// misses its deadline on the worst block, not on the average one. Every block of each
// scenario in ControlTable.h is timed on the calling thread's CPU clock (time other
// threads ran is left out, time a hypervisor took is not) and on the wall clock.
//
// Every round replays exactly the same blocks, so a block's own cost is the least any
// round took for it: what a round took beyond that was the machine (an interrupt, a
// virtual CPU taken away). The first figures are of those per-block minima; the raw
// worst block of each round follows, as a host on this machine would see it.
//
//   cmake --build build --target dalvune_block_timing && build/bench/dalvune_block_timing
//       [--markdown] [--rate HZ]... [--block N] [--scenario NAME]... [--rounds N] [--events N]
//       [--each-round] [--list]

#include "ControlScenarios.h"
#include "NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

namespace
{
struct Options
{
    std::vector<double> rates;
    int blockSize = 64;
    std::vector<std::string> scenarios;
    int rounds = 3;
    int events = ControlScenarios::Runner::defaultEvents;
    bool markdown = false;
    bool eachRound = false;
    bool list = false;
};

struct Figures
{
    double worst = 0.0, p999 = 0.0, median = 0.0; // microseconds
};

struct RunFigures
{
    Figures cpu, wall;
    int worstSinceAction = -1; // where the worst CPU block fell
    int incompleteSwitches = 0;
    std::vector<std::int64_t> cpuPerBlock; // for the per-block minimum over rounds
    std::vector<int> sinceActionPerBlock;
};

std::int64_t threadCpuNs() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
}

std::int64_t wallNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Per-block times of one run, sized before the run so that recording a block
    allocates nothing next to the timed call. */
struct BlockRecord
{
    void reset (int numBlocks)
    {
        cpu.assign ((size_t) numBlocks, 0);
        wall.assign ((size_t) numBlocks, 0);
        sinceAction.assign ((size_t) numBlocks, -1);
        count = 0;
    }

    void add (std::int64_t cpuNs, std::int64_t wallTimeNs, int since) noexcept
    {
        if (count >= cpu.size())
            return;

        cpu[count] = cpuNs;
        wall[count] = wallTimeNs;
        sinceAction[count] = since;
        ++count;
    }

    std::vector<std::int64_t> cpu, wall;
    std::vector<int> sinceAction;
    size_t count = 0;
};

double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

Figures figuresOf (const std::vector<std::int64_t>& ns, size_t count)
{
    if (count == 0)
        return {};

    std::vector<double> us (count);

    for (size_t i = 0; i < count; ++i)
        us[i] = (double) ns[i] * 1.0e-3;

    std::sort (us.begin(), us.end());

    // Nearest rank: the value that 99.9 % of the blocks do not exceed.
    const auto rank = (size_t) std::ceil (0.999 * (double) count);
    return { us.back(), us[juce::jlimit ((size_t) 1, count, rank) - 1], medianOf (us) };
}

RunFigures figuresOf (const BlockRecord& record, int incompleteSwitches)
{
    RunFigures f;
    f.cpu = figuresOf (record.cpu, record.count);
    f.wall = figuresOf (record.wall, record.count);
    f.incompleteSwitches = incompleteSwitches;
    f.cpuPerBlock.assign (record.cpu.begin(), record.cpu.begin() + (std::ptrdiff_t) record.count);
    f.sinceActionPerBlock.assign (record.sinceAction.begin(), record.sinceAction.begin() + (std::ptrdiff_t) record.count);

    if (record.count > 0)
    {
        const auto worst = std::max_element (record.cpu.begin(), record.cpu.begin() + (std::ptrdiff_t) record.count);
        f.worstSinceAction = record.sinceAction[(size_t) (worst - record.cpu.begin())];
    }

    return f;
}

RunFigures measure (const ControlScenarios::Scenario& scenario, double sampleRate, const Options& options, BlockRecord& record)
{
    ControlScenarios::Runner runner (scenario, sampleRate, options.blockSize, options.events);
    runner.warmUp();
    record.reset (runner.getNumBlocks());

    runner.run ([&record] (ControlScenarios::Processor& processor, juce::AudioBuffer<float>& buffer,
                           juce::MidiBuffer& midi, const ControlScenarios::BlockInfo& info) {
        // The wall clock is read inside the CPU interval: its vDSO read costs far less
        // than the CPU clock's system call, which would otherwise pad every wall figure.
        const auto cpuStart = threadCpuNs();
        const auto wallStart = wallNs();
        processor.processBlock (buffer, midi);
        const auto wallEnd = wallNs();
        const auto cpuEnd = threadCpuNs();
        record.add (cpuEnd - cpuStart, wallEnd - wallStart, info.sinceAction);
    });

    return figuresOf (record, runner.getIncompleteSwitches());
}

/** What the clocks add to every figure: both read around an empty region. */
RunFigures clockOverhead()
{
    constexpr int samples = 20000;
    BlockRecord record;
    record.reset (samples);

    for (int i = 0; i < samples; ++i)
    {
        const auto cpuStart = threadCpuNs();
        const auto wallStart = wallNs();
        const auto wallEnd = wallNs();
        const auto cpuEnd = threadCpuNs();
        record.add (cpuEnd - cpuStart, wallEnd - wallStart, -1);
    }

    return figuresOf (record, 0);
}

//==============================================================================
constexpr int nameWidth = 24;

juce::String number (double value, int decimals = 1)
{
    return juce::String (value, decimals);
}

juce::String rateName (double sampleRate)
{
    return juce::String (juce::roundToInt (sampleRate)) + " Hz";
}

/** Markdown readers get the proper unit sign; the plain table stays ASCII. */
std::string withMicroSign (std::string text)
{
    for (auto pos = text.find (" us "); pos != std::string::npos; pos = text.find (" us ", pos))
        text.replace (pos, 4, " µs ");

    return text;
}

juce::String whereWorst (int sinceAction)
{
    return sinceAction < 0 ? juce::String ("-") : "+" + juce::String (sinceAction);
}

struct Row
{
    juce::String name;
    RunFigures figures;
    Figures ownCost; // of each block's least time over the rounds
    int ownWorstSinceAction = -1;
};

/** Each block's least CPU time over the rounds, then the figures of those. */
void ownCostOverRounds (const std::vector<RunFigures>& rounds, Row& row)
{
    size_t count = rounds.front().cpuPerBlock.size();

    for (const auto& r : rounds)
        count = std::min (count, r.cpuPerBlock.size());

    std::vector<std::int64_t> least (count);

    for (size_t i = 0; i < count; ++i)
    {
        least[i] = rounds.front().cpuPerBlock[i];

        for (const auto& r : rounds)
            least[i] = std::min (least[i], r.cpuPerBlock[i]);
    }

    row.ownCost = figuresOf (least, count);

    if (count > 0)
    {
        const auto worst = std::max_element (least.begin(), least.end());
        row.ownWorstSinceAction = rounds.front().sinceActionPerBlock[(size_t) (worst - least.begin())];
    }
}

/** Each figure is the median of its own values over the rounds; the position of the
    worst block is taken from the round whose CPU worst is that median. */
RunFigures medianOverRounds (const std::vector<RunFigures>& rounds)
{
    const auto medianOfField = [&rounds] (auto getter) {
        std::vector<double> values;

        for (const auto& r : rounds)
            values.push_back (getter (r));

        return medianOf (values);
    };

    RunFigures m;
    m.cpu.worst = medianOfField ([] (const RunFigures& r) { return r.cpu.worst; });
    m.cpu.p999 = medianOfField ([] (const RunFigures& r) { return r.cpu.p999; });
    m.cpu.median = medianOfField ([] (const RunFigures& r) { return r.cpu.median; });
    m.wall.worst = medianOfField ([] (const RunFigures& r) { return r.wall.worst; });
    m.wall.p999 = medianOfField ([] (const RunFigures& r) { return r.wall.p999; });
    m.wall.median = medianOfField ([] (const RunFigures& r) { return r.wall.median; });

    auto closest = rounds.front();

    for (const auto& r : rounds)
    {
        m.incompleteSwitches += r.incompleteSwitches;

        if (std::abs (r.cpu.worst - m.cpu.worst) < std::abs (closest.cpu.worst - m.cpu.worst))
            closest = r;
    }

    m.worstSinceAction = closest.worstSinceAction;
    return m;
}

void printTable (double sampleRate, int blockSize, const std::vector<Row>& rows, bool markdown)
{
    const double budget = 1.0e6 * blockSize / sampleRate;
    const auto share = [budget] (double us) { return number (100.0 * us / budget) + " %"; };

    const juce::String title = rateName (sampleRate) + ", " + juce::String (blockSize) + "-sample blocks: budget "
        + number (budget) + " us per block";

    if (markdown)
    {
        std::cout << "### " << withMicroSign (title.toStdString()) << "\n\n"
                  << "| scenario | worst µs | p99.9 µs | median µs | worst / budget | at "
                     "| raw worst µs (CPU) | raw worst µs (wall) |\n"
                  << "|---|---:|---:|---:|---:|---:|---:|---:|\n";

        for (const auto& row : rows)
        {
            const auto& f = row.figures;
            std::cout << "| " << row.name << " | " << number (row.ownCost.worst) << " | " << number (row.ownCost.p999)
                      << " | " << number (row.ownCost.median) << " | " << share (row.ownCost.worst) << " | "
                      << whereWorst (row.ownWorstSinceAction) << " | " << number (f.cpu.worst) << " | "
                      << number (f.wall.worst) << " |\n";
        }

        std::cout << "\n";
        return;
    }

    const auto cell = [] (const juce::String& text, int width) { return text.paddedLeft (' ', width); };

    std::cout << title << "\n"
              << juce::String().paddedRight (' ', nameWidth) << "|---- each block's own cost (us) ----|"
              << "  |- raw worst (us) -|\n"
              << juce::String ("scenario").paddedRight (' ', nameWidth) << cell ("worst", 9) << cell ("p99.9", 9)
              << cell ("median", 9) << cell ("%budget", 9) << cell ("at", 6) << "  " << cell ("CPU", 9) << cell ("wall", 9)
              << "\n";

    for (const auto& row : rows)
    {
        const auto& f = row.figures;
        std::cout << row.name.paddedRight (' ', nameWidth) << cell (number (row.ownCost.worst), 9)
                  << cell (number (row.ownCost.p999), 9) << cell (number (row.ownCost.median), 9)
                  << cell (share (row.ownCost.worst), 9) << cell (whereWorst (row.ownWorstSinceAction), 6) << "  "
                  << cell (number (f.cpu.worst), 9) << cell (number (f.wall.worst), 9) << "\n";
    }

    std::cout << "\n";
}

//==============================================================================
bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        const bool hasValue = i + 1 < argc;

        if (arg == "--markdown")
            options.markdown = true;
        else if (arg == "--each-round")
            options.eachRound = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg == "--rate" && hasValue)
            for (const auto& r : juce::StringArray::fromTokens (argv[++i], ",", ""))
                options.rates.push_back (NumberText::toDouble (r));
        else if (arg == "--block" && hasValue)
            options.blockSize = NumberText::toInt (argv[++i]);
        else if (arg == "--scenario" && hasValue)
            for (const auto& s : juce::StringArray::fromTokens (argv[++i], ",", ""))
                options.scenarios.push_back (s.toStdString());
        else if (arg == "--rounds" && hasValue)
            options.rounds = NumberText::toInt (argv[++i]);
        else if (arg == "--events" && hasValue)
            options.events = NumberText::toInt (argv[++i]);
        else
            return false;
    }

    if (options.rates.empty())
        options.rates = { 48000.0, 192000.0 };

    const auto isPositive = [] (double v) { return v > 0.0; };
    return std::all_of (options.rates.begin(), options.rates.end(), isPositive) && options.blockSize > 0
        && options.rounds > 0 && options.events > 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Options options;

    if (! parseOptions (argc, argv, options))
    {
        std::cerr << "usage: dalvune_block_timing [--markdown] [--rate HZ[,HZ]]... [--block N] [--scenario NAME[,NAME]]...\n"
                     "                            [--rounds N] [--events N] [--each-round] [--list]\n";
        return 2;
    }

    const auto table = ControlScenarios::makeScenarios();

    if (options.list)
    {
        for (const auto& s : table)
            std::cout << juce::String (s.name).paddedRight (' ', nameWidth) << s.description << "\n";

        return 0;
    }

    std::vector<const ControlScenarios::Scenario*> chosen;

    for (const auto& s : table)
        if (options.scenarios.empty() || std::find (options.scenarios.begin(), options.scenarios.end(), s.name) != options.scenarios.end())
            chosen.push_back (&s);

    for (const auto& name : options.scenarios)
    {
        if (std::none_of (table.begin(), table.end(), [&name] (const auto& s) { return s.name == name; }))
        {
            std::cerr << "unknown scenario " << name << " (--list shows them)\n";
            return 2;
        }
    }

    const auto overhead = clockOverhead();

    // Rounds outermost, so that a disturbance on the machine lands in one round of many
    // scenarios rather than in every round of one.
    std::vector<std::vector<std::vector<RunFigures>>> results (options.rates.size(),
                                                               std::vector<std::vector<RunFigures>> (chosen.size()));
    BlockRecord record;

    for (int round = 0; round < options.rounds; ++round)
    {
        for (size_t r = 0; r < options.rates.size(); ++r)
        {
            for (size_t s = 0; s < chosen.size(); ++s)
            {
                std::cerr << "round " << round + 1 << "/" << options.rounds << "  " << rateName (options.rates[r])
                          << "  " << chosen[s]->name << "\n";
                results[r][s].push_back (measure (*chosen[s], options.rates[r], options, record));
            }
        }
    }

    const juce::String heading = "Worst processBlock calls under control actions: " + juce::String (options.rounds)
        + " rounds of " + juce::String (options.events) + " events per scenario, stereo, "
        + "noise at -12 dBFS after 1 s of warm-up, thread CPU time. A block's own cost is the "
        + "least any round took for it (every round plays the same blocks); \"at\" counts "
        + "blocks after the last action (+0 is the block right after it). The raw worst is "
        + "the median over the rounds of each round's worst block, interruptions included.";
    const juce::String clocks = "Reading the clocks adds about " + number (overhead.cpu.median, 2) + " us (CPU) and "
        + number (overhead.wall.median, 2) + " us (wall) to every block.";

    if (options.markdown)
        std::cout << heading << "\n\n"
                  << withMicroSign (clocks.toStdString()) << "\n\n";
    else
        std::cout << heading << "\n"
                  << clocks << "\n\n";

    for (size_t r = 0; r < options.rates.size(); ++r)
    {
        std::vector<Row> rows;

        for (size_t s = 0; s < chosen.size(); ++s)
        {
            rows.push_back ({ chosen[s]->name, medianOverRounds (results[r][s]), {}, -1 });
            ownCostOverRounds (results[r][s], rows.back());
        }

        printTable (options.rates[r], options.blockSize, rows, options.markdown);

        // A worst block far from the medians of the other rounds is the machine, not the code.
        if (options.eachRound)
        {
            const std::string title = "CPU worst of each round, us (block after the last action):";
            std::cout << (options.markdown ? withMicroSign (title) + "\n\n" : title + "\n");

            for (size_t s = 0; s < chosen.size(); ++s)
            {
                std::cout << (options.markdown ? "- " : "  ") << chosen[s]->name << ":";

                for (const auto& f : results[r][s])
                    std::cout << " " << number (f.cpu.worst) << " (" << whereWorst (f.worstSinceAction) << ")";

                std::cout << "\n";
            }

            std::cout << "\n";
        }

        for (const auto& row : rows)
            if (row.figures.incompleteSwitches > 0)
                std::cout << "Warning: " << rateName (options.rates[r]) << ", " << row.name << ": "
                          << row.figures.incompleteSwitches << " model switches had not completed by the next action.\n\n";
    }

    std::cout << (options.markdown ? "Scenarios:\n\n" : "Scenarios:\n");

    for (const auto* s : chosen)
        std::cout << (options.markdown ? "- `" + s->name + "`: " : "  " + juce::String (s->name).paddedRight (' ', nameWidth).toStdString())
                  << s->description << "\n";

    return 0;
}
