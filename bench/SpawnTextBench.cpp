// Reading the spawn texts at start-up, where they may come from the network: the dearest texts
// the caps let through, each as large as the size cap allows. Reports the heap the reading
// holds at its peak beside the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "Allocations.h"
#include "services/SpawnRules.h"

namespace Tolm {
namespace {

constexpr int CAP = int(MAX_SPAWN_TEXT_PARTS);

// What fills each text up to the size cap.
enum Filling {
    SLOT_MERGES,    // rules whose slots each merge all 64 groups: the most work per slot
    EMPTY_LISTS,    // an ignored member of empty lists: the most values per byte
    DISTINCT_KEYS,  // an ignored object of distinct keys: the dearest lookups per byte
};

std::string IdList(int count, int first) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string((first + i) % CAP + 1);
    return text;
}

// An ignored member that brings a text of `used` bytes (closed by `closing` more) to the cap.
std::string Padding(Filling filling, size_t used) {
    if (filling == SLOT_MERGES) return {};
    const size_t end = MAX_SPAWN_TEXT_BYTES - used - 8;
    std::string padding = filling == EMPTY_LISTS ? R"(,"pad":[)" : R"(,"pad":{)";
    for (int i = 0;; ++i) {
        const std::string item = filling == EMPTY_LISTS ? "[]" : "\"" + std::to_string(i) + "\":0";
        if (padding.size() + item.size() + 2 > end) break;
        padding += (i ? "," : "") + item;
    }
    return padding + (filling == EMPTY_LISTS ? "]" : "}");
}

// Groups 1 ... 64, each listing the same 64 ids in its own order: a slot naming several of them
// merges 64 × 64 ids into 64.
std::string Groups(Filling filling) {
    std::string rest;
    for (int g = 2; g <= CAP; ++g)
        rest += R"(,{"Id":)" + std::to_string(g) + R"(,"BlockIds":")" + IdList(CAP, g) + R"("})";
    const std::string head = R"([{"Id":1,"BlockIds":")" + IdList(CAP, 1) + R"(")";
    if (filling != SLOT_MERGES) rest.clear();  // room for the filling
    return head + Padding(filling, head.size() + rest.size()) + "}" + rest + "]";
}

std::string Roadmap(Filling filling) {
    std::string all;
    for (int g = 1; g <= CAP; ++g) all += (g > 1 ? "," : "") + std::to_string(g);
    auto rule = [&](int turn) {
        return R"({"Start":)" + std::to_string(turn) + R"(,"End":)" + std::to_string(turn) +
               R"(,"Interval_spwan_turn":3,"Left":")" + all + R"(","Mid":")" + all + R"(","Right":")" + all +
               R"(","BlockNumber":"11-2,18-2"})";
    };
    std::string rules = rule(1);
    const std::string open = R"({"id":1,"roadmap":[)";
    for (int turn = 2; filling == SLOT_MERGES && turn <= CAP; ++turn) {
        const std::string next = "," + rule(turn);
        if (open.size() + rules.size() + next.size() + 2 > MAX_SPAWN_TEXT_BYTES) break;
        rules += next;
    }
    const std::string head = open + rules + "]";
    return head + Padding(filling, head.size()) + "}";
}

void BM_ReadWorstSpawnTexts(benchmark::State& state) {
    const Filling filling = Filling(state.range(0));
    const std::string groupsText = Groups(filling);
    const std::string roadmapText = Roadmap(filling);
    size_t peak = 0, rules = 0;
    for (auto _ : state) {
        Bench::HeapPeak heap;
        const auto groups = ParseBlockGroups(groupsText);
        const auto roadmap = groups ? ParseSpawnRoadmap(roadmapText, *groups) : std::nullopt;
        if (!roadmap || roadmap->rules.front().leftBlockIds.size() != MAX_SLOT_IDS) {
            state.SkipWithError("the texts within the caps were refused");
            return;
        }
        rules = roadmap->rules.size();
        peak = std::max(peak, heap.peakBytes());
        benchmark::DoNotOptimize(roadmap);
    }
    state.counters["groupBytes"] = double(groupsText.size());
    state.counters["roadmapBytes"] = double(roadmapText.size());
    state.counters["rules"] = double(rules);
    state.counters["peakHeapMB"] = double(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadWorstSpawnTexts)
    ->ArgName("filling")
    ->DenseRange(SLOT_MERGES, DISTINCT_KEYS)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace Tolm
