// The shape of Source/ as its includes draw it, held to the map in ARCHITECTURE.md:
// every room of the code stands on one of the map's rows and includes only rooms on
// the rows below it, so no two parts lean on each other and a room added to the code
// has to be added to the map. A class is one unit with its header and its source
// file; gui/ and dsp/ are one room each. The graph is written to
// test-output/include-graph.txt to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const fs::path sourceRoot = fs::path (DALVUNE_SOURCE_DIR) / "Source";
const fs::path architecturePage = fs::path (DALVUNE_SOURCE_DIR) / "ARCHITECTURE.md";

/** A file's path below Source/, with '/' separators. */
std::string belowSource (const fs::path& file)
{
    return fs::relative (file, sourceRoot).generic_string();
}

/** The unit of a file: its path without the extension ("gui/OstrelKnob"). */
std::string unitOf (const std::string& file)
{
    return file.substr (0, file.find_last_of ('.'));
}

/** Every file of Source/ with the files of Source/ it includes. */
std::map<std::string, std::set<std::string>> readIncludes()
{
    static const std::regex include (R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::map<std::string, std::set<std::string>> graph;

    for (const auto& entry : fs::recursive_directory_iterator (sourceRoot))
    {
        const auto extension = entry.path().extension();

        if (! entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;

        auto& includes = graph[belowSource (entry.path())];
        std::ifstream in (entry.path());

        for (std::string line; std::getline (in, line);)
        {
            std::smatch match;

            if (! std::regex_search (line, match, include))
                continue;

            // As the compiler looks: beside the including file, then from Source/.
            for (const auto& candidate : { entry.path().parent_path() / match[1].str(), sourceRoot / match[1].str() })
            {
                if (fs::exists (candidate))
                {
                    includes.insert (belowSource (fs::canonical (candidate)));
                    break;
                }
            }
        }
    }

    return graph;
}

std::map<std::string, std::set<std::string>> unitGraph (const std::map<std::string, std::set<std::string>>& files)
{
    std::map<std::string, std::set<std::string>> units;

    for (const auto& [file, includes] : files)
    {
        auto& edges = units[unitOf (file)];

        for (const auto& included : includes)
            if (unitOf (included) != unitOf (file))
                edges.insert (unitOf (included));
    }

    return units;
}

/** The room a unit lives in: its folder for gui/ and dsp/, else the unit itself. */
std::string roomOf (const std::string& unit)
{
    const auto slash = unit.find ('/');
    return slash == std::string::npos ? unit : unit.substr (0, slash + 1);
}

/** The rows of the map under "## The rooms" in the architecture page, top row first:
    each room named on a row gets the row's number. Lines of connectors only (|, /,
    \) are not rows. */
std::map<std::string, int> readRanks (const fs::path& page)
{
    static const std::regex room (R"re([A-Za-z][A-Za-z0-9]*/?)re");
    std::map<std::string, int> ranks;
    std::ifstream in (page);
    bool inSection = false, inMap = false;
    int row = 0;

    for (std::string line; std::getline (in, line);)
    {
        if (line.rfind ("## ", 0) == 0)
            inSection = line == "## The rooms";

        if (! inSection)
            continue;

        if (line.rfind ("```", 0) == 0)
        {
            if (inMap)
                break;

            inMap = true;
            continue;
        }

        if (! inMap)
            continue;

        bool any = false;

        for (std::sregex_iterator it (line.begin(), line.end(), room), end; it != end; ++it)
        {
            ranks[it->str()] = row;
            any = true;
        }

        row += any ? 1 : 0;
    }

    return ranks;
}

/** Everything reachable from `start`, itself excluded. */
std::set<std::string> reachable (const std::map<std::string, std::set<std::string>>& graph, const std::string& start)
{
    std::set<std::string> seen;
    std::vector<std::string> pending { start };

    while (! pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();

        if (const auto found = graph.find (node); found != graph.end())
            for (const auto& next : found->second)
                if (seen.insert (next).second)
                    pending.push_back (next);
    }

    seen.erase (start);
    return seen;
}

/** One circle of the graph as "a -> b -> a", or empty when there is none. */
std::string findCircle (const std::map<std::string, std::set<std::string>>& graph)
{
    std::map<std::string, int> state; // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string circle;

    std::function<bool (const std::string&)> visit = [&] (const std::string& node) {
        state[node] = 1;
        path.push_back (node);

        if (const auto found = graph.find (node); found != graph.end())
        {
            for (const auto& next : found->second)
            {
                if (state[next] == 1)
                {
                    for (auto at = std::find (path.begin(), path.end(), next); at != path.end(); ++at)
                        circle += *at + " -> ";

                    circle += next;
                    return true;
                }

                if (state[next] == 0 && visit (next))
                    return true;
            }
        }

        path.pop_back();
        state[node] = 2;
        return false;
    };

    for (const auto& entry : graph)
        if (state[entry.first] == 0 && visit (entry.first))
            return circle;

    return {};
}

class IncludeGraph : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        files = readIncludes();
        units = unitGraph (files);
        ranks = readRanks (architecturePage);

        fs::create_directories (DALVUNE_TEST_OUTPUT_DIR);
        std::ofstream out (fs::path (DALVUNE_TEST_OUTPUT_DIR) / "include-graph.txt");

        for (const auto& [unit, edges] : units)
        {
            out << unit << " ->";

            for (const auto& edge : edges)
                out << " " << edge;

            out << "\n";
        }
    }

    static inline std::map<std::string, std::set<std::string>> files, units;
    static inline std::map<std::string, int> ranks;
};

