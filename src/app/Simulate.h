// `tolm simulate`: plays many games with a bot on the game's own rules and dealing, without a
// window or a scene, and prints what the spawn inputs of a remote configuration lead to.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sim/Runner.h"

namespace Tolm {

struct SimulateOptions {
    Sim::RunOptions run;
    std::string assetsDir;
    std::string remoteConfigUrl;  // empty: the bundled document
    std::string groupsPath;       // replaces the document's block groups
    std::string roadmapPath;      // replaces the document's roadmap
    std::string compareA, compareB;
    std::string reportPath;
    std::string movesPath;  // the first game as a headless script
};

inline constexpr int32_t MAX_SIMULATED_GAMES = 1000000;
inline constexpr int MAX_SIMULATION_THREADS = 256;

// The options after "simulate". nullopt when the run should go on; else the exit code (0 after
// --help, 2 with a message for anything it cannot use).
std::optional<int> ParseSimulateOptions(const std::vector<std::string>& args, SimulateOptions& out);

// The spawn inputs as the game reads them: the document's groups, roadmap and best-fit list
// (a text the document leaves out falls back to the bundled file, as in the game), with the
// catalogue of the assets folder. nullopt with `error` for input the simulator cannot use.
std::optional<Sim::SpawnInputs> LoadSpawnInputs(const std::string& assetsDir,
                                                const std::string& remoteConfigUrl,
                                                const std::string& groupsPath, const std::string& roadmapPath,
                                                std::string& error);

int RunSimulate(const std::vector<std::string>& args);

}  // namespace Tolm
