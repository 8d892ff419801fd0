// kvbench_station [--boards N] [--slots N] [--data-kib N | --image FILE] [--dashboard-clients N]
// [--keep]:
// the station's soak, with N browsers reading its dashboard's events if asked. One
// kvuploader-cli --station with a slot per kvsim link; boards are plugged in (kvsim started on
// the link) and pulled out (kvsim ended, the link gone) as an operator would, a few of them
// faulty. Prints boards per hour against the wire's limit and what the station process holds
// (memory, descriptors, threads, children) from the start to the end, as Markdown on stdout;
// progress on stderr. Exits 0 when every board ended as its kind should, 3 when one did not,
// 1 when the run could not be made.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/dashboard_watchers.h"
#include "bench/images.h"
#include "bench/machine.h"
#include "bench/processes.h"
#include "bench/soak_plan.h"

namespace {

using namespace kvbench;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After the station has reported a board's cycle over, the operator's hand
// needs a moment for the next one; kept short so that the station's own
// waits (probe once a second, one steady second) are what shows.
constexpr milliseconds kPlugGap{200};
// How long a board that never answers stays in before it is taken out.
constexpr milliseconds kSilentStay{4000};
// A reseated board comes back after this.
constexpr milliseconds kReseatGap{1500};
// No board takes this long; past it the run is stopped as stuck.
constexpr milliseconds kBoardLimit{180000};

struct Config {
  int boards = 200;
  int slots = 4;
  int dataKiB = 8;
  std::string imageFile;  // an image of one's own (the bundled sample) instead of a made one
  int dashboardClients = 0;
  bool keep = false;
};

enum class Phase {
  Idle,       // nothing in; the next board at `due`
  Plugged,    // a board is in; its verdict awaited (a silent one: until `due`)
  Reseating,  // a board dropped the line; back in at `due`
  Leaving,    // its verdict is in; the station has still to report the cycle over
};

struct Slot {
  int number = 0;
  std::string link;
  std::unique_ptr<KvsimChild> device;
  int board = -1;
  BoardKind kind = BoardKind::Good;
  bool reseated = false;
  Phase phase = Phase::Idle;
  Clock::time_point due{};
  Clock::time_point pluggedAt{};
};

struct Sample {
  int boardsDone = 0;
  double seconds = 0;
  ProcessUsage usage;
  size_t children = 0;
};

struct Run {
  Config config;
  std::string dir;
  Image image;
  std::vector<BoardKind> boards;
  std::vector<Slot> slots;
  ChildProcess station;
  int out = -1;  // the station's stdout
  std::string pending;
  int nextBoard = 0;
  int done = 0;  // boards whose cycle is over, silent ones included
  int passed = 0;
  int failed = 0;
  int tries = 0;
  int cycleEnds = 0;
  std::vector<std::string> surprises;
  std::vector<Sample> samples;
  std::vector<double> goodCycles;  // plugged in to the cycle reported over, seconds
  double single = 0;               // one update by kvuploader-cli alone, seconds
  DashboardWatchers watchers;
  Clock::time_point started;
  Clock::time_point firstPlug;
  Clock::time_point lastEnd;
};

// Thrown, so that the devices and the station are stopped on the way out.
[[noreturn]] void die(const std::string& why) {
  throw std::runtime_error(why);
}

void say(const std::string& text) {
  std::fprintf(stderr, "kvbench_station: %s\n", text.c_str());
}

double secondsSince(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void sample(Run& run) {
  run.samples.push_back({run.done, secondsSince(run.started), readProcessUsage(run.station.pid()),
                         run.station.children().size()});
}

void plug(Run& run, Slot& slot, BoardKind kind) {
  slot.device = std::make_unique<KvsimChild>();
  std::string error;
  const std::string tag =
      std::to_string(slot.number) + "-" + std::to_string(slot.board) + (slot.reseated ? "r" : "");
  if (!startDevice(*slot.device, KVBENCH_KVSIM, boardArgs(kind, slot.link), run.dir, tag, error)) {
    die(error);
  }
  slot.phase = Phase::Plugged;
  slot.pluggedAt = Clock::now();
  slot.due = slot.pluggedAt + (kind == BoardKind::Silent ? kSilentStay : kBoardLimit);
}

void unplug(Slot& slot) {
  if (slot.device) {
    slot.device->terminate();
    slot.device.reset();
  }
}

void surprise(Run& run, const Slot& slot, const std::string& what) {
  run.surprises.push_back("slot " + std::to_string(slot.number) + ", board " +
                          std::to_string(slot.board + 1) + " (" + boardKindName(slot.kind) +
                          "): " + what);
  say(run.surprises.back());
}

void boardOver(Run& run, Slot& slot) {
  ++run.done;
  run.lastEnd = Clock::now();
  slot.phase = Phase::Idle;
  slot.due = Clock::now() + kPlugGap;
  const bool last = run.done == static_cast<int>(run.boards.size());  // soak() takes that one
  if (!last && (run.done == run.config.slots || run.done % 50 == 0)) {
    sample(run);
    say(std::to_string(run.done) + " boards");
  }
}

// One try's object: PASS when the update process exited 0.
void tryEnded(Run& run, Slot& slot, bool passed) {
  ++run.tries;
  if (slot.phase != Phase::Plugged) {
    surprise(run, slot, "a verdict while no board was waiting for one");
    return;
  }
  const bool dropped = slot.kind == BoardKind::Hangup && !slot.reseated;
  const bool expected =
      slot.kind == BoardKind::Good || (slot.kind == BoardKind::Hangup && !dropped);
  if (passed != expected) {
    surprise(run, slot, passed ? "passed" : "failed");
  }
  if (dropped && !passed) {
    unplug(slot);  // kvsim has hung up and ended; reaped here
    slot.reseated = true;
    slot.phase = Phase::Reseating;
    slot.due = Clock::now() + kReseatGap;
    return;
  }
  (passed ? run.passed : run.failed) += 1;
  if (!passed) {
    unplug(slot);  // a good board ends by itself after its restart
  }
  slot.phase = Phase::Leaving;
}

void cycleEnded(Run& run, Slot& slot) {
  ++run.cycleEnds;
  if (slot.phase != Phase::Leaving) {
    surprise(run, slot, "the station ended a cycle before its verdict");
  } else if (slot.kind == BoardKind::Good) {
    run.goodCycles.push_back(secondsSince(slot.pluggedAt));
  }
  unplug(slot);
  boardOver(run, slot);
}

void onLine(Run& run, const std::string& line) {
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  if (!object.is_object() || !object.contains("slot") || !object["slot"].is_number_integer()) {
    return;
  }
  const int number = object["slot"].get<int>();
  if (number < 1 || number > static_cast<int>(run.slots.size())) {
    return;
  }
  Slot& slot = run.slots[static_cast<size_t>(number - 1)];
  if (object.value("event", "") == "cycle-end") {
    cycleEnded(run, slot);
  } else if (object.contains("try")) {
    tryEnded(run, slot, object.value("exitStatus", -1) == 0);
  }
}

bool readStation(Run& run, milliseconds wait) {
  pollfd waiter{run.out, POLLIN, 0};
  if (::poll(&waiter, 1, static_cast<int>(wait.count())) <= 0) {
    return true;
  }
  char buffer[4096];
  const ssize_t n = ::read(run.out, buffer, sizeof buffer);
  if (n <= 0) {
    return false;
  }
  run.pending.append(buffer, static_cast<size_t>(n));
  for (size_t end; (end = run.pending.find('\n')) != std::string::npos;) {
    onLine(run, run.pending.substr(0, end));
    run.pending.erase(0, end + 1);
  }
  return true;
}

// What each slot does when its time comes: the next board in, a silent one
// out, a dropped one back.
void stepSlot(Run& run, Slot& slot) {
  if (Clock::now() < slot.due) {
    return;
  }
  switch (slot.phase) {
    case Phase::Idle:
      if (run.nextBoard < static_cast<int>(run.boards.size())) {
        slot.board = run.nextBoard++;
        slot.kind = run.boards[static_cast<size_t>(slot.board)];
        slot.reseated = false;
        plug(run, slot, slot.kind);
      } else {
        slot.due = Clock::time_point::max();
      }
      break;
    case Phase::Plugged:
      if (slot.kind == BoardKind::Silent) {
        unplug(slot);
        boardOver(run, slot);
        break;
      }
      die("slot " + std::to_string(slot.number) + " stuck on board " +
          std::to_string(slot.board + 1) + " (" + boardKindName(slot.kind) + ")");
    case Phase::Reseating:
      plug(run, slot, BoardKind::Good);
      break;
    case Phase::Leaving:
      break;
  }
}

void startStation(Run& run) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    die("cannot make a pipe");
  }
  ChildSetup setup;
  setup.argv = {KVBENCH_CLI,
                "--station",
                "--json",
                "--retry",
                "1",
                "--record",
                run.dir + "/updates.jsonl",
                "--log-dir",
                run.dir + "/logs",
                "--station-name",
                "soak"};
  for (const Slot& slot : run.slots) {
    setup.argv.insert(setup.argv.end(), {"--port", slot.link});
  }
  if (run.config.dashboardClients > 0) {
    setup.argv.insert(setup.argv.end(), {"--dashboard", "0"});
  }
  setup.argv.insert(setup.argv.end(), {"--", run.image.path});
  setup.stderrPath = run.dir + "/station.err";
  setup.stdoutFd = pipe[1];
  setup.ownGroup = true;
  std::filesystem::create_directories(run.dir + "/logs");
  if (!run.station.start(setup)) {
    die("cannot start " + std::string(KVBENCH_CLI));
  }
  ::close(pipe[1]);
  run.out = pipe[0];
  run.started = Clock::now();
}

}  // namespace

