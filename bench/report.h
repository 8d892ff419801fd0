#pragma once
// The figures of a benchmark run and the table that shows them.

#include <cmath>
#include <string>
#include <vector>

namespace kvbench {

struct Results {
  int rounds = 0;
  std::string pacedImage;    // e.g. "256 KiB, 8195 lines"
  std::string unpacedImage;  // the cost-per-line image
  std::string guiImage;
  int parallelCount = 0;
  bool wireOnly = false;      // only the updater and the floor client were run
  bool parallelOnly = false;  // only one alone and the updates at once were run
  // One value per round.
  std::vector<double> load;  // 1-minute load average at the round's start
  std::vector<double> busy;  // share of all processors busy during the single update
  std::vector<double> wire;
  std::vector<double> floorWire;
  std::vector<double> turnaroundMicros;  // per line
  std::vector<double> turnaroundShare;   // of the wire time
  std::vector<double> cpuWhole;
  std::vector<double> cpuPhase;
  // The same update with the processors kept out of idle by idle-class spinners.
  std::vector<double> awakeWire;
  std::vector<double> awakeCpu;
  std::vector<double> singleWall;
  std::vector<double> parallelWall;
  std::vector<double> parallelWorstWire;
  std::vector<double> parallelWorstCpu;
  std::vector<double> batchWall;  // one command with a --port per device
  std::vector<double> linesPerSecond;
  std::vector<double> cpuMicrosPerLine;
  std::vector<double> ticks;  // every spacing of every round, ms
  double rssSmallMiB = NAN;
  double rssBigMiB = NAN;
  std::string memoryImages;  // e.g. "1 MiB / 64 MiB"
  double memoryBusy = NAN;
  double engineMicrosPerLine = NAN;  // the in-process benchmark's median
  double engineLinesPerSecond = NAN;
};

// The table in Markdown, then a line on the load. True when every goal was met.
bool printTable(const Results& results);

}  // namespace kvbench
