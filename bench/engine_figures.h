#pragma once
// The in-process figure: kvbench_engine (Google Benchmark) run as a child, and
// the median of its repetitions taken from its JSON output.

#include <string>

namespace kvbench {

// Leaves the figures as they are (n/a) when `program` is empty or fails.
bool engineFigures(const std::string& program, const std::string& dir, double& microsPerLine,
                   double& linesPerSecond);

}  // namespace kvbench
