/*
 * Turns the collected results into Markdown rows and prints them with a pass or fail against each
 * goal. Three builders make the rows for wire, cost and parallel figures, and the run's mode
 * decides which of them are used. A row carries its own verdict, so the printing loop needs no
 * knowledge of the figures and just combines the verdicts into the return value. Figures that were
 * not measured travel as NaN or as empty lists up to the point where they become text.
 */
#include "bench/report.h"

#include <algorithm>
#include <cstdio>

#include "bench/machine.h"

namespace kvbench {
namespace {

std::string number(double value, int decimals) {
  // NaN marks a figure without a measurement, such as the median of an empty list.
  if (std::isnan(value)) {
    return "n/a";
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string each(const std::vector<double>& values, int decimals) {
  std::string text;
  for (double value : values) {
    text += (text.empty() ? "" : ", ") + number(value, decimals);
  }
  return text;
}

// Divides round by round, so both sides of a ratio come from the same round and share its
// conditions. If one list is shorter, the extra rounds of the other are dropped.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    out.push_back(a[i] / b[i]);
  }
  return out;
}

std::vector<double> percents(const std::vector<double>& shares) {
  std::vector<double> out;
  for (double share : shares) {
    out.push_back(100 * share);
  }
  return out;
}

struct Row {
  std::string figure;
  std::string value;
  std::string rounds;
  std::string goal;
  // 0 is a missed goal and 1 a met one. A comparison with NaN is false, so a goal row without a
  // measurement counts as missed unless its builder passes -1.
  int met = -1;  // -1: no goal
};

void print(const Row& row) {
  const char* met = row.met < 0 ? "" : row.met ? "yes" : "**no**";
  std::printf("| %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.value.c_str(),
              row.rounds.c_str(), row.goal.c_str(), met);
}

// Rows of a figure that has a value per round: its median and every round.
Row perRound(std::string figure, const std::vector<double>& values, int decimals,
             std::string goal = {}, int met = -1) {
  // For a row built from ratios this is the median of the per-round ratios, which can differ from
  // the ratio of the two medians.
  return {std::move(figure), number(median(values), decimals), each(values, decimals),
          std::move(goal), met};
}

double least(const std::vector<double>& values) {
  // NaN for no rounds, since an empty list has no element to dereference.
  return values.empty() ? NAN : *std::min_element(values.begin(), values.end());
}

std::vector<Row> wireRows(const Results& r) {
  const double wire = median(r.wire);
  const double cpu = median(r.cpuWhole);
  // The least of the rounds is the run that the machine disturbed least, for
  // the updater and for the floor alike.
  const double againstFloor = least(r.wire) / least(r.floorWire);
  // The two minimums in 1f may come from different rounds, unlike the pairs in 1b. With least
  // ratios of 1.012 and 1.004 the row shows 1.0080, which meets 1.01. Verdicts use the unrounded
  // figures, so a value just above its goal can print as equal to it and still be marked as
  // missed.
  return {
      perRound("1. Wire ratio, kvuploader-cli, " + r.pacedImage + ", 115200 baud", r.wire, 3,
               "<= 1.02", wire <= 1.02),
      perRound("1a. Wire ratio of the floor client (write, poll, read; nothing else)", r.floorWire,
               3),
      perRound("1b. Updater against the floor: 1 / 1a", ratios(r.wire, r.floorWire), 3),
      {"1f. Updater against the floor, least of the rounds each: least 1 / least 1a",
       number(againstFloor, 4), each(r.wire, 4) + " / " + each(r.floorWire, 4), "<= 1.01",
       againstFloor <= 1.01},
      perRound("1c. Updater's turnaround per line ('.' read to next line written), us",
               r.turnaroundMicros, 1),
      perRound("1d. Turnaround / wire time (what the updater itself adds)", r.turnaroundShare, 4),
      perRound("1e. Wire ratio, processors kept out of idle (idle-class spinners)", r.awakeWire, 3),
      perRound("2. CPU share of the updater, whole run (getrusage / wall)", r.cpuWhole, 4,
               "<= 0.02", cpu <= 0.02),
      perRound("2a. CPU share, image phase only (first line to restart)", r.cpuPhase, 4),
      perRound("2b. CPU share, processors kept out of idle, whole run", r.awakeCpu, 4),
  };
}

std::vector<Row> costRows(const Results& r) {
  // Big minus small, so growth with the image size shows as positive. The goal takes the absolute
  // value: 12.50 and 12.90 MiB differ by 0.40 and pass, and so would a drop of 0.40.
  const double rssGap = r.rssBigMiB - r.rssSmallMiB;
  return {
      perRound("3. Lines per second without pacing, " + r.unpacedImage, r.linesPerSecond, 0),
      perRound("3a. Updater CPU per line without pacing, us", r.cpuMicrosPerLine, 1),
      {"3b. Engine in-process (Google Benchmark, virtual time), us per line",
       number(r.engineMicrosPerLine, 2) + " (" + number(r.engineLinesPerSecond, 0) + " lines/s)",
       "median of 5", "", -1},
      {"4. Peak resident memory, " + r.memoryImages + " image, MiB",
       number(r.rssSmallMiB, 2) + " / " + number(r.rssBigMiB, 2) + " (difference " +
           number(rssGap, 2) + ")",
       "once", "same within 1 MiB", std::abs(rssGap) <= 1.0},
  };
}

std::vector<Row> parallelRows(const Results& r) {
  // Wall time against the same round's single update: 42 s for all at once and 40 s alone give
  // 1.05, within the 1.10 goal. The batch command below is measured against the same single runs.
  const std::vector<double> parallel = ratios(r.parallelWall, r.singleWall);
  const double median5 = median(parallel);
  const std::vector<double> batch = ratios(r.batchWall, r.singleWall);
  const double median5c = median(batch);
  // Shares 0 and 1 pick the smallest and largest spacing. The goal is checked on these two, not on
  // the median, so a single tick of 130 ms misses it. Without ticks the row has no goal at all, as
  // the window program may not be built.
  const double low = percentile(r.ticks, 0.0);
  const double high = percentile(r.ticks, 1.0);
  const std::string n = std::to_string(r.parallelCount);
  return {
      perRound("5. " + n + " updates at once / one alone, wall time", parallel, 3, "<= 1.10",
               median5 <= 1.10),
      perRound("5a. Worst wire ratio among the " + n, r.parallelWorstWire, 3),
      perRound("5b. Highest CPU share among the " + n + " (whole run)", r.parallelWorstCpu, 4),
      perRound("5c. One command for the " + n + " (--port each) / one alone, wall time", batch, 3,
               "<= 1.10", median5c <= 1.10),
      {"6. Progress window tick spacing, ms (min / median / p99 / max), " + r.guiImage,
       number(low, 1) + " / " + number(median(r.ticks), 1) + " / " +
           number(percentile(r.ticks, 0.99), 1) + " / " + number(high, 1),
       r.ticks.empty() ? "" : std::to_string(r.ticks.size()) + " spacings", "100 +- 20",
       r.ticks.empty() ? -1 : int(low >= 80 && high <= 120)},
  };
}

}  // namespace

bool printTable(const Results& r) {
  std::printf("| Figure | Median | Each round | Goal | Met |\n|---|---|---|---|---|\n");
  bool allMet = true;
  std::vector<std::vector<Row>> groups;
  if (!r.parallelOnly) {
    groups.push_back(wireRows(r));
  }
  // The cost rows need a full run, while the wire and parallel groups each drop out only when the
  // other one was asked for alone.
  const bool partial = r.wireOnly || r.parallelOnly;
  if (!partial) {
    groups.push_back(costRows(r));
  }
  if (!r.wireOnly) {
    groups.push_back(parallelRows(r));
  }
  for (const auto& rows : groups) {
    for (const Row& row : rows) {
      // Skipped before the verdict is counted: such a row has a NaN median, and its goal would
      // otherwise count as missed in a run that never measured it. A full run prints the row
      // instead.
      if (partial && row.rounds.empty()) {
        continue;  // a scenario that --wire or --parallel leaves out
      }
      print(row);
      // Rows without a goal hold -1 and pass here; only 0 clears the result.
      allMet &= row.met != 0;
    }
  }
  std::printf(
      "\nLoad: %d processors; 1-minute load average at the start of each round: %s; "
      "processors busy during the single update (1, 2) of each round, all processes: %s%%",
      processors(), each(r.load, 2).c_str(), each(percents(r.busy), 0).c_str());
  if (!partial) {
    std::printf("; during the memory runs: %s%%", number(100 * r.memoryBusy, 0).c_str());
  }
  std::printf(".\n");
  return allMet;
}

}  // namespace kvbench