TEST_F (IncludeGraph, ReadsTheWholeSourceTree)
{
    ASSERT_TRUE (files.count ("DalvuneTQ5190AudioProcessor.cpp"));
    EXPECT_TRUE (files["DalvuneTQ5190AudioProcessor.cpp"].count ("DalvuneTQ5190AudioProcessor.h"));
    EXPECT_TRUE (files["gui/OstrelKnob.cpp"].count ("gui/OstrelArtwork.h")) << "an include beside the file";
    EXPECT_TRUE (units["gui/OstrelPresetMenu"].count ("PresetLibrary")) << "an include from Source/";
}

TEST_F (IncludeGraph, HasNoCircleBetweenClasses)
{
    EXPECT_EQ (findCircle (units), "");
}

TEST_F (IncludeGraph, EveryRoomIsOnTheMapAndIncludesOnlyRoomsBelowIt)
{
    ASSERT_TRUE (ranks.count ("DalvuneTQ5190AudioProcessor")) << "the map in " << architecturePage.string();
    std::set<std::string> rooms;

    for (const auto& [unit, edges] : units)
    {
        const auto from = roomOf (unit);
        rooms.insert (from);

        if (! ranks.count (from))
        {
            ADD_FAILURE() << from << " is not on the map";
            continue;
        }

        for (const auto& edge : edges)
        {
            const auto to = roomOf (edge);

            if (to != from && ranks.count (to))
            {
                EXPECT_LT (ranks[from], ranks[to]) << unit << " includes " << edge << ", which is not on a row below it";
            }
        }
    }

    for (const auto& [room, rank] : ranks)
        EXPECT_TRUE (rooms.count (room)) << room << " is on the map but not in Source/";
}

TEST_F (IncludeGraph, PresetLibraryStandsOnTheDocumentAndTheSettingsAlone)
{
    const auto below = reachable (units, "PresetLibrary");
    EXPECT_TRUE (units["PresetLibrary"].count ("PatchDocument"));
    EXPECT_FALSE (below.count ("ProgramBank")) << "it reads and writes settings, not the bank";

    for (const auto& unit : below)
    {
        EXPECT_NE (unit.rfind ("DalvuneTQ5190AudioProcessor", 0), 0u) << unit;
        EXPECT_NE (unit.rfind ("gui/", 0), 0u) << unit;
        EXPECT_NE (unit.rfind ("dsp/", 0), 0u) << unit;
    }
}

TEST_F (IncludeGraph, TheEditorNeverCompilesAModel)
{
    // Through headers only: what the editor's files are compiled with.
    for (const auto& [file, includes] : files)
    {
        if (file.rfind ("gui/", 0) != 0 && file.rfind ("DalvuneTQ5190AudioProcessorEditor", 0) != 0)
            continue;

        for (const auto& seen : reachable (files, file))
            EXPECT_NE (seen.rfind ("dsp/", 0), 0u) << file << " includes " << seen;
    }
}

TEST_F (IncludeGraph, TheProcessorDoesNotKnowItsEditor)
{
    EXPECT_FALSE (reachable (units, "DalvuneTQ5190AudioProcessor").count ("DalvuneTQ5190AudioProcessorEditor"));
    EXPECT_FALSE (reachable (units, "AudioEngine").count ("ProgramBank")) << "the engine plays the controls it is given";
}
} // namespace
