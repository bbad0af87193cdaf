// What a save on focus loss costs (it must finish inside the platform's callback), and the
// reads done at start-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Json.h"
#include "engine/Preferences.h"
#include "platform/files/PosixFiles.h"

namespace {

// A store the size a long-running install reaches: every key, a full board and tray, and the
// remote texts.
std::string BoardText() {
    // One object per cell, row by row: i = 42 gives coordX 2, coordY 4 and type 0.
    std::string text = "[";
    for (int i = 0; i < 100; ++i) {
        // The comma goes before each object but the first, so the array has no trailing comma and
        // ParseJson can read it in BM_ParseBoardDocument.
        if (i) text += ',';
        text += "{\"coordX\":" + std::to_string(i % 10) + ",\"coordY\":" + std::to_string(i / 10) +
                ",\"type\":" + std::to_string(i % 7) + "}";
    }
    return text + "]";
}

// Thirty integers, one float and six strings. The five filler strings add 15,100 characters of one
// repeated letter each, with nothing in them to escape; they stand for size only, and no benchmark
// here parses them.
void FillTypicalStore(Tolm::Preferences& prefs) {
    for (int i = 0; i < 30; ++i) prefs.SetInt("prefs_int_key_" + std::to_string(i), i * 37);
    prefs.SetFloat("prefs_loading_time", 3.0f);
    prefs.SetString("prefs_board_saved_data", BoardText());
    prefs.SetString("prefs_block_saved_data", std::string(600, 'x'));
    prefs.SetString("prefs_spawn_roadmap", std::string(8000, 'r'));
    prefs.SetString("prefs_spawn_block_groups", std::string(4000, 'g'));
    prefs.SetString("prefs_notification_contents", std::string(2000, 'n'));
    prefs.SetString("prefs_rating_rule_data", std::string(500, 'q'));
}

// A temporary directory that lives as long as the object. Each benchmark declares it before its
// Preferences, so the store is destroyed first and the directory removed after it.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp replaces the six X's in place with a unique suffix, so the pattern has to be a
        // writable string and the X's must stay at its end.
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        // The overload taking an error code reports a failed removal there instead of throwing,
        // which would end the program from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The store is filled once, before the timing; each iteration then saves the same contents to the
// same directory.
void BM_PrefsSave(benchmark::State& state) {
    ScratchDir dir;
    Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
    FillTypicalStore(prefs);
    for (auto _ : state) benchmark::DoNotOptimize(prefs.Save());
    // The JSON text is built once more after the loop just to learn its length, so this does not
    // count towards the measured time.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(prefs.ToJsonText().size()));
}
BENCHMARK(BM_PrefsSave)->Unit(benchmark::kMicrosecond);

// Building the JSON text alone, in memory: Save is not called here, so the scratch directory only
// serves to construct the store.
void BM_PrefsSerialize(benchmark::State& state) {
    ScratchDir dir;
    Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
    FillTypicalStore(prefs);
    for (auto _ : state) benchmark::DoNotOptimize(prefs.ToJsonText());
}
BENCHMARK(BM_PrefsSerialize)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoad(benchmark::State& state) {
    ScratchDir dir;
    {
        // This store exists only to write the file. The inner scope ends it before the first timed
        // load, so no two stores are open on the directory at once.
        Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
        FillTypicalStore(prefs);
        prefs.Save();
    }
    for (auto _ : state) {
        // A new store on each iteration, so nothing read by the previous one is reused; its
        // destruction is timed as well.
        Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
        benchmark::DoNotOptimize(prefs.HasKey("prefs_board_saved_data"));
    }
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMicrosecond);

// The text is made once outside the loop. The parsed document is a temporary, so an iteration pays
// for building it and for freeing it.
void BM_ParseBoardDocument(benchmark::State& state) {
    const std::string text = BoardText();
    for (auto _ : state) benchmark::DoNotOptimize(Tolm::ParseJson(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseBoardDocument)->Unit(benchmark::kMicrosecond);

// A store with many keys (a hostile or runaway file): load and save stay linear in the keys.
void FillManyKeys(Tolm::Preferences& prefs, int64_t keys) {
    // The index makes each key distinct, so the store grows by exactly the requested number of
    // entries.
    for (int64_t i = 0; i < keys; ++i) prefs.SetInt("key_" + std::to_string(i), int(i));
}

void BM_PrefsSaveManyKeys(benchmark::State& state) {
    ScratchDir dir;
    Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
    FillManyKeys(prefs, state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(prefs.Save());
    // Complexity() fits the times against this value, so it must be the number of keys.
    state.SetComplexityN(state.range(0));
}
// The sizes are a factor of eight apart: linear work should take about eight times as long at
// 40,000 keys as at 5,000.
BENCHMARK(BM_PrefsSaveManyKeys)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PrefsLoadManyKeys(benchmark::State& state) {
    ScratchDir dir;
    {
        Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
        // Filled and saved once per run, untimed; the loop below only opens the result.
        FillManyKeys(prefs, state.range(0));
        prefs.Save();
    }
    for (auto _ : state) {
        Tolm::Preferences prefs(dir.path, Tolm::SystemFiles());
        benchmark::DoNotOptimize(prefs.HasKey("key_0"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrefsLoadManyKeys)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
