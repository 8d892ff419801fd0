// kvbench [--rounds N] [--quick] [--keep] [--wire | --parallel]: the end-to-end figures of
// docs/performance.md. kvuploader-cli updates kvsim devices on this machine,
// with a probe inside it that times the image phase; every figure is a ratio
// or a rate taken within one round, and each round runs the scenarios side by
// side. Prints the table (Markdown) on stdout and the progress on stderr;
// exits 0 when every goal was met, 3 when one was missed, 1 on a failure.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/engine_figures.h"
#include "bench/images.h"
#include "bench/machine.h"
#include "bench/processes.h"
#include "bench/report.h"
#include "bench/scenarios.h"

namespace {

using namespace kvbench;

constexpr double kBaud = 115200;
constexpr int kParallel = 8;
const std::vector<std::string> kPaced = {"--baud", "115200", "--sector-size", "0"};
const std::vector<std::string> kUnpaced = {"--sector-size", "0"};
// The window's run keeps the erase and its 2 s pause: the tick must not mind.
const std::vector<std::string> kPacedWithErase = {"--baud", "115200"};

struct Options {
  int rounds = 3;
  bool quick = false;     // small images, to try the set-up; not for the table
  bool keep = false;      // keep the scratch folder
  bool wire = false;      // only the updater against the floor client (1, 1a)
  bool parallel = false;  // only one alone against the eight at once (1, 5 to 5c)
};

struct Images {
  Image paced, unpaced, gui, small, big;
};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "kvbench: %s\n", why.c_str());
  std::exit(1);
}

void say(const std::string& text) {
  std::fprintf(stderr, "kvbench: %s\n", text.c_str());
}

std::string describe(const Image& image) {
  const int64_t kib = image.dataBytes / 1024;
  return (kib >= 1024 ? std::to_string(kib / 1024) + " MiB" : std::to_string(kib) + " KiB") + " (" +
         std::to_string(image.lines) + " lines)";
}

Images makeImages(const std::string& dir, bool quick, bool pacedOnly) {
  Images images;
  std::string error;
  const auto make = [&](const char* name, int64_t bytes, Image& image) {
    if (!makeImage(dir, name, bytes, image, error)) {
      die(error);
    }
  };
  make("paced.mot", quick ? 16 * 1024 : 256 * 1024, images.paced);
  if (pacedOnly) {
    return images;
  }
  make("unpaced.mot", dataBytesForLines(quick ? 2000 : 20000), images.unpaced);
  make("gui.mot", quick ? 16 * 1024 : 96 * 1024, images.gui);
  make("small.mot", 1 << 20, images.small);
  make("big.mot", quick ? 8 << 20 : 64 << 20, images.big);
  return images;
}

UpdateRun checked(UpdateRun run) {
  if (!run.ok()) {
    die(run.error);
  }
  return run;
}

void singleScenario(Scenarios& bench, const Images& images, const std::string& r, Results& out) {
  const CpuTimes start = readCpuTimes();
  const UpdateRun single = checked(bench.update(images.paced, kPaced, "single-" + r));
  out.busy.push_back(busyShare(start, readCpuTimes()));
  out.wire.push_back(wireRatio(single.notes, kBaud));
  out.turnaroundMicros.push_back(turnaroundMicrosPerLine(single.notes));
  out.turnaroundShare.push_back(turnaroundShare(single.notes, kBaud));
  out.cpuWhole.push_back(single.cpuSeconds / single.wallSeconds);
  out.cpuPhase.push_back(phaseCpuShare(single.notes));
  out.singleWall.push_back(single.wallSeconds);
}

void parallelScenario(Scenarios& bench, const Images& images, const std::string& r, Results& out) {
  double wall = 0;
  double worstWire = 0;
  double worstCpu = 0;
  for (const UpdateRun& run :
       bench.updateAtOnce(kParallel, images.paced, kPaced, "par-" + r, wall)) {
    checked(run);
    worstWire = std::max(worstWire, wireRatio(run.notes, kBaud));
    worstCpu = std::max(worstCpu, run.cpuSeconds / run.wallSeconds);
  }
  out.parallelWall.push_back(wall);
  out.batchWall.push_back(
      checked(bench.batch(kParallel, images.paced, kPaced, "batch-" + r)).wallSeconds);
  out.parallelWorstWire.push_back(worstWire);
  out.parallelWorstCpu.push_back(worstCpu);
}

// What the machine adds: the floor client on the same set-up, and the same
// update again while no processor is ever idle.
void floorScenario(Scenarios& bench, const Images& images, const std::string& r, Results& out) {
  out.floorWire.push_back(
      wireRatio(checked(bench.floor(images.paced, kPaced, "floor-" + r)).notes, kBaud));
}

