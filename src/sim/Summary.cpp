/*
 * Turns finished runs into fixed-width text: one run as percentile, per-rule and per-shape tables,
 * or two runs side by side with their paired differences. Per-game figures are pulled out into a
 * list of whole numbers, reduced by Describe and printed as a row under a shared heading. The
 * per-rule and per-shape tables read the run's tally instead, indexed in step with the setup's
 * rules and records. The run is only read, but its setup pointer must be set and its tally sized
 * for that setup before SummaryText is called.
 */
#include "sim/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace Tolm::Sim {

namespace {

// The attribute has the compiler check each call's arguments against its format string, which
// plain varargs would not do.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // One call yields at most 511 characters and longer text is cut there, so text of unbounded
    // length, such as the inputs' description in Head, is joined on outside this function.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

double Share(int64_t part, int64_t whole) {
    // A zero whole gives 0 %, so a rule that never dealt a tray prints zeros instead of dividing
    // by zero.
    return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}

std::string RuleTurns(const SpawnByTurnRule& rule) {
    // A negative end turn marks a rule with no last turn: start 20 and repeat 12 print as "20 on,
    // back to 12".
    if (rule.endTurn < 0) return Format("%d on, back to %d", rule.startTurn, rule.repeatOnTurn);
    return Format("%d-%d", rule.startTurn, rule.endTurn);
}

std::string DistributionRow(const char* name, const Distribution& d) {
    return Format("%-16s %9.1f %7lld %7lld %7lld %7lld %7lld %7lld\n", name, d.mean, (long long)d.p10,
                  (long long)d.p25, (long long)d.p50, (long long)d.p75, (long long)d.p90, (long long)d.max);
}

// The spacing follows the widths in DistributionRow: 16 for the name, a space and 9 for the mean
// end at column 26, as "mean" does here. Change both together.
const char* DISTRIBUTION_HEAD =
    "                      mean     p10     p25     p50     p75     p90     max\n";

std::string Head(const RunResult& run) {
    std::string out = Format("%zu games", run.games.size());
    if (run.games.size() != size_t(run.requestedGames))
        out += Format(" of %d (interrupted)", run.requestedGames);
    // The range is the one requested, even after an interruption: seed 5 with 100 games prints 5
    // to 104. The floor of 1 keeps a request for no games from ending below its first seed.
    out += Format(", seeds %llu to %llu, bot %s\n", (unsigned long long)run.seed,
                  (unsigned long long)(run.seed + uint64_t(std::max(run.requestedGames, 1)) - 1),
                  std::string(BotName(run.bot)).c_str());
    out += "spawn inputs: " + run.setup->inputs().description + "\n";
    return out;
}

std::vector<int64_t> PerGame(const RunResult& run, double (*figure)(const GameResult&)) {
    std::vector<int64_t> out;
    out.reserve(run.games.size());
    // The cast drops fractions. Score and tray count are whole, so they lose nothing; a percentage
    // passed through here would.
    for (const GameResult& game : run.games) out.push_back(int64_t(figure(game)));
    return out;
}

struct Figure {
    const char* name;
    double (*value)(const GameResult&);
};

// ComparePaired returns its rows in this order. The best-fit figure is a percentage per game,
// averaged over games, so short games weigh as much as long ones: 1 of 2 trays and 0 of 8 average
// 25 %, where SummaryText's pooled share gives 10 %.
const Figure PAIRED_FIGURES[] = {
    {"score", [](const GameResult& g) { return double(g.score); }},
    {"length (trays)", [](const GameResult& g) { return double(g.trays); }},
    {"lines per game", [](const GameResult& g) { return double(g.lines); }},
    {"best-fit trays %",
     [](const GameResult& g) { return g.trays ? 100.0 * g.bestFitTrays / g.trays : 0.0; }},
};

}  // namespace