namespace {

int countLines(const std::string& path) {
  const std::string text = readFile(path);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

int countFiles(const std::string& dir) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator file(dir, error), end; !error && file != end;
       file.increment(error)) {
    ++count;
  }
  return count;
}

int count(const std::vector<BoardKind>& boards, BoardKind kind) {
  return static_cast<int>(std::count(boards.begin(), boards.end(), kind));
}

void printFigures(const Run& run, int exitStatus) {
  const double hours = std::chrono::duration<double>(run.lastEnd - run.firstPlug).count() / 3600;
  const double wire = wireSecondsPerBoard(run.image);
  const double perHour = (run.passed + run.failed) / hours;
  const double limit = run.config.slots * 3600 / wire;
  std::printf(
      "%d slots; %d boards: %d good, %d refusing the image, %d dropping the line once "
      "(reseated, retried), %d never answering; image of %lld lines (%lld data bytes), "
      "kvsim at 115200 baud; load average %.1f at the end.\n\n",
      run.config.slots, static_cast<int>(run.boards.size()), count(run.boards, BoardKind::Good),
      count(run.boards, BoardKind::Refused), count(run.boards, BoardKind::Hangup),
      count(run.boards, BoardKind::Silent), static_cast<long long>(run.image.lines),
      static_cast<long long>(run.image.dataBytes), loadAverage());
  std::printf("| Figure | Value |\n|---|---|\n");
  std::printf("| Boards with a verdict | %d (%d PASS, %d FAIL) in %d tries |\n",
              run.passed + run.failed, run.passed, run.failed, run.tries);
  std::printf("| Time, first board in to last cycle over | %.0f s |\n", hours * 3600);
  std::printf("| Boards per hour | %.0f |\n", perHour);
  std::printf("| The wire's limit (%d slots, %.2f s a board) | %.0f |\n", run.config.slots, wire,
              limit);
  std::printf("| Share of the wire's limit | %.0f %% |\n", 100 * perHour / limit);
  std::printf(
      "| A good board, plugged in to cycle over (median, 90th percentile) | %.1f s, "
      "%.1f s |\n",
      median(run.goodCycles), percentile(run.goodCycles, 0.9));
  std::printf("| One good board by kvuploader-cli alone, no station | %.1f s |\n", run.single);
  const double alone = run.config.slots * 3600 / run.single;
  std::printf(
      "| Boards per hour of %d slots each updating alone back to back | %.0f (the "
      "station: %.0f %%) |\n",
      run.config.slots, alone, 100 * perHour / alone);
  std::printf("| Boards that did not end as their kind should | %zu |\n", run.surprises.size());
  std::printf("| Record lines, failed boards' logs kept | %d, %d |\n",
              countLines(run.dir + "/updates.jsonl"), countFiles(run.dir + "/logs"));
  if (run.config.dashboardClients > 0) {
    std::printf(
        "| Dashboard clients reading /api/events; state events each (bytes) | %d; %lld "
        "(%lld) |\n",
        run.config.dashboardClients,
        static_cast<long long>(run.watchers.events() / run.config.dashboardClients),
        static_cast<long long>(run.watchers.bytes() / run.config.dashboardClients));
  }
  std::printf("| Exit status after Ctrl-C | %d |\n\n", exitStatus);
  std::printf(
      "| Boards done | Time | Resident memory | Open descriptors | Threads | "
      "Child processes |\n|---|---|---|---|---|---|\n");
  for (const Sample& sample : run.samples) {
    std::printf("| %d | %.0f s | %.1f MiB | %d | %d | %zu |\n", sample.boardsDone, sample.seconds,
                double(sample.usage.rssKiB) / 1024, sample.usage.openFds, sample.usage.threads,
                sample.children);
  }
}

