/*
 * Turns finished runs into one HTML page of SVG charts followed by the summary text. The page
 * builders pull scores, lengths and per-rule shares out of a run as series of doubles; the chart
 * functions scale these to pixels and hand the drawn bars to a common frame, which adds title,
 * gridlines and legend. Chart functions and frame must use the same vertical top, or the gridline
 * labels would not match the bars. Text is escaped where it enters the markup, so finished charts
 * are joined as they are.
 */
#include "sim/Report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace Tolm::Sim {

namespace {

// The margins leave a plot area of 860 - 60 - 20 = 780 by 300 - 40 - 50 = 210 pixels, which both
// chart functions and the frame work out from these constants.
constexpr int CHART_WIDTH = 860, CHART_HEIGHT = 300;
constexpr int LEFT = 60, RIGHT = 20, TOP = 40, BOTTOM = 50;
constexpr int BINS = 30;
constexpr const char* COLOUR_A = "#2f6fd0";
constexpr const char* COLOUR_B = "#e0701f";

// Works character by character, so the ampersand of an entity just written is not escaped again.
// Double quotes are covered too, so the result also fits an attribute in double quotes.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Rounds to the given decimals; snprintf cuts a text longer than the buffer instead of writing
// past it.
std::string Number(double value, int decimals = 0) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

struct Series {
    std::string name;
    // Not owned, and written into the markup without escaping; the callers pass the colour
    // constants above.
    const char* colour;
    std::vector<double> values;  // histograms: per game; rule charts: one share per rule
};

// The smallest of 1, 2, 5 times a power of ten that is at least `value`.
double NiceStep(double value) {
    // The power starts at 1, so the step is never below 1. For 34 the power becomes 10, and of 10,
    // 20 and 50 the last is the first to reach it.
    double power = 1;
    while (power * 10 <= value) power *= 10;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= value) return m * power;
    return 10 * power;
}

// A top for four gridlines at round values (steps of 1, 2, 2.5 or 5 times a power of ten).
double NiceTop(double value) {
    // Works on a quarter of the height, so the top is four whole steps and at least 4. A value of
    // 37 needs 9.25 per step, gets 10 and so a top of 40; 100 gives steps of 25 and stays at 100.
    const double quarter = std::max(value, 1.0) / 4;
    double power = 1;
    while (power * 10 <= quarter) power *= 10;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= quarter) return 4 * m * power;
    return 40 * power;
}

std::string Text(double x, double y, const std::string& text, const char* anchor = "middle", int size = 12) {
    return "<text x=\"" + Number(x, 1) + "\" y=\"" + Number(y, 1) + "\" font-size=\"" + std::to_string(size) +
           "\" text-anchor=\"" + anchor + "\">" + Escaped(text) + "</text>";
}

// The callers take a gap off the bar width, which could go below zero with very many bars. SVG
// treats a negative size as an error, hence the floor at 0.
std::string Rect(double x, double y, double w, double h, const char* colour, double opacity) {
    return "<rect x=\"" + Number(x, 2) + "\" y=\"" + Number(y, 2) + "\" width=\"" +
           Number(std::max(w, 0.0), 2) + "\" height=\"" + Number(std::max(h, 0.0), 2) + "\" fill=\"" +
           colour + "\" fill-opacity=\"" + Number(opacity, 2) + "\"/>";
}

// `body` is finished markup in the chart's pixel coordinates and is inserted unescaped. It goes in
// after the gridlines because SVG paints in document order, so the bars cover the lines.
std::string Frame(const std::string& title, const std::string& body, double yMax, const std::string& yUnit,
                  const std::vector<Series>& series) {
    const double plotH = CHART_HEIGHT - TOP - BOTTOM;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(CHART_WIDTH) +
                      "\" height=\"" + std::to_string(CHART_HEIGHT) + "\" role=\"img\"><title>" +
                      Escaped(title) + "</title><rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>";
    svg += Text(LEFT, 22, title, "start", 15);
    for (int tick = 0; tick <= 4; ++tick) {
        const double y = TOP + plotH - plotH * tick / 4.0;
        svg += "<line x1=\"" + std::to_string(LEFT) + "\" x2=\"" + std::to_string(CHART_WIDTH - RIGHT) +
               "\" y1=\"" + Number(y, 1) + "\" y2=\"" + Number(y, 1) + "\" stroke=\"#dddddd\"/>";
        svg += Text(LEFT - 6, y + 4, Number(yMax * tick / 4.0, yMax < 4 ? 1 : 0) + yUnit, "end", 11);
    }
    svg += body;
    // Text cannot be measured here, so a legend entry is estimated at 7 pixels per byte of its
    // name plus 34 for the swatch and gaps. The first loop steps left by the total, so the legend
    // ends at the right margin: entries A and B take 41 each and start at 840 - 82 = 758.
    auto legendWidth = [](const Series& s) { return 34.0 + 7.0 * double(s.name.size()); };
    double legendX = CHART_WIDTH - RIGHT;
    for (const Series& s : series) legendX -= legendWidth(s);
    for (const Series& s : series) {
        svg += Rect(legendX, 12, 14, 14, s.colour, 0.8) + Text(legendX + 20, 24, s.name, "start", 12);
        legendX += legendWidth(s);
    }
    return svg + "</svg>";
}