Distribution Describe(std::vector<int64_t> values) {
    Distribution d;
    if (values.empty()) return d;
    // Both the ranks and the maximum below read positions in ascending order. The list is the
    // function's own copy, so the caller's order stays as it was.
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (int64_t v : values) sum += double(v);
    d.mean = sum / double(values.size());
    auto rank = [&](int percent) {
        const size_t n = values.size();
        // The rank counts from 1 and rounds up: with 10 values, p25 is ceil(2.5) = 3, the third
        // smallest. The result is always a value that occurred, never an interpolation.
        const size_t index = size_t(std::ceil(double(percent) / 100.0 * double(n)));
        return values[std::clamp<size_t>(index, 1, n) - 1];
    };
    d.p10 = rank(10), d.p25 = rank(25), d.p50 = rank(50), d.p75 = rank(75), d.p90 = rank(90);
    d.max = values.back();
    return d;
}

std::vector<int64_t> Scores(const RunResult& run) {
    return PerGame(run, [](const GameResult& g) { return double(g.score); });
}

std::vector<int64_t> Lengths(const RunResult& run) {
    return PerGame(run, [](const GameResult& g) { return double(g.trays); });
}

std::string SummaryText(const RunResult& run) {
    const SimSetup& setup = *run.setup;
    std::string out = Head(run);
    int64_t trays = 0, bestFit = 0, lines = 0, pieces = 0, capped = 0;
    for (const GameResult& game : run.games) {
        trays += game.trays, bestFit += game.bestFitTrays, lines += game.lines, pieces += game.pieces;
        capped += game.capped;
    }
    const int64_t games = int64_t(run.games.size());
    out += "\n" + std::string(DISTRIBUTION_HEAD);
    out += DistributionRow("score", Describe(Scores(run)));
    out += DistributionRow("length (trays)", Describe(Lengths(run)));
    out += Format("\nlines per game %.2f, pieces per game %.2f\n",
                  games ? double(lines) / double(games) : 0.0, games ? double(pieces) / double(games) : 0.0);
    out += Format("trays with a best-fit piece %.2f %% (%lld of %lld)\n", Share(bestFit, trays),
                  (long long)bestFit, (long long)trays);
    if (capped) out += Format("games stopped at the tray cap %lld\n", (long long)capped);

    out += "\ngames lost per rule\n  rule  turns                trays   best fit     lost    share\n";
    for (size_t r = 0; r < setup.rules().size(); ++r) {
        const RuleTally& rule = run.tally.rules[r];
        // Rules are numbered from 1 in print and from 0 in the tally. Losses are shared over all
        // games, so games stopped at the cap leave the column short of 100 %.
        out +=
            Format("  %4zu  %-18s %7lld %8.2f %% %7lld %6.2f %%\n", r + 1,
                   RuleTurns(setup.rules()[r]).c_str(), (long long)rule.trays,
                   Share(rule.bestFitTrays, rule.trays), (long long)rule.losses, Share(rule.losses, games));
    }
    if (run.tally.lossesWithoutRule)
        out += Format("  no rule in force %lld lost %.2f %%\n", (long long)run.tally.lossesWithoutRule,
                      Share(run.tally.lossesWithoutRule, games));

    out += "\nshapes dealt per rule against their limits (counts from each pass's second turn)\n";
    out += "  rule  shape          limit   passes  dealt/pass  at limit  over limit\n";
    bool anyLimit = false;
    for (size_t r = 0; r < setup.rules().size(); ++r) {
        const RuleTally& rule = run.tally.rules[r];
        for (size_t i = 0; i < setup.records().size(); ++i) {
            const int32_t limit = setup.rules()[r].GetSpawnLimitById(setup.records()[i].id);
            // A limit of -1 means the rule does not limit this shape, so it gets no row.
            if (limit == -1) continue;
            anyLimit = true;
            const NewBlockData* shape = setup.inputs().catalogue.GetBlockById(setup.records()[i].id);
            const std::string name =
                std::to_string(setup.records()[i].id) + " " + (shape ? shape->name : std::string());
            // The dealt/pass column averages each pass's highest limit count, not the raw number
            // dealt: highs of 2, 3 and 1 over three passes print 2.00.
            out += Format("  %4zu  %-14s %5d %8lld %11.2f %7.2f %% %8.2f %%\n", r + 1, name.c_str(), limit,
                          (long long)rule.passes,
                          rule.passes ? double(rule.countedPerPass[i]) / double(rule.passes) : 0.0,
                          Share(rule.passesAtLimit[i], rule.passes),
                          Share(rule.passesOverLimit[i], rule.passes));
        }
    }
    if (!anyLimit) out += "  (no rule limits a shape)\n";
    return out;
}