void machineScenarios(Scenarios& bench, const Images& images, const std::string& r, Results& out) {
  floorScenario(bench, images, r, out);
  const IdleSpinners spinners(processors());
  const UpdateRun awake = checked(bench.update(images.paced, kPaced, "awake-" + r));
  out.awakeWire.push_back(wireRatio(awake.notes, kBaud));
  out.awakeCpu.push_back(awake.cpuSeconds / awake.wallSeconds);
}

// One update alone, then the eight at once and the one command for them.
void parallelRound(Scenarios& bench, const Images& images, int number, Results& out) {
  const std::string r = std::to_string(number);
  out.load.push_back(loadAverage());
  singleScenario(bench, images, r, out);
  parallelScenario(bench, images, r, out);
  say("round " + r + ": parallel " +
      std::to_string(out.parallelWall.back() / out.singleWall.back()) + ", batch " +
      std::to_string(out.batchWall.back() / out.singleWall.back()) + ", load " +
      std::to_string(out.load.back()));
}

// The updater and the floor client one after the other, nothing else.
void wireRound(Scenarios& bench, const Images& images, int number, Results& out) {
  const std::string r = std::to_string(number);
  out.load.push_back(loadAverage());
  singleScenario(bench, images, r, out);
  floorScenario(bench, images, r, out);
  say("round " + r + ": wire " + std::to_string(out.wire.back()) + ", floor " +
      std::to_string(out.floorWire.back()));
}

void fullRound(Scenarios& bench, const Images& images, int number, Results& out) {
  const std::string r = std::to_string(number);
  out.load.push_back(loadAverage());
  singleScenario(bench, images, r, out);
  parallelScenario(bench, images, r, out);
  machineScenarios(bench, images, r, out);
  const UpdateRun unpaced = checked(bench.update(images.unpaced, kUnpaced, "unpaced-" + r));
  out.linesPerSecond.push_back(linesPerSecond(unpaced.notes));
  out.cpuMicrosPerLine.push_back(cpuMicrosPerLine(unpaced.notes));
  std::string error;
  if (!bench.guiTicks(images.gui, kPacedWithErase, out.ticks, error)) {
    die(error);
  }
  say("round " + r + ": wire " + std::to_string(out.wire.back()) + ", floor " +
      std::to_string(out.floorWire.back()) + ", parallel " +
      std::to_string(out.parallelWall.back() / out.singleWall.back()) + ", batch " +
      std::to_string(out.batchWall.back() / out.singleWall.back()) + ", load " +
      std::to_string(out.load.back()));
}

void memory(Scenarios& bench, const Images& images, Results& out) {
  const CpuTimes start = readCpuTimes();
  const UpdateRun small = checked(bench.update(images.small, kUnpaced, "small"));
  const UpdateRun big = checked(bench.update(images.big, kUnpaced, "big"));
  out.memoryBusy = busyShare(start, readCpuTimes());
  out.rssSmallMiB = double(small.maxRssKiB) / 1024;
  out.rssBigMiB = double(big.maxRssKiB) / 1024;
  out.memoryImages = describe(images.small) + " / " + describe(images.big);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--quick") {
      options.quick = true;
      options.rounds = 1;
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--wire") {
      options.wire = true;
    } else if (arg == "--parallel") {
      options.parallel = true;
    } else {
      die("usage: kvbench [--rounds N] [--quick] [--keep] [--wire | --parallel]");
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    die("cannot make a scratch folder");
  }
  const std::string dir = pattern;
  say("images and logs in " + dir);
  const Images images = makeImages(dir, options.quick, options.wire || options.parallel);
  Scenarios bench({KVBENCH_KVSIM, KVBENCH_CLI, KVBENCH_PROBE, KVBENCH_FLOOR, KVBENCH_GUI}, dir);
  Results results;
  results.rounds = options.rounds;
  results.parallelCount = kParallel;
  results.pacedImage = describe(images.paced);
  results.unpacedImage = std::to_string(images.unpaced.lines) + " lines";
  results.guiImage = describe(images.gui) + " with erase";
  results.wireOnly = options.wire;
  results.parallelOnly = options.parallel;
  for (int r = 1; r <= options.rounds; ++r) {
    if (options.wire) {
      wireRound(bench, images, r, results);
    } else if (options.parallel) {
      parallelRound(bench, images, r, results);
    } else {
      fullRound(bench, images, r, results);
    }
  }
  if (!options.wire && !options.parallel) {
    memory(bench, images, results);
    say("the engine in-process");
    engineFigures(KVBENCH_ENGINE, dir, results.engineMicrosPerLine, results.engineLinesPerSecond);
  }
  const bool met = printTable(results);
  if (!options.keep) {
    std::filesystem::remove_all(dir);
  }
  return met ? 0 : 3;
}
