/*
 * Runs the benchmark program as a child that writes its JSON report into `dir`, waits for it to
 * exit, then takes one rate from the report and derives the time per line from it.
 */
#include "bench/engine_figures.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bench/processes.h"

namespace kvbench {

bool engineFigures(const std::string& program, const std::string& dir, double& microsPerLine,
                   double& linesPerSecond) {
  if (program.empty()) {
    return false;
  }
  const std::string json = dir + "/engine.json";
  ChildProcess child;
  if (!child.start(
          {{program, "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
            "--benchmark_out_format=json", "--benchmark_out=" + json},
           {},
           {},
           {},
           dir + "/engine.err"}) ||
      child.wait().status != 0) {
    return false;
  }
  // Its aggregates: the median's rate is the figure.
  const nlohmann::json report = nlohmann::json::parse(readFile(json), nullptr, false);
  // With exceptions off, malformed JSON parses to a discarded value, which is not an object and so
  // ends here.
  if (!report.is_object() || !report.contains("benchmarks") || !report["benchmarks"].is_array()) {
    return false;
  }
  // Zero stands for no median found, and the check after the loop keeps it out of the division.
  linesPerSecond = 0;
  for (const nlohmann::json& entry : report["benchmarks"]) {
    if (entry.value("aggregate_name", "") == "median" && entry.contains("items_per_second") &&
        entry["items_per_second"].is_number()) {
      linesPerSecond = entry["items_per_second"].get<double>();
      break;
    }
  }
  if (linesPerSecond <= 0) {
    return false;
  }
  // At 50000 lines per second this gives 1e6 / 50000 = 20 microseconds.
  microsPerLine = 1e6 / linesPerSecond;
  return linesPerSecond > 0;
}

}  // namespace kvbench