Config parseConfig(int argc, char** argv) {
  Config config;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto number = [&](int& out) { out = std::max(1, std::atoi(argv[++i])); };
    if (arg == "--boards" && i + 1 < argc) {
      number(config.boards);
    } else if (arg == "--slots" && i + 1 < argc) {
      number(config.slots);
    } else if (arg == "--data-kib" && i + 1 < argc) {
      number(config.dataKiB);
    } else if (arg == "--image" && i + 1 < argc) {
      config.imageFile = argv[++i];
    } else if (arg == "--dashboard-clients" && i + 1 < argc) {
      number(config.dashboardClients);
    } else if (arg == "--keep") {
      config.keep = true;
    } else {
      die("usage: kvbench_station [--boards N] [--slots N] [--data-kib N | --image FILE] "
          "[--dashboard-clients N] [--keep]");
    }
  }
  return config;
}

// One update of one good board by kvuploader-cli alone: what a board costs
// without the station's waits.
double singleUpdateSeconds(const Run& run) {
  KvsimChild device;
  std::string error;
  if (!startDevice(device, KVBENCH_KVSIM, boardArgs(BoardKind::Good, run.dir + "/single"), run.dir,
                   "single", error)) {
    die(error);
  }
  ChildSetup setup;
  setup.argv = {KVBENCH_CLI,         "--quiet", "--no-record",           "--port",
                run.dir + "/single", "--log",   run.dir + "/single.log", "--",
                run.image.path};
  ChildProcess cli;
  if (!cli.start(setup)) {
    die("cannot start " + std::string(KVBENCH_CLI));
  }
  const ChildExit ended = cli.wait();
  if (ended.status != 0) {
    die("the update alone failed with exit status " + std::to_string(ended.status));
  }
  return std::chrono::duration<double>(ended.ended - cli.started()).count();
}

