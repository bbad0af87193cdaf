// The report page: one self-contained HTML file (inline SVG charts, inline style, no script
// and nothing fetched) with the summary, the histograms of score and length and the per-rule chart.
#pragma once
#include <string>

#include "sim/Summary.h"

namespace Tolm::Sim {

std::string SummaryPage(const RunResult& run);
// Both runs' histograms drawn over each other, A and B in two colours.
std::string ComparePage(const RunResult& a, const RunResult& b);

}  // namespace Tolm::Sim