std::vector<PairedDifference> ComparePaired(const RunResult& a, const RunResult& b) {
    // Games pair by seed: after an interruption either run may lack some seeds.
    std::vector<std::pair<const GameResult*, const GameResult*>> pairs;
    // A merge that needs both lists in ascending seed order; the side with the lower seed steps on
    // alone. Seeds 5, 6, 8 against 6, 7, 8 pair up 6 and 8.
    for (size_t i = 0, j = 0; i < a.games.size() && j < b.games.size();) {
        if (a.games[i].seed < b.games[j].seed)
            ++i;
        else if (b.games[j].seed < a.games[i].seed)
            ++j;
        else
            pairs.push_back({&a.games[i++], &b.games[j++]});
    }
    std::vector<PairedDifference> out;
    const double n = double(pairs.size());
    for (const Figure& figure : PAIRED_FIGURES) {
        PairedDifference d;
        d.figure = figure.name;
        d.pairs = int64_t(pairs.size());
        double sumA = 0, sumB = 0;
        for (const auto& [ga, gb] : pairs) sumA += figure.value(*ga), sumB += figure.value(*gb);
        // Without pairs the means stay 0, since dividing by n would give NaN.
        if (!pairs.empty()) d.meanA = sumA / n, d.meanB = sumB / n, d.meanDifference = (sumB - sumA) / n;
        double squares = 0;
        for (const auto& [ga, gb] : pairs) {
            const double diff = figure.value(*gb) - figure.value(*ga) - d.meanDifference;
            squares += diff * diff;
        }
        // Half the interval's width: 1.96 standard errors, from the sample deviation of the
        // per-pair differences. Differences 2, 4, 6 have mean 4 and deviation 2, so the spread is
        // about 2.26 and the interval 1.74 to 6.26. A single pair has no deviation and gets a
        // zero-width interval, which clear() refuses to count.
        const double spread = pairs.size() > 1 ? 1.96 * std::sqrt(squares / (n - 1)) / std::sqrt(n) : 0.0;
        d.low = d.meanDifference - spread;
        d.high = d.meanDifference + spread;
        out.push_back(d);
    }
    return out;
}

std::string CompareText(const RunResult& a, const RunResult& b) {
    std::string out = "A: " + Head(a) + "B: " + Head(b);
    out += "\n" + std::string(DISTRIBUTION_HEAD);
    out += DistributionRow("A score", Describe(Scores(a)));
    out += DistributionRow("B score", Describe(Scores(b)));
    out += DistributionRow("A length", Describe(Lengths(a)));
    out += DistributionRow("B length", Describe(Lengths(b)));
    const std::vector<PairedDifference> differences = ComparePaired(a, b);
    // Every figure is computed over the same pairs, so the first one's count speaks for all.
    out += Format("\npaired on %lld shared seeds: B - A with its 95 %% confidence interval\n",
                  (long long)(differences.empty() ? 0 : differences.front().pairs));
    out += "  figure              A mean     B mean      B - A    interval               \n";
    for (const PairedDifference& d : differences)
        out += Format("  %-16s %10.2f %10.2f %+10.2f    %+.2f to %+.2f  %s\n", d.figure.c_str(), d.meanA,
                      d.meanB, d.meanDifference, d.low, d.high, d.clear() ? "clear" : "not clear");
    return out;
}

}  // namespace Tolm::Sim