// A copy of `file` in the run's folder, with its lines and the data bytes
// its S1 to S3 records carry.
bool copyImage(const std::string& file, const std::string& dir, Image& image) {
  image.path = dir + "/station.mot";
  std::error_code error;
  if (!std::filesystem::copy_file(file, image.path, error)) {
    return false;
  }
  std::ifstream text(image.path);
  for (std::string line; std::getline(text, line); ++image.lines) {
    const int address = line.size() > 4 && line[1] >= '1' && line[1] <= '3' ? line[1] - '0' + 1 : 0;
    if (address > 0) {
      image.dataBytes += std::stoi(line.substr(2, 2), nullptr, 16) - address - 1;
    }
  }
  return true;
}

void setUp(Run& run) {
  std::string error;
  if (!run.config.imageFile.empty()) {
    if (!copyImage(run.config.imageFile, run.dir, run.image)) {
      die("cannot copy the image " + run.config.imageFile);
    }
  } else if (!makeImage(run.dir, "station.mot", int64_t(run.config.dataKiB) * 1024, run.image,
                        error)) {
    die(error);
  }
  run.boards = soakBoards(run.config.boards);
  for (int i = 1; i <= run.config.slots; ++i) {
    run.slots.push_back({});
    run.slots.back().number = i;
    run.slots.back().link = run.dir + "/slot" + std::to_string(i);
  }
}

// The station's start, before any board: what it holds once it is up.
constexpr milliseconds kSettle{2000};

void soak(Run& run) {
  while (secondsSince(run.started) < std::chrono::duration<double>(kSettle).count()) {
    if (!readStation(run, milliseconds(100)) || run.station.ended()) {
      die("the station ended early: " + readFile(run.dir + "/station.err"));
    }
  }
  if (run.config.dashboardClients > 0) {
    std::string error;
    const uint16_t port = dashboardPort(readFile(run.dir + "/station.err"));
    if (port == 0 || !run.watchers.start(port, run.config.dashboardClients, error)) {
      die(port == 0 ? "the station named no dashboard" : error);
    }
  }
  sample(run);
  run.firstPlug = Clock::now();
  while (run.done < static_cast<int>(run.boards.size())) {
    for (Slot& slot : run.slots) {
      stepSlot(run, slot);
    }
    if (!readStation(run, milliseconds(50))) {
      die("the station ended early: " + readFile(run.dir + "/station.err"));
    }
  }
  sample(run);
}

int stopStation(Run& run) {
  run.station.signal(SIGINT);
  while (readStation(run, milliseconds(1000)) && !run.station.ended()) {
  }
  const int status = run.station.wait(milliseconds(30000));
  ::close(run.out);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  Run run;
  try {
    run.config = parseConfig(argc, argv);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kvbench-station-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      die("cannot make a scratch folder");
    }
    run.dir = pattern;
    say("images, links, logs and the record in " + run.dir);
    setUp(run);
    run.single = singleUpdateSeconds(run);
    say("one update alone: " + std::to_string(run.single) + " s");
    startStation(run);
    soak(run);
  } catch (const std::runtime_error& failure) {
    say(failure.what());
    run.station.signal(SIGTERM);
    run.station.wait(milliseconds(10000));
    return 1;  // the scratch folder stays, to look into
  }
  const int status = stopStation(run);
  run.watchers.stop();
  printFigures(run, status);
  for (Slot& slot : run.slots) {
    unplug(slot);
  }
  if (!run.config.keep) {
    std::filesystem::remove_all(run.dir);
  }
  // 130: ended by the Ctrl-C, as a program does, once its updates were over.
  return run.surprises.empty() && (status == 0 || status == 130) ? 0 : 3;
}
