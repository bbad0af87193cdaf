/*
 * Plays many games with a bot and reports on them. RunSimulate reads the options, loads one set of
 * spawn inputs or two to compare, may write the first game as a script, then plays the runs and
 * prints the result, with a page on request. The result goes to standard output; progress, notes
 * and errors go to standard error. Ctrl-C sets one shared flag that the runs poll through a
 * pointer, so the games finished by then still reach the report. Log lines from reading the inputs
 * are captured and put into the messages.
 */
#include "app/Simulate.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/App.h"
#include "content/TileArt.h"
#include "engine/Json.h"
#include "engine/Logger.h"
#include "engine/MainThreadQueue.h"
#include "engine/Numbers.h"
#include "platform/files/PosixFiles.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/sdl/PrefPath.h"
#include "platform/standins/StandInRemoteConfig.h"
#include "services/Consts.h"
#include "sim/Report.h"

namespace Tolm {

namespace {

constexpr const char* HELP = R"(Usage: tolm simulate [options]

Plays games with a bot on the game's own rules and dealing, without a window, and prints a
summary of what the spawn inputs lead to. Game i of a run has seed S + i, so game 1 is the
game `tolm --headless --seed S` deals.

  --games N             games to play, 1 to 1000000 (default 1000)
  --seed S              seed of the first game (default 1)
  --threads T           worker threads, 1 to 256 (default: the cores, at most 8)
  --bot NAME            heuristic (default) or first-fit
  --remote-config URL   the remote configuration document, file://, a path, http:// or https://
                        (default: the bundled assets/remote_config.json)
  --groups FILE         block groups replacing the document's (as assets/block_group_data.json)
  --roadmap FILE        a roadmap replacing the document's (as assets/roadmap_data.json)
  --max-trays N         stop a game after N trays (default 100000)
  --compare A B         play the same seeds on two documents (or two roadmap files) and report
                        the paired differences with their 95 % confidence intervals
  --report FILE.html    also write a page with the score, length and per-rule charts
  --moves FILE          write the first game as a headless script (drop SLOT COL ROW lines)
  --assets DIR          the game's text resources (default: found as the game finds them)

Exit codes: 0 done, 1 a file could not be written, 2 bad options or input, 130 interrupted
(the games played so far are still reported).
)";

std::atomic<bool> g_Interrupted{false};  // set by the Ctrl-C handler, which can touch nothing else

extern "C" void HandleInterrupt(int) {
    g_Interrupted.store(true);
}

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(const std::string& message) {
    std::cerr << "tolm simulate: " << message << "\nRun tolm simulate --help for the options.\n";
    return EXIT_USAGE;
}

// On failure out keeps its value, so a default survives. Int is deduced from both limits and the
// target together, which is why callers write int32_t(1) where the target is an int32_t.
template <class Int>
bool ReadNumber(const std::string& option, const std::string& text, Int min, Int max, Int& out,
                std::string& error) {
    const std::optional<Int> value = ParseInteger<Int>(text, min, max);
    if (!value) {
        error = option + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                ", not '" + text + "'";
        return false;
    }
    out = *value;
    return true;
}

// Files are held to the same size limit as a fetched document. A missing file gets its own short
// message, since the reader's reason adds nothing there.
bool ReadFileText(const std::string& path, std::string& out, std::string& error) {
    std::string reason;
    const Files::ReadStatus status =
        SystemFiles().Read(path, StandInRemoteConfig::MAX_DOCUMENT_BYTES, out, reason);
    if (status == Files::ReadStatus::Ok) return true;
    error =
        status == Files::ReadStatus::Missing ? "no file at " + path : "cannot read " + path + ": " + reason;
    return false;
}

// The error lines logged while `read` ran, joined, for a message that says why.
template <class Read>
std::string LoggedReasons(Read&& read) {
    // The capture lasts for this function only. The result starts with a line break or is empty,
    // so callers can append it to a message without testing it.
    Logger::ScopedCapture capture;
    read();
    std::string reasons;
    for (const std::string& line : capture.errors()) reasons += "\n  " + line;
    return reasons;
}

// The parameters of the document at `url`, fetched by the game's own client.
bool FetchDocument(const std::string& url, StandInRemoteConfig::Values& values, std::string& error) {
    // The queue and the HTTP client are declared before the config client that uses them, so they
    // are destroyed after it.
    MainThreadQueue queue;
    CurlHttpClient http;
    StandInRemoteConfig client(url, queue, 1, RemoteConfigTransport{&http, HttpLimits::Config(), true});
    std::atomic<bool> done{false};
    const std::string reasons = LoggedReasons([&] {
        client.FetchAsync(0, [&](FetchOutcome) { done.store(true); });
        // The transfer's own limits end it; the queue runs the completion once it is in.
        while (!done.load()) {
            // The completion runs inside Pump, on this thread. The flag is tested again afterwards
            // to skip the sleep once it is set; the 1 ms pause keeps the wait from spinning a
            // core.
            queue.Pump();
            if (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The flag says only that the fetch ended, so success has to be read from the client's status.
    if (client.info().lastFetchStatus != LastFetchStatus::Success) {
        error = "cannot read the remote configuration " + url + reasons;
        return false;
    }
    // The fetched values are activated before they are read below.
    client.ActivateFetched();
    for (const char* name : {"block_groups", "spawn_roadmap", "block_for_fit_string"})
        values[name] = client.GetString(name);
    return true;
}

// An empty result means failure, with the reason in error.
std::string BundledText(const std::string& assetsDir, const char* resource, std::string& error) {
    std::string text;
    if (!ReadFileText(assetsDir + "/" + resource + ".json", text, error)) return {};
    return text;
}

// Tells the two kinds of --compare argument apart by content: a roadmap has a "roadmap" member and
// no "parameters". Web addresses count as configuration documents without being fetched. A file
// that cannot be read or parsed also gives false, and its error is dropped here because loading it
// as a document afterwards reports the problem.
bool IsRoadmapFile(const std::string& path) {
    if (IsHttpUrl(path)) return false;
    std::string text, error;
    if (!ReadFileText(path.starts_with("file://") ? path.substr(7) : path, text, error)) return false;
    const auto document = ParseJson(text, {StandInRemoteConfig::MAX_DOCUMENT_BYTES, 32}, &error);
    return document && document->is_object() && FindMember(*document, "roadmap") &&
           !FindMember(*document, "parameters");
}

// Silent for the first second, so a quick run shows just its closing line.
void PrintProgress(const char* label, int32_t done, int32_t games,
                   std::chrono::steady_clock::time_point start) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < 1.0) return;
    std::fprintf(stderr, "simulate: %s%d of %d games, %.1f s\n", label, done, games, seconds);
}

// Takes the options by value because it adds its own stop flag and progress callback. The callback
// refers to locals of this function, which live until RunGames returns.
Sim::RunResult Run(const Sim::SimSetup& setup, Sim::RunOptions options, const char* label) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t games = options.games;
    options.stop = &g_Interrupted;
    options.progress = [&](int32_t done) { PrintProgress(label, done, games, start); };
    Sim::RunResult run = Sim::RunGames(setup, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Prints the number of games actually played, which is below the requested one after an
    // interrupt.
    std::fprintf(stderr, "simulate: %s%zu games in %.2f s on %d threads\n", label, run.games.size(), seconds,
                 options.threads);
    return run;
}

}  // namespace

// An empty result means the options are complete and the run may go on; a value is the exit code
// to leave with, EXIT_OK after --help.
std::optional<int> ParseSimulateOptions(const std::vector<std::string>& args, SimulateOptions& out) {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into 1
    // thread; 16 cores give 8.
    out.run.threads = int(std::clamp(cores, 1u, 8u));
    std::string error;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            std::cout << HELP;
            return EXIT_OK;
        }
        const size_t needed = option == "--compare" ? 2 : 1;
        if (!option.starts_with("--")) return Usage("unexpected argument '" + option + "'");
        // The last value needed sits at i + needed. With "--seed" as the final argument, i + 1
        // equals the size and the option is refused before args[i + 1] is read.
        if (i + needed >= args.size())
            return Usage(option + (needed == 2 ? " needs two values" : " needs a value"));
        const std::string& value = args[i + 1];
        // An empty string in the options later means "not given", so accepting one here would
        // silently fall back to the default.
        if (value.empty()) return Usage(option + " needs a value, not an empty one");
        bool ok = true;
        if (option == "--games") {
            ok = ReadNumber(option, value, int32_t(1), MAX_SIMULATED_GAMES, out.run.games, error);
        } else if (option == "--seed") {
            // Game i uses seed S + i, and stopping at half the range leaves room for the added
            // game numbers without wrapping.
            ok = ReadNumber(option, value, uint64_t(0), UINT64_MAX / 2, out.run.seed, error);
        } else if (option == "--threads") {
            ok = ReadNumber(option, value, 1, MAX_SIMULATION_THREADS, out.run.threads, error);
        } else if (option == "--max-trays") {
            ok = ReadNumber(option, value, int32_t(1), int32_t(10000000), out.run.maxTrays, error);
        } else if (option == "--bot") {
            const std::optional<Sim::BotKind> bot = Sim::BotByName(value);
            if (!bot) return Usage("no bot '" + value + "'; the bots are " + std::string(Sim::BotNames()));
            out.run.bot = *bot;
        } else if (option == "--remote-config") {
            out.remoteConfigUrl = value;
        } else if (option == "--groups") {
            out.groupsPath = value;
        } else if (option == "--roadmap") {
            out.roadmapPath = value;
        } else if (option == "--report") {
            out.reportPath = value;
        } else if (option == "--moves") {
            out.movesPath = value;
        } else if (option == "--assets") {
            out.assetsDir = value;
        } else if (option == "--compare") {
            out.compareA = value;
            out.compareB = args[i + 2];
            if (out.compareB.empty()) return Usage("--compare needs two documents, not an empty one");
        } else {
            return Usage("unknown option " + option);
        }
        if (!ok) return Usage(error);
        // Skips the values just used; the loop's own increment then steps past the option, so
        // --compare advances by 3 in all.
        i += needed;
    }
    return std::nullopt;
}

