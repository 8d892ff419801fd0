// The station's loop: each slot's port probed (on a thread of its own, at
// most once a second), each board updated by a process of this program
// started as the batch starts its ports, the screen or the event lines, the
// operator's keys and Ctrl-Cs, and a line in the record when a board's cycle
// ends.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cli/single/record_forwarding.h"
#include "cli/station/station.h"
#include "cli/station/station_lines.h"
#include "cli/station/station_profile.h"
#include "cli/station/station_view.h"
#include "cli/supervision/child_lines.h"
#include "cli/supervision/port_plan.h"
#include "cli/supervision/port_record.h"
#include "cli/supervision/stop_signals.h"
#include "engine/file_clash.h"
#include "engine/update_record.h"
#include "image/image_facts.h"
#include "kv_version.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/input_thread.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/random_id.h"
#include "platform/record_file.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "texts/cli.h"
#include "texts/cli_station.h"
#include "texts/en.h"
#include "texts/record_db.h"

namespace kvcli {

namespace {

using json = kv::JsonValue;

// Set by the key reader, acted on by the loop.
std::atomic<int> g_rearms{0};
std::atomic<bool> g_quit{false};

void actOn(StationKey key) {
  if (key == StationKey::Quit) {
    g_quit = true;
  } else if (key == StationKey::Rearm) {
    ++g_rearms;
  }
}

// Enter re-arms the slots that show a result; q stops the station. On a
// terminal each key counts as it is typed; from a pipe, a line at a time,
// read by `lines`. True for the terminal's keys.
bool readKeys(kv::InputThread& lines) {
  if (watchKeys([keys = StationKeys()](char key) mutable { actOn(keys.take(key)); })) {
    return true;
  }
  lines.start(0, [line = std::string()](const char* bytes, size_t count) mutable {
    if (count == 0 && !line.empty()) {
      actOn(stationLineKey(line));  // the last line, without its line end
    }
    for (size_t i = 0; i < count; ++i) {
      if (bytes[i] != '\n') {
        line += bytes[i];
      } else {
        actOn(stationLineKey(line));
        line.clear();
      }
    }
  });
  return false;
}

struct Slot {
  Slot(int slotNumber, BatchPort batchPort, const Options& options)
      : number(slotNumber),
        port(std::move(batchPort)),
        machine(options.retries, options.rearmAfterSeconds),
        prober(std::make_unique<Prober>(port.name)) {}
  int number = 0;  // from 1
  BatchPort port;
  StationSlot machine;
  std::unique_ptr<Prober> prober;
  SlotView view;
  std::optional<size_t> child;  // the process updating its board
  std::string pending;          // the start of a line that process has not ended
  std::string rawReport;
  std::chrono::system_clock::time_point tryStartedAt;
  bool boardOpen = false;  // a board's first try started and its verdict is not counted
};

struct Station {
  Station(const Options& stationOptions, Console& stationConsole, std::string stationName)
      : options(stationOptions), console(stationConsole), name(std::move(stationName)) {}
  Options options;
  Console& console;
  std::string name;
  std::vector<Slot> slots;
  ChildProcesses processes;
  std::unique_ptr<StationScreen> screen;
  StationTotals totals;
  size_t starts = 0;  // processes started so far: the next one's number
  std::unique_ptr<kv::recorddb::Forwarder> forwarder;  // with --record-db
  bool stopping = false;
  int exitStatus = 0;
};

void countBoard(Station& station, Slot& slot, bool passed) {
  slot.boardOpen = false;
  slot.view.lastPassed = passed;
  ++(passed ? station.totals.passed : station.totals.failed);
  ++(passed ? slot.view.passed : slot.view.failed);
}

StationTime now() {
  return kv::clock().now();
}

void recordCycleEnd(Station& station, Slot& slot, CycleEnd end) {
  if (station.options.noRecord) {
    return;
  }
  const auto time = std::chrono::system_clock::now();
  const json line = {{"id", kv::randomUuid()},
                     {"event", "cycle-end"},
                     {"time", utcTimestamp(time)},
                     {"host", kv::hostName()},
                     {"user", kv::userName()},
                     {"program", "kvuploader-cli"},
                     {"version", KV_VERSION},
                     {"station", station.name},
                     {"slot", slot.number},
                     {"port", slot.port.name},
                     {"tries", slot.view.tries},
                     {"passed", slot.view.lastPassed ? json(*slot.view.lastPassed) : json()},
                     {"endedBy", cycleEndName(end)}};
  std::string error;
  const std::string path =
      station.options.recordPath.empty() ? kv::defaultRecordPath() : station.options.recordPath;
  const std::string text = kv::dumpJson(line);
  if (!kv::appendLineDurably(path, text + "\n", error)) {
    station.screen->warn(texts::en::recordNotWritten(error));
  } else if (station.forwarder) {
    station.forwarder->wake();
  }
  if (station.options.json) {
    station.console.out << text << '\n' << std::flush;
  }
}

// A board whose cycle ended without a verdict counted (it went during a
// retry, or the station stopped) failed.
void closeCycles(Station& station, Slot& slot) {
  while (const std::optional<CycleEnd> end = slot.machine.takeCycleEnd()) {
    if (slot.boardOpen) {
      countBoard(station, slot, false);
    }
    station.screen->event(slot.view, slot.number, texts::cli::cycleEnded(cycleEndName(*end)));
    recordCycleEnd(station, slot, *end);
    slot.view.tries = 0;
  }
}

std::string deviceSerial(const std::string& port) {
  const std::string path = kv::resolvePortName(port);
  return path.empty() ? std::string() : kv::readSerialDevice(path).serial;
}

// The image must still be the one the station was started with (or the
// profile locked).
bool imageUnchanged(Station& station) {
  std::string error;
  if (stationImageUnchanged(station.options, error)) {
    return true;
  }
  station.screen->warn(texts::cli::stationStops(error));
  station.stopping = true;
  station.exitStatus = exitstatus::kNoImage;
  return false;
}

// The line of a try whose process could not write it (not started, or
// ended by a signal before it printed its result).
void recordUnreportedTry(Station& station, Slot& slot, UnreportedEnd end) {
  end.stationName = station.name;
  end.slot = slot.number;
  end.tryNumber = slot.view.tries;
  const std::string error = recordUnreported(station.options, end);
  if (!error.empty()) {
    station.screen->warn(error);
  }
}

void startTry(Station& station, Slot& slot) {
  const Options& options = station.options;
  slot.machine.started();
  slot.boardOpen = true;
  slot.view.tries = slot.machine.tryNumber();
  slot.view.status = {};
  slot.view.startedAt = now();
  slot.view.reason.clear();
  slot.pending.clear();
  slot.rawReport.clear();
  slot.tryStartedAt = std::chrono::system_clock::now();
  slot.port.logPath =
      stationLogPath(options.logDir, slot.port.name, slot.number, std::chrono::system_clock::now(),
                     deviceSerial(slot.port.name));
  const std::vector<std::string> args =
      childArguments(options, slot.port.name, slot.port.logPath,
                     {"--station-name", station.name, "--station-slot", std::to_string(slot.number),
                      "--station-try", std::to_string(slot.machine.tryNumber())});
  std::string why;
  slot.child = station.starts++;
  station.screen->event(slot.view, slot.number, texts::cli::updatingTry(slot.view.tries));
  if (!station.processes.start(args, why)) {
    slot.child.reset();
    slot.view.reason = texts::cli::processNotStarted(why);
    UnreportedEnd end;
    end.port = slot.port.name;
    end.start = slot.tryStartedAt;
    end.why = slot.view.reason;
    recordUnreportedTry(station, slot, end);
    slot.machine.ended(false, false, now());
    countBoard(station, slot, false);
    station.screen->event(slot.view, slot.number, texts::cli::kFail);
  }
}

// The end of a board's try: PASS, FAIL, or another try to come.
void tryEnded(Station& station, Slot& slot) {
  const int status = station.processes.exitStatus(*slot.child);
  const int signal = station.processes.endSignal(*slot.child);
  slot.child.reset();
  const std::optional<UpdateReport> report = parseReport(slot.rawReport);
  if (!report && signal != 0) {
    UnreportedEnd end =
        killedEnd(slot.port.name, slot.tryStartedAt, signal, status, slot.view.status.linesDone);
    end.keptLog = keptLogOf(slot.port.logPath).value_or(std::string());
    recordUnreportedTry(station, slot, end);
  }
  const bool passed = status == exitstatus::kUpdated && report.has_value();
  slot.view.reason = report ? slotReason(*report) : texts::cli::processEndedWithoutResult(status);
  slot.machine.ended(passed, report && retryCures(*report), now());
  if (station.options.json) {
    station.console.out << stationTryJson(
                               slot.rawReport, status, signal,
                               {station.name, slot.number, slot.view.tries, slot.port.name})
                        << '\n'
                        << std::flush;
  }
  if (slot.machine.state() == SlotState::RetryWait) {
    station.screen->event(slot.view, slot.number, texts::cli::triesAgain(slot.view.reason));
    return;
  }
  countBoard(station, slot, passed);
  station.screen->event(
      slot.view, slot.number,
      passed ? std::string(texts::cli::kPass) : texts::cli::failBecause(slot.view.reason));
}

// A process held stopped by a signal (SIGSTOP) holds its board without a
// word of its own: the slot says so.
void watchHeld(Station& station, Slot& slot) {
  const std::optional<bool> held =
      slot.child ? station.processes.stopChange(*slot.child) : std::optional<bool>(false);
  if (!held || *held == slot.view.heldSince.has_value()) {
    return;
  }
  slot.view.heldSince = *held ? std::optional<StationTime>(now()) : std::nullopt;
  if (*held) {
    station.screen->event(slot.view, slot.number, texts::cli::kStoppedBySignal);
  }
}

// What the process updating the slot's board printed.
void readSlot(Station& station, Slot& slot) {
  const auto onLine = [&](const std::string& line) {
    if (const auto status = parseStatusLine(line)) {
      slot.view.status = *status;
    } else if (isReportLine(line)) {
      slot.rawReport = line;
    }
  };
  if (readChildLines(station.processes, *slot.child, slot.pending, onLine)) {
    return;
  }
  if (isReportLine(slot.pending)) {
    slot.rawReport = slot.pending;
  }
  tryEnded(station, slot);
}

// A signal's number, as the slots' running processes take it.
void sendToRunning(Station& station, int number) {
  for (Slot& slot : station.slots) {
    if (slot.child) {
      station.processes.send(*slot.child, static_cast<char>(number));
    }
  }
}

// A hang-up stops the station as `q` does (no one is left to see a new
// board) and no running update; a request to end also lets the running
// updates finish their images first, as each process does alone.
void passOn(Station& station, PassedOn& passed) {
  SignalSteps steps;
  steps.hangUp = [&](int nth) {
    sendToRunning(station, kHangUp);
    if (nth == 1 && !station.stopping) {
      station.stopping = true;
      station.exitStatus = exitstatus::kSignalBase + kHangUp;
      station.screen->warn(texts::cli::stationHungUp(signalName(kHangUp)));
    }
  };
  steps.terminate = [&](int signal, int nth) {
    sendToRunning(station, signal);
    station.stopping = true;
    station.exitStatus = exitstatus::kSignalBase + signal;
    if (nth <= 2) {
      station.screen->warn(
          nth == 1 ? texts::cli::stationFinishingFirst(signalName(signal), kFinishGrace.count())
                   : texts::cli::stationStoppedBy(signalName(signal)));
    }
  };
  steps.interrupt = [&](int nth) {
    if (nth == 1) {
      station.stopping = true;
      station.exitStatus = exitstatus::kStopped;
      station.screen->warn(texts::cli::kStoppingFirstCtrlC);
      return;
    }
    // The update's own rule: its second Ctrl-C stops it, a third ends it at once.
    sendToRunning(station, SIGINT);
    if (nth == 2) {
      sendToRunning(station, SIGINT);
    }
    station.screen->warn(nth == 2 ? texts::cli::kStoppingSecondCtrlC
                                  : texts::cli::kStoppingThirdCtrlC);
  };
  passOnSignals(passed, steps);
  if (g_quit.exchange(false) && !station.stopping) {
    station.stopping = true;
    station.screen->warn(texts::cli::kStoppingNoNewBoard);
  }
}

void stepSlot(Station& station, Slot& slot, int rearms) {
  const StationTime time = now();
  if (const std::optional<Probe> probe = slot.prober->take()) {
    slot.machine.probed(*probe, time);
  }
  for (int i = 0; i < rearms; ++i) {
    slot.machine.rearm();
  }
  slot.machine.tick(time);
  if (station.stopping) {
    slot.machine.stop();
  }
  closeCycles(station, slot);
  if (slot.machine.startDue() && !station.stopping && !slot.child && imageUnchanged(station)) {
    startTry(station, slot);
  } else if (!station.stopping && !slot.prober->busy() && slot.machine.probeDue(time)) {
    slot.machine.probeStarted(time);
    slot.prober->start();
  }
  slot.view.state = slot.machine.state();
}

bool anyRunning(const Station& station) {
  for (const Slot& slot : station.slots) {
    if (slot.child || slot.prober->busy()) {
      return true;
    }
  }
  return false;
}

// The worker's news on the screen (and in --json, a line when the number of
// waiting lines changes); the updates' own lines are looked for by the
// worker itself.
void showForwarding(Station& station, bool finishing = false) {
  if (!station.forwarder) {
    return;
  }
  const kv::recorddb::ForwardNews news =
      finishing
          ? station.forwarder->finish(std::chrono::seconds(kv::recorddb::kForwardBeforeExitSeconds))
          : station.forwarder->news();
  for (const std::string& warning : news.warnings) {
    station.screen->warn(warning);
  }
  const bool changed = news.backlog.lines != station.totals.recordWaiting;
  station.totals.recordWaiting = news.backlog.lines;
  station.totals.recordWaitingSince = news.backlog.since;
  if (station.options.json && (changed || finishing)) {
    const json line = {{"event", "record-waiting"},
                       {"lines", news.backlog.lines},
                       {"since", news.backlog.since.empty() ? json() : json(news.backlog.since)}};
    station.console.out << line.dump() << '\n' << std::flush;
  }
  if (finishing && news.backlog.lines > 0) {
    station.screen->warn(texts::recorddb::linesWait(
        news.backlog.lines, kv::recorddb::serverName(station.options.recordDb),
        news.backlog.since));
  }
}

void runLoop(Station& station) {
  PassedOn passed;
  int rearmsSeen = 0;
  for (;;) {
    const std::vector<size_t> ready = station.processes.wait(kPollMs);
    passOn(station, passed);
    for (Slot& slot : station.slots) {
      if (slot.child && std::find(ready.begin(), ready.end(), *slot.child) != ready.end()) {
        readSlot(station, slot);
      }
    }
    const int rearms = g_rearms.load();
    for (Slot& slot : station.slots) {
      watchHeld(station, slot);
      stepSlot(station, slot, rearms > rearmsSeen ? 1 : 0);
    }
    rearmsSeen = rearms;
    showForwarding(station);
    station.screen->draw(station.slots.size(),
                         [&](size_t i) -> const SlotView& { return station.slots[i].view; });
    if (station.stopping && !anyRunning(station)) {
      for (Slot& slot : station.slots) {
        slot.machine.stop();
        closeCycles(station, slot);
      }
      return;
    }
  }
}

int refuse(const Options& options, Console& console, int status, const std::string& error) {
  console.err << texts::cli::kErrorPrefix << error << '\n';
  if (options.json) {
    UpdateReport report = usageErrorReport(error);
    report.exitStatus = status;
    console.out << toJson(report);
  }
  return status;
}

int writeProfile(const Options& options, Console& console) {
  std::string text;
  std::string error;
  if (!stationProfileText(options, text, error)) {
    return refuse(options, console, exitstatus::kNoImage, error);
  }
  std::ofstream file(kv::fsPath(options.writeProfilePath), std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    return refuse(options, console, exitstatus::kNoImage,
                  texts::cli::profileNotWritten(options.writeProfilePath));
  }
  console.err << texts::cli::profileWritten(options.writeProfilePath) << '\n';
  return 0;
}

// The slots' record must not be a profile (read or about to be written) or
// the image: every board's line would be appended to it.
std::string recordClash(const Options& options) {
  if (options.noRecord) {
    return {};
  }
  UpdateFiles files{options.image,
                    std::nullopt,
                    std::nullopt,
                    options.recordPath.empty() ? kv::defaultRecordPath() : options.recordPath,
                    {}};
  for (const std::string* profile : {&options.profilePath, &options.writeProfilePath}) {
    if (!profile->empty()) {
      files.profiles.push_back(*profile);
    }
  }
  const std::optional<FileClash> clash = findFileClash(files);
  return clash ? texts::en::cannotUseRecord(*files.record, clash->reason) : std::string();
}

}  // namespace

int runStation(const Options& given, Console& console) {
  Options options = given;
  std::string error;
  if (!options.profilePath.empty() && !applyStationProfile(options.profilePath, options, error)) {
    return refuse(options, console, exitstatus::kUsage, error);
  }
  const auto ports = portsOf(options, error);
  if (!ports) {
    return refuse(options, console, exitstatus::kUsage, error);
  }
  options.ports = *ports;
  if (options.ports.empty() || options.image.empty()) {
    return refuse(options, console, exitstatus::kUsage,
                  options.image.empty() ? texts::cli::kNoImageGiven : texts::cli::kNoSlots);
  }
  if (const std::string clash = recordClash(options); !clash.empty()) {
    return refuse(options, console, exitstatus::kUsage, clash);
  }
  if (!options.writeProfilePath.empty()) {
    return writeProfile(options, console);
  }
  std::error_code fsError;
  if (!options.logDir.empty() &&
      !std::filesystem::is_directory(kv::fsPath(options.logDir), fsError)) {
    return refuse(options, console, exitstatus::kUsage,
                  texts::cli::logDirNotFolder(options.logDir));
  }
  const BatchPlan plan = planBatch(options.ports, options.logDir);
  if (!plan.error.empty()) {
    return refuse(options, console, exitstatus::kUsage, plan.error);
  }
  if (options.imageSha256.empty()) {
    const kv::image::ImageFacts facts = kv::image::readImageFacts(options.image);
    if (!facts.error.empty()) {
      return refuse(options, console, exitstatus::kNoImage,
                    texts::en::cannotReadImage(options.image, facts.error));
    }
    options.imageSha256 = facts.sha256;
  }
  Station station(options, console,
                  options.stationName.empty() ? kv::hostName() : options.stationName);
  for (size_t i = 0; i < plan.ports.size(); ++i) {
    Slot slot(static_cast<int>(i + 1), plan.ports[i], options);
    slot.view.name = slot.port.name;
    slot.view.identity =
        kv::identityText(kv::readSerialDevice(kv::resolvePortName(slot.port.name)));
    station.slots.push_back(std::move(slot));
  }
  station.totals.startedAt = now();
  station.screen = std::make_unique<StationScreen>(options, console, station.totals);
  watchStopSignals();
  kv::InputThread lines;
  const bool singleKeys = readKeys(lines);
  station.screen->started(station.name, station.slots.size(), singleKeys);
  station.forwarder = stationForwarder(options);
  runLoop(station);
  showForwarding(station, true);
  station.screen->finished();
  return station.exitStatus;
}

}  // namespace kvcli