// Shares of games per equal-width bin from 0 to the largest value of any series.
std::string Histogram(const std::string& title, const std::string& xLabel,
                      const std::vector<Series>& series) {
    // Starting at 1 keeps the axis and the divisions below valid when there are no games or only
    // zeros.
    double top = 1;
    for (const Series& s : series)
        for (double v : s.values) top = std::max(top, v);
    // A largest value of 1234 needs at least 41.1 per bin and gets 50, which makes int(24.68) + 1
    // = 25 bins. The extra bin holds a largest value lying right on an edge: 1500 also gets 50 and
    // falls in bin 30, the last of 31.
    const double binWidth = NiceStep(std::max(1.0, top / BINS));
    const int bins = int(top / binWidth) + 1;
    std::vector<std::vector<double>> shares;
    double yMax = 1;
    for (const Series& s : series) {
        std::vector<double> counts(size_t(bins), 0);
        for (double v : s.values) counts[size_t(std::clamp(int(v / binWidth), 0, bins - 1))] += 1;
        for (double& c : counts) {
            // Shares are taken of the series' own size, so runs with different game counts can be
            // compared. An empty series stays at zero instead of dividing by zero.
            c = s.values.empty() ? 0 : 100.0 * c / double(s.values.size());
            yMax = std::max(yMax, c);
        }
        shares.push_back(std::move(counts));
    }
    yMax = NiceTop(yMax);
    const double plotW = CHART_WIDTH - LEFT - RIGHT, plotH = CHART_HEIGHT - TOP - BOTTOM;
    const double barW = plotW / bins;
    std::string body;
    for (size_t s = 0; s < series.size(); ++s)
        for (int b = 0; b < bins; ++b) {
            // SVG's y grows downwards, so a bar starts at the axis less its height: 25 % under a
            // top of 50 is 105 of the 210 pixels. With two series the lower opacity lets the bar
            // behind show through.
            const double h = plotH * shares[s][size_t(b)] / yMax;
            body += Rect(LEFT + b * barW + 1, TOP + plotH - h, barW - 2, h, series[s].colour,
                         series.size() > 1 ? 0.55 : 0.85);
        }
    // Ticks at round values, about six of them.
    const double tickStep = binWidth * NiceStep(double(bins) / 6);
    // The extra half lets the tick at the right end through despite rounding in the sum. With 25
    // bins of 50 the step is 50 * 5 = 250, giving ticks from 0 to 1250.
    for (double value = 0; value <= binWidth * bins + 0.5; value += tickStep)
        body += Text(LEFT + plotW * value / (binWidth * bins), TOP + plotH + 18, Number(value), "middle", 11);
    body += Text(LEFT + plotW / 2, CHART_HEIGHT - 10,
                 xLabel + " (share of games per bin of " + Number(binWidth) + ")");
    return Frame(title, body, yMax, " %", series);
}

// One group of bars per rule, a bar per series.
std::string RuleChart(const std::string& title, const std::vector<std::string>& rules,
                      const std::vector<Series>& series) {
    double yMax = 1;
    for (const Series& s : series)
        for (double v : s.values) yMax = std::max(yMax, v);
    yMax = NiceTop(yMax);
    const double plotW = CHART_WIDTH - LEFT - RIGHT, plotH = CHART_HEIGHT - TOP - BOTTOM;
    // The floors of 1 avoid a division by zero without rules or series. Bars fill 80 % of a group,
    // with a tenth free on either side: ten rules and two series give groups of 78 pixels and bars
    // of 31.2.
    const double groupW = plotW / double(std::max<size_t>(rules.size(), 1));
    const double barW = groupW * 0.8 / double(std::max<size_t>(series.size(), 1));
    std::string body;
    for (size_t r = 0; r < rules.size(); ++r) {
        for (size_t s = 0; s < series.size(); ++s) {
            // A series shorter than the rule list draws zero bars for the rest instead of being
            // read past its end.
            const double v = r < series[s].values.size() ? series[s].values[r] : 0;
            const double h = plotH * v / yMax;
            const double x = LEFT + groupW * double(r) + groupW * 0.1 + barW * double(s);
            body += Rect(x, TOP + plotH - h, barW - 1, h, series[s].colour, 0.85);
        }
        body += Text(LEFT + groupW * (double(r) + 0.5), TOP + plotH + 18, rules[r], "middle", 11);
    }
    body += Text(LEFT + plotW / 2, CHART_HEIGHT - 10, "roadmap rule (turns)");
    return Frame(title, body, yMax, " %", series);
}