// Works in the order its parts depend on each other: the groups come before the roadmap, which is
// parsed against them. A failure returns nothing with the message in error. The description grows
// along the way to record where each part came from.
std::optional<Sim::SpawnInputs> LoadSpawnInputs(const std::string& assetsDir,
                                                const std::string& remoteConfigUrl,
                                                const std::string& groupsPath, const std::string& roadmapPath,
                                                std::string& error) {
    Sim::SpawnInputs inputs;
    std::string text;
    if (!ReadFileText(assetsDir + "/blocks.json", text, error)) return std::nullopt;
    std::optional<NewBlockSetting> catalogue;
    // Whatever the parser logs is kept, so that a refusal can say why.
    const std::string catalogueReasons = LoggedReasons([&] { catalogue = LoadBlockSetting(text); });
    if (!catalogue) {
        error = "the shape catalogue " + assetsDir + "/blocks.json is not usable" + catalogueReasons;
        return std::nullopt;
    }
    inputs.catalogue = std::move(*catalogue);
    inputs.colourCount = PLAYABLE_COLOUR_COUNT;

    const std::string url = remoteConfigUrl.empty() ? assetsDir + "/remote_config.json" : remoteConfigUrl;
    StandInRemoteConfig::Values values;
    if (!FetchDocument(url, values, error)) return std::nullopt;
    inputs.description =
        remoteConfigUrl.empty() ? "the bundled remote configuration" : "remote configuration " + url;

    // An empty text is what the game stores for a parameter the document leaves out; the game
    // then deals from the bundled file.
    auto textOf = [&](const char* parameter, const std::string& path, const char* resource, const char* what,
                      std::string& out) {
        // Sources are tried in this order: a file named on the command line, the document's
        // parameter, the bundled file. A named file that cannot be read is an error and does not
        // fall through to the next source.
        if (!path.empty()) {
            inputs.description += ", " + std::string(what) + " from " + path;
            return ReadFileText(path, out, error);
        }
        out = values[parameter];
        if (!out.empty()) return true;
        std::cerr << "tolm simulate: the document leaves out " << parameter
                  << "; the game then deals from the bundled " << resource << ".json\n";
        out = BundledText(assetsDir, resource, error);
        return !out.empty();
    };
    std::string groupsText, roadmapText;
    if (!textOf("block_groups", groupsPath, "block_group_data", "groups", groupsText)) return std::nullopt;
    if (!textOf("spawn_roadmap", roadmapPath, "roadmap_data", "roadmap", roadmapText)) return std::nullopt;

    std::optional<std::vector<BlockGroup>> groups;
    std::string reasons = LoggedReasons([&] { groups = ParseBlockGroups(groupsText); });
    // A list that parses but has no groups is refused too, as there would be nothing to deal from.
    if (!groups || groups->empty()) {
        error =
            "the block groups are not a list of groups ([{\"Id\":1,\"BlockIds\":\"1,2,3\"}, ...], at most " +
            std::to_string(MAX_SPAWN_TEXT_BYTES / 1024) + " KB and " + std::to_string(MAX_SPAWN_TEXT_PARTS) +
            " groups)" + reasons;
        return std::nullopt;
    }
    std::optional<SpawnRoadmap> roadmap;
    reasons = LoggedReasons([&] { roadmap = ParseSpawnRoadmap(roadmapText, *groups); });
    if (!roadmap || roadmap->rules.empty()) {
        error = "the roadmap is not a roadmap (an object with a \"roadmap\" list of rules, at most " +
                std::to_string(MAX_SPAWN_TEXT_BYTES / 1024) + " KB and " +
                std::to_string(MAX_SPAWN_TEXT_PARTS) + " rules)" + reasons;
        return std::nullopt;
    }
    // The roadmap was accepted although its parser logged something, so the lines are shown as a
    // note and the run goes on.
    if (!reasons.empty())
        std::cerr << "tolm simulate: the roadmap is used as the game reads it:" << reasons << "\n";
    inputs.groups = std::move(*groups);
    inputs.roadmap = std::move(*roadmap);

    // An empty list is a real setting, as in the game: no best-fit piece.
    const std::string fit = values["block_for_fit_string"];
    // A list with more than MAX_SPAWN_TEXT_PARTS parts is replaced whole by the default list, not
    // cut short. The parts are counted before the list is parsed.
    inputs.fitIds = CountListParts(fit) > MAX_SPAWN_TEXT_PARTS
                        ? ParseIdList(Consts::PREFS_BLOCK_FOR_FIT_STRING.def)
                        : ParseIdList(fit);
    inputs.description += ", roadmap " + std::to_string(inputs.roadmap.id) + " (" +
                          std::to_string(inputs.roadmap.rules.size()) + " rules), " +
                          std::to_string(inputs.groups.size()) + " groups, " +
                          std::to_string(inputs.fitIds.size()) + " best-fit shapes";
    return inputs;
}

