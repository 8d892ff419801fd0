#include "bench/engine_figures.h"

#include <cstdlib>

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
  // The aggregate entries come in order mean, median, stddev, ...
  const std::string text = readFile(json);
  const size_t median = text.find("\"aggregate_name\": \"median\"");
  const std::string key = "\"items_per_second\": ";
  const size_t rate = text.find(key, median == std::string::npos ? text.size() : median);
  if (rate == std::string::npos) {
    return false;
  }
  linesPerSecond = std::strtod(text.c_str() + rate + key.size(), nullptr);
  microsPerLine = 1e6 / linesPerSecond;
  return linesPerSecond > 0;
}

}  // namespace kvbench