std::vector<double> AsDoubles(const std::vector<int64_t>& values) {
    return {values.begin(), values.end()};
}

// Reads the rules through the run's setup pointer, so the setup must still exist when the report
// is made. Turns 5 to 9 give "5-9"; a negative end leaves no range to print, so start 40 gives
// "40+".
std::vector<std::string> RuleLabels(const RunResult& run) {
    std::vector<std::string> labels;
    for (const SpawnByTurnRule& rule : run.setup->rules())
        labels.push_back(rule.endTurn < 0
                             ? std::to_string(rule.startTurn) + "+"
                             : std::to_string(rule.startTurn) + "-" + std::to_string(rule.endTurn));
    return labels;
}

// The share is of the games in the run, not of those that reached the rule. Games stopped at the
// tray cap or lost with no rule in force belong to no bar, so the bars may add up to less than
// 100.
std::vector<double> LossShares(const RunResult& run) {
    std::vector<double> shares;
    for (const RuleTally& rule : run.tally.rules)
        shares.push_back(run.games.empty() ? 0 : 100.0 * double(rule.losses) / double(run.games.size()));
    return shares;
}

// Unlike the losses, this share is of the trays dealt under the rule itself; a rule that dealt
// none shows 0.
std::vector<double> BestFitShares(const RunResult& run) {
    std::vector<double> shares;
    for (const RuleTally& rule : run.tally.rules)
        shares.push_back(rule.trays ? 100.0 * double(rule.bestFitTrays) / double(rule.trays) : 0);
    return shares;
}

// Heading and summary are escaped here, but the charts go in as markup, so they must arrive
// escaped. The content policy lets the browser apply the inline style and load nothing else.
std::string Page(const std::string& heading, const std::string& summary,
                 const std::vector<std::string>& charts) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\">"
        "<title>" +
        Escaped(heading) +
        "</title><style>body{font-family:sans-serif;margin:24px;color:#222;background:#f4f4f6}"
        "pre{background:#fff;padding:12px;border:1px solid #ccc;font-size:12px;overflow-x:auto}"
        "svg{display:block;margin:16px 0;border:1px solid #ccc}</style></head><body>\n<h1>" +
        Escaped(heading) + "</h1>\n";
    for (const std::string& chart : charts) page += chart + "\n";
    page += "<h2>Summary</h2>\n<pre>" + Escaped(summary) + "</pre>\n</body></html>\n";
    return page;
}

}  // namespace

std::string SummaryPage(const RunResult& run) {
    const std::vector<Series> scores{{"score", COLOUR_A, AsDoubles(Scores(run))}};
    const std::vector<Series> lengths{{"length", COLOUR_A, AsDoubles(Lengths(run))}};
    // Labels and shares are matched by position: both follow the order of the setup's rules, for
    // which the tally has one entry each.
    const std::vector<Series> rules{{"games lost on the rule", COLOUR_A, LossShares(run)},
                                    {"trays with a best-fit piece", COLOUR_B, BestFitShares(run)}};
    return Page("Spawn simulation: " + std::to_string(run.games.size()) + " games", SummaryText(run),
                {Histogram("Score", "score", scores), Histogram("Length", "trays dealt", lengths),
                 RuleChart("Per rule", RuleLabels(run), rules)});
}

std::string ComparePage(const RunResult& a, const RunResult& b) {
    const std::vector<Series> scores{{"A", COLOUR_A, AsDoubles(Scores(a))},
                                     {"B", COLOUR_B, AsDoubles(Scores(b))}};
    const std::vector<Series> lengths{{"A", COLOUR_A, AsDoubles(Lengths(a))},
                                      {"B", COLOUR_B, AsDoubles(Lengths(b))}};
    std::vector<std::string> charts{Histogram("Score", "score", scores),
                                    Histogram("Length", "trays dealt", lengths)};
    // The two runs may have different roadmaps, whose rules would not line up in one chart, so
    // each run gets its own.
    charts.push_back(RuleChart("A per rule", RuleLabels(a),
                               {{"games lost on the rule", COLOUR_A, LossShares(a)},
                                {"trays with a best-fit piece", COLOUR_B, BestFitShares(a)}}));
    charts.push_back(RuleChart("B per rule", RuleLabels(b),
                               {{"games lost on the rule", COLOUR_A, LossShares(b)},
                                {"trays with a best-fit piece", COLOUR_B, BestFitShares(b)}}));
    // Pairs reach only as far as the shorter run: 1000 and 800 games make 800 pairs. The charts
    // above still use each run's full set.
    return Page(
        "Spawn comparison: " + std::to_string(std::min(a.games.size(), b.games.size())) + " paired games",
        CompareText(a, b), charts);
}

}  // namespace Tolm::Sim