int RunSimulate(const std::vector<std::string>& args) {
    SimulateOptions options;
    if (auto code = ParseSimulateOptions(args, options)) return *code;
    std::string error;
    const std::string assetsDir = ResolveAssetsDir(options.assetsDir, ExecutableDir(), error);
    if (assetsDir.empty()) return Usage(error);

    // The game's own log lines (a colour draw with nothing dealt yet, ...) would repeat per game.
    Logger::RedirectStandardError([](bool, std::string_view) {});
    std::signal(SIGINT, HandleInterrupt);
    // Its destructor runs on every return below, early ones included, so neither the signal
    // handler nor the silenced log outlasts this call.
    struct Restore {
        ~Restore() {
            std::signal(SIGINT, SIG_DFL);
            Logger::RedirectStandardError({});
        }
    } restore;

    // Accepts three cases. An empty document means a plain run on the given options; a roadmap
    // file replaces just the roadmap and keeps the configuration from --remote-config; anything
    // else is taken as the configuration itself, still subject to --groups and --roadmap.
    auto load = [&](const std::string& document) -> std::optional<Sim::SimSetup> {
        std::optional<Sim::SpawnInputs> inputs;
        if (!document.empty() && IsRoadmapFile(document))
            inputs = LoadSpawnInputs(assetsDir, options.remoteConfigUrl, options.groupsPath, document, error);
        else
            inputs = LoadSpawnInputs(assetsDir, document.empty() ? options.remoteConfigUrl : document,
                                     options.groupsPath, options.roadmapPath, error);
        if (!inputs) return std::nullopt;
        return Sim::SimSetup(std::move(*inputs));
    };

    const bool comparing = !options.compareA.empty();
    std::optional<Sim::SimSetup> setupA = load(comparing ? options.compareA : std::string());
    if (!setupA) return Usage(error);
    std::optional<Sim::SimSetup> setupB;
    // The second setup is loaded before a game is played, so a bad second document fails at once
    // rather than after the whole first run.
    if (comparing) {
        setupB = load(options.compareB);
        if (!setupB) return Usage(error);
    }

    // Plays the first seed once more on its own, with a log. The tally is a local one, so this
    // extra game does not count in the results. In a comparison the script comes from document A.
    if (!options.movesPath.empty()) {
        Sim::Tally tally;
        Sim::GameLog log;
        const Sim::GameResult game =
            Sim::PlayGame(*setupA, options.run.bot, options.run.seed, options.run.maxTrays, tally, &log);
        if (!SystemFiles().WriteAtomically(options.movesPath, Sim::GameScript(log, game, options.run.bot),
                                           error)) {
            std::cerr << "tolm simulate: cannot write " << options.movesPath << ": " << error << "\n";
            return EXIT_FAILURE_RUNTIME;
        }
    }

    Sim::RunResult runA = Run(*setupA, options.run, comparing ? "A: " : "");
    std::optional<Sim::RunResult> runB;
    // Gets the same options as run A, hence the same seeds, which is what lets the games be
    // paired. If A was interrupted, B is skipped and the plain summary of A is printed instead of
    // a comparison.
    if (comparing && !g_Interrupted.load()) runB = Run(*setupB, options.run, "B: ");

    if (runB)
        std::cout << Sim::CompareText(runA, *runB);
    else
        std::cout << Sim::SummaryText(runA);
    // Flushed before the page is written, so the summary is already out if that write fails.
    std::cout.flush();

    if (!options.reportPath.empty()) {
        const std::string page = runB ? Sim::ComparePage(runA, *runB) : Sim::SummaryPage(runA);
        if (!SystemFiles().WriteAtomically(options.reportPath, page, error)) {
            std::cerr << "tolm simulate: cannot write " << options.reportPath << ": " << error << "\n";
            return EXIT_FAILURE_RUNTIME;
        }
    }
    // Tested last, after the report has been written. 130 is the shell convention of 128 plus the
    // signal number, 2 for SIGINT.
    if (g_Interrupted.load()) {
        std::cerr << "tolm simulate: interrupted; the summary covers the games played\n";
        return 130;
    }
    return EXIT_OK;
}

}  // namespace Tolm
