// The station's loop: each slot's port probed on a thread of its own (which
// wakes the loop when it has an answer), each board updated by a process of
// this program started as the batch starts its ports, the screen or the event
// lines, the operator's keys and Ctrl-Cs, and a line in the record when a
// board's cycle ends.

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cli/single/image_gate.h"
#include "cli/single/record_forwarding.h"
#include "cli/station/station.h"
#include "cli/station/station_dashboard.h"
#include "cli/station/station_image.h"
#include "cli/station/station_lines.h"
#include "cli/station/station_profile.h"
#include "cli/station/station_profile_slots.h"
#include "cli/station/station_view.h"
#include "cli/station/station_watch.h"
#include "cli/supervision/child_lines.h"
#include "cli/supervision/port_plan.h"
#include "cli/supervision/port_record.h"
#include "cli/supervision/stop_signals.h"
#include "engine/file_clash.h"
#include "engine/update_cause.h"
#include "engine/update_record.h"
#include "image/image_facts.h"
#include "kv_version.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/input_thread.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/port_selector.h"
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
std::array<std::atomic<int>, kKeyedSlots + 1> g_slotRearms{};  // by slot number
std::atomic<bool> g_quit{false};

void actOn(StationKeyPress press) {
  if (press.key == StationKey::Quit) {
    g_quit = true;
  } else if (press.key == StationKey::Rearm) {
    ++g_rearms;
  } else if (press.key == StationKey::RearmSlot) {
    ++g_slotRearms[static_cast<size_t>(press.slot)];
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
  Slot(int slotNumber, BatchPort batchPort, const Options& options, const SlotNews& news)
      : number(slotNumber),
        port(std::move(batchPort)),
        machine(options.retries, options.rearmAfterSeconds),
        prober(std::make_unique<Prober>(port.name, news)),
        watch(std::make_unique<BoardWatch>(port.name, news)) {}
  int number = 0;  // from 1
  BatchPort port;
  StationSlot machine;
  std::unique_ptr<Prober> prober;
  std::unique_ptr<BoardWatch> watch;  // while it shows a result
  std::string place;                  // where its port led when its board's try started
  int keyRearmsSeen = 0;              // of its own key
  bool held = false;                  // after too many FAILs in a row, until its key
  bool noAdapter = false;             // its selector matched no device at the last probe
  std::optional<size_t> child;        // the process updating its board
  std::string pending;                // the start of a line that process has not ended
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
  // Before the slots, so that it outlives their probes' and watches' threads,
  // which wake its wait.
  ChildProcesses processes;
  std::vector<Slot> slots;
  std::unique_ptr<StationScreen> screen;
  // The loop's own state, published to the model's views after each change.
  StationSnapshot state;
  StationModel model;
  // Declared after the model, so gone before it: none without --dashboard.
  std::unique_ptr<StationDashboard> dashboard;
  bool changed = false;  // since it was last published
  size_t starts = 0;     // processes started so far: the next one's number
  std::unique_ptr<kv::recorddb::Forwarder> forwarder;  // with --record-db
  bool stopping = false;
  int exitStatus = 0;
  StationTime recordRetryAt{};  // with --record-required, while the record takes no line
};

constexpr std::chrono::seconds kRecordRetryPeriod{1};

StationTime now() {
  return kv::clock().now();
}

SlotModel& shown(Station& station, const Slot& slot) {
  return station.state.slots[static_cast<size_t>(slot.number - 1)];
}

SlotPhase phaseOf(const Slot& slot, const SlotModel& model) {
  if (slot.held) {
    return SlotPhase::Held;
  }
  switch (slot.machine.state()) {
    case SlotState::Waiting:
      return slot.noAdapter ? SlotPhase::WaitingForAdapter : SlotPhase::Waiting;
    case SlotState::Settling:
      return SlotPhase::Settling;
    case SlotState::Updating:
      return SlotPhase::Updating;
    case SlotState::RetryWait:
      return SlotPhase::RetryWait;
    case SlotState::Result:
      return model.last && model.last->passed ? SlotPhase::Passed : SlotPhase::Failed;
  }
  return SlotPhase::Waiting;
}

// Tells the views what happened to the slot, with the state after it.
void publish(Station& station, const Slot& slot, SlotEventKind kind, std::string cycleEnd = {}) {
  SlotModel& model = shown(station, slot);
  model.phase = phaseOf(slot, model);
  const SlotEvent event{static_cast<size_t>(slot.number - 1), kind, std::move(cycleEnd)};
  station.model.publish(station.state, &event);
  station.changed = false;
}

void countBoard(Station& station, Slot& slot, bool passed) {
  slot.boardOpen = false;
  SlotModel& model = shown(station, slot);
  if (!model.last) {
    model.last = SlotResult{};
    model.last->end = std::chrono::system_clock::now();
  }
  model.last->passed = passed;
  ++(passed ? station.state.passed : station.state.failed);
  ++(passed ? model.passed : model.failed);
  model.failsInARow = passed ? 0 : model.failsInARow + 1;
  addRecentResult(station.state, {model.slot, model.port, *model.last});
  const int most = station.options.maxFailsInARow;
  slot.held = most > 0 && model.failsInARow >= most;
}

// What the last attempt at a line of the record gave: the error stays on the
// screen until a line is written again.
void noteRecord(Station& station, const std::string& error) {
  if (error == station.state.recordError) {
    return;
  }
  if (!error.empty()) {
    station.screen->warn(texts::cli::recordFailing(error, station.options.recordRequired));
  }
  station.state.recordError = error;
  station.changed = true;
}

void recordCycleEnd(Station& station, Slot& slot, CycleEnd end) {
  if (station.options.noRecord) {
    return;
  }
  const auto time = std::chrono::system_clock::now();
  const std::optional<SlotResult>& last = shown(station, slot).last;
  json line = {{"id", kv::randomUuid()},
               {"event", "cycle-end"},
               {"time", utcTimestamp(time)},
               {"host", kv::hostName()},
               {"user", kv::userName()},
               {"program", "kvuploader-cli"},
               {"version", KV_VERSION},
               {"station", station.name},
               {"slot", slot.number},
               {"port", slot.port.name},
               {"tries", shown(station, slot).tryNumber},
               {"passed", last ? json(last->passed) : json()},
               {"endedBy", cycleEndName(end)}};
  if (end == CycleEnd::AutoRearm) {
    line["rearmedWithoutUnplug"] = shown(station, slot).rearmedWithoutUnplug;
  }
  std::string error;
  const std::string path =
      station.options.recordPath.empty() ? kv::defaultRecordPath() : station.options.recordPath;
  const std::string text = kv::dumpJson(line);
  const bool written = kv::appendLineDurably(path, text + "\n", error);
  noteRecord(station, written ? std::string() : texts::en::recordNotWritten(error));
  if (written && station.forwarder) {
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
    // The re-arm timer with the same board seated all along: it is flashed
    // again, which the operator should see.
    shown(station, slot).rearmedWithoutUnplug =
        *end == CycleEnd::AutoRearm && slot.watch->held() && slot.watch->busy();
    publish(station, slot, SlotEventKind::CycleEnded, cycleEndName(*end));
    recordCycleEnd(station, slot, *end);
    shown(station, slot).tryNumber = 0;
    station.changed = true;
  }
}

// A record that cannot take a line would leave boards flashed without a
// trace: found before any slot starts (an empty line adds nothing, but
// opens, locks and syncs the file as every board's line will).
bool recordTakesLines(const Options& options, std::string& error) {
  if (options.noRecord) {
    return true;
  }
  const std::string path =
      options.recordPath.empty() ? kv::defaultRecordPath() : options.recordPath;
  return kv::appendLineDurably(path, "", error);
}

std::string recordUnwritable(const Options& options) {
  std::string error;
  return recordTakesLines(options, error) ? std::string()
                                          : texts::cli::stationRecordUnwritable(error);
}

// With --record-required a record that took no line is tried again, a
// second apart, until it takes one: only then may boards start again.
void retryRecord(Station& station) {
  if (!station.options.recordRequired || station.state.recordError.empty() ||
      now() < station.recordRetryAt) {
    return;
  }
  station.recordRetryAt = now() + kRecordRetryPeriod;
  std::string error;
  if (recordTakesLines(station.options, error)) {
    noteRecord(station, {});
  }
}

// A slot that can never be a port would wait for ever: a name that maps to
// no device (COM300), a path to a file or a folder, or one under /dev that
// no serial device takes (/dev/nul). A device that is not
// there yet, or a selector that matches nothing yet, waits for its board.
std::string impossibleSlot(const std::vector<std::string>& ports) {
  for (const std::string& port : ports) {
    if (kv::isPortSelector(port)) {
      continue;
    }
    const std::string path = kv::resolvePortName(port);
    std::error_code error;
    const auto status = std::filesystem::status(kv::fsPath(path), error);
    if (path.empty() || std::filesystem::is_regular_file(status) ||
        std::filesystem::is_directory(status) ||
        neverASerialPath(path, std::filesystem::exists(status))) {
      return texts::cli::impossibleSlot(port);
    }
  }
  return {};
}

// The adapter's USB facts; none when the system knows no USB identity, so
// that each view says so in its own words.
std::string usbIdentity(const kv::SerialDevice& device) {
  return device.usbId.empty() ? std::string() : kv::identityText(device);
}

std::string portIdentity(const std::string& port) {
  return usbIdentity(kv::readSerialDevice(kv::resolvePortName(port)));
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
  end.tryNumber = shown(station, slot).tryNumber;
  noteRecord(station, recordUnreported(station.options, end));
}

void startTry(Station& station, Slot& slot) {
  const Options& options = station.options;
  SlotModel& model = shown(station, slot);
  slot.machine.started();
  slot.boardOpen = true;
  model.tryNumber = slot.machine.tryNumber();
  if (model.tryNumber == 1) {
    model.last.reset();  // a new board: the last one's result goes
  }
  model.progress = {};
  model.needsNewUpdate = false;
  model.tryStartedAt = now();
  slot.place = portPlace(slot.port.name);
  station.state.firstBoardAt = station.state.firstBoardAt.value_or(model.tryStartedAt);
  slot.pending.clear();
  slot.rawReport.clear();
  slot.tryStartedAt = std::chrono::system_clock::now();
  slot.port.logPath =
      stationLogPath(options.logDir, slot.port.name, slot.number, std::chrono::system_clock::now(),
                     deviceSerial(slot.port.name));
  const std::vector<std::string> args =
      childArguments(options, slot.port.name, slot.port.logPath,
                     {"--station-name", station.name, "--station-slot", std::to_string(slot.number),
                      "--station-try", std::to_string(slot.machine.tryNumber()), "--station-copy",
                      options.imageCopy});
  std::string why;
  slot.child = station.starts++;
  publish(station, slot, SlotEventKind::TryStarted);
  if (!station.processes.start(args, why)) {
    slot.child.reset();
    SlotResult result;
    result.resultName = "process-failed";
    result.message = texts::cli::processNotStarted(why);
    result.end = std::chrono::system_clock::now();
    model.last = result;
    UnreportedEnd end;
    end.port = slot.port.name;
    end.start = slot.tryStartedAt;
    end.why = result.message;
    recordUnreportedTry(station, slot, end);
    slot.machine.ended(false, false, now());
    if (options.json) {
      // The try's object as for any other try: a reader of the lines hears
      // of every board.
      const kv::JsonValue object = {{"outcome", "process-failed"},
                                    {"cause", causeName(UpdateCause::ProcessFailed)},
                                    {"exitStatus", kv::kChildNotStarted},
                                    {"message", result.message}};
      station.console.out << stationTryJson(
                                 kv::dumpJson(object), kv::kChildNotStarted, 0,
                                 {station.name, slot.number, model.tryNumber, slot.port.name})
                          << '\n'
                          << std::flush;
    }
    countBoard(station, slot, false);
    publish(station, slot, SlotEventKind::Failed);
  }
}

// What the slot keeps of a try's end. `object`: the try's JSON object, when
// it printed one.
SlotResult tryResult(const std::optional<UpdateReport>& report, int status) {
  SlotResult result;
  result.passed = status == exitstatus::kUpdated && report.has_value();
  result.end = std::chrono::system_clock::now();
  result.resultName = report ? report->outcome : std::string("process-failed");
  result.message = report ? slotReason(*report) : texts::cli::processEndedWithoutResult(status);
  if (report) {
    result.result = report->result;
    result.log = report->log.value_or(std::string());
    result.cause = report->cause ? causeName(*report->cause) : std::string();
    result.failingLine = report->failingLine;
  }
  return result;
}

// The end of a board's try: PASS, FAIL, or another try to come.
void tryEnded(Station& station, Slot& slot) {
  const int status = station.processes.exitStatus(*slot.child);
  const int signal = station.processes.endSignal(*slot.child);
  slot.child.reset();
  const std::optional<UpdateReport> report = parseReport(slot.rawReport);
  if (report && !station.options.noRecord) {
    noteRecord(station, report->recordError);
  }
  if (!report && signal != 0) {
    UnreportedEnd end = killedEnd(slot.port.name, slot.tryStartedAt, signal, status,
                                  shown(station, slot).progress.linesDone);
    end.keptLog = keptLogOf(slot.port.logPath).value_or(std::string());
    recordUnreportedTry(station, slot, end);
  }
  SlotModel& model = shown(station, slot);
  model.last = tryResult(report, status);
  const bool passed = model.last->passed;
  // Cut short by the stop: the board holds part of an image.
  model.needsNewUpdate = !passed && station.stopping;
  slot.machine.ended(passed, report && retryCures(*report), now());
  if (station.options.json) {
    station.console.out << stationTryJson(
                               slot.rawReport, status, signal,
                               {station.name, slot.number, model.tryNumber, slot.port.name})
                        << '\n'
                        << std::flush;
  }
  if (slot.machine.state() == SlotState::RetryWait) {
    publish(station, slot, SlotEventKind::RetryComing);
    return;
  }
  countBoard(station, slot, passed);
  publish(station, slot, passed ? SlotEventKind::Passed : SlotEventKind::Failed);
  if (slot.held) {
    publish(station, slot, SlotEventKind::HeldByFails);
  }
}

// A process held stopped by a signal (SIGSTOP) holds its board without a
// word of its own: the slot says so.
void watchHeld(Station& station, Slot& slot) {
  const std::optional<bool> held =
      slot.child ? station.processes.stopChange(*slot.child) : std::optional<bool>(false);
  SlotModel& model = shown(station, slot);
  if (!held || *held == model.heldBySignalSince.has_value()) {
    return;
  }
  model.heldBySignalSince = *held ? std::optional<StationTime>(now()) : std::nullopt;
  if (*held) {
    publish(station, slot, SlotEventKind::HeldBySignal);
  } else {
    station.changed = true;
  }
}

// What the process updating the slot's board printed.
void readSlot(Station& station, Slot& slot) {
  const auto onLine = [&](const std::string& line) {
    if (const auto status = parseStatusLine(line)) {
      shown(station, slot).progress = *status;
      station.changed = true;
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

// What the port's probe or watch saw of the board.
void hearPort(Slot& slot, StationTime time) {
  if (const std::optional<Probe> probe = slot.prober->take()) {
    slot.noAdapter = *probe == Probe::NoAdapter;
    slot.machine.probed(*probe, time);
  }
  if (slot.watch->takeLeft()) {
    slot.machine.left();
  } else if (const std::optional<Probe> answer = slot.watch->takeAnswer()) {
    slot.machine.probed(*answer, time);
  }
}

// A slot showing a result holds its port, so that the board's leaving is
// seen at once; any other lets go of it for the probes and the update.
void watchResult(Station& station, Slot& slot) {
  const bool showing = slot.machine.state() == SlotState::Result && !station.stopping;
  if (showing && !slot.watch->busy()) {
    slot.watch->start(slot.place);
  } else if (!showing && slot.watch->watching()) {
    slot.watch->stop();
  }
}

// Enter (`all`) re-arms every slot but a held one; the slot's own key
// (`own`) re-arms it alone, and lets a held one go. A slot without a key of
// its own is let go by Enter.
void rearmSlot(Station& station, Slot& slot, bool all, bool own) {
  const bool release = own || (all && slot.number > kKeyedSlots);
  if (slot.held && release) {
    slot.held = false;
    shown(station, slot).failsInARow = 0;
    station.changed = true;
  }
  if (own || (all && !slot.held)) {
    slot.machine.rearm();
  }
}

// With --record-required, a record that takes no line holds every board
// that has not started yet.
bool recordHolds(const Station& station) {
  return station.options.recordRequired && !station.state.recordError.empty();
}

void stepSlot(Station& station, Slot& slot, bool all, bool own) {
  const StationTime time = now();
  hearPort(slot, time);
  rearmSlot(station, slot, all, own);
  slot.machine.tick(time);
  if (station.stopping) {
    slot.machine.stop();
  }
  closeCycles(station, slot);
  watchResult(station, slot);
  const bool portFree = !slot.prober->busy() && !slot.watch->busy() && !slot.held;
  const bool startable = slot.machine.startDue() && !station.stopping && !slot.child && portFree;
  if (startable && recordHolds(station)) {
    // Probed on while held, so that a board taken out meanwhile is not
    // started when the record takes lines again.
    slot.machine.holdBack();
  }
  if (startable && !recordHolds(station) && imageUnchanged(station)) {
    startTry(station, slot);
  } else if (!station.stopping && portFree && slot.machine.state() != SlotState::Result &&
             slot.machine.probeDue(time)) {
    slot.machine.probeStarted(time);
    slot.prober->start();
  }
  SlotModel& model = shown(station, slot);
  if (const SlotPhase phase = phaseOf(slot, model); phase != model.phase) {
    if (phase == SlotPhase::Settling) {
      model.identity = portIdentity(slot.port.name);  // the adapter may be another now
    }
    model.phase = phase;
    station.changed = true;
  }
}

bool anyRunning(const Station& station) {
  for (const Slot& slot : station.slots) {
    if (slot.child || slot.prober->busy() || slot.watch->busy()) {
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
  const bool changed = news.backlog.lines != station.state.recordWaiting;
  if (changed || news.backlog.since != station.state.recordWaitingSince) {
    station.state.recordWaiting = news.backlog.lines;
    station.state.recordWaitingSince = news.backlog.since;
    station.changed = true;
  }
  if (station.options.json && (changed || finishing)) {
    const json line = {{"event", "record-waiting"},
                       {"lines", news.backlog.lines},
                       {"since", news.backlog.since.empty() ? json() : json(news.backlog.since)}};
    station.console.out << kv::dumpJson(line) << '\n' << std::flush;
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
      bool own = false;
      if (slot.number <= kKeyedSlots) {
        const int count = g_slotRearms[static_cast<size_t>(slot.number)].load();
        own = count > slot.keyRearmsSeen;
        slot.keyRearmsSeen = count;
      }
      watchHeld(station, slot);
      stepSlot(station, slot, rearms > rearmsSeen, own);
    }
    rearmsSeen = rearms;
    retryRecord(station);
    showForwarding(station);
    if (station.changed || station.state.stopping != station.stopping) {
      station.state.stopping = station.stopping;
      station.model.publish(station.state);
      station.changed = false;
    }
    station.screen->draw(station.model.snapshot());
    if (station.stopping && !anyRunning(station)) {
      for (Slot& slot : station.slots) {
        slot.machine.stop();
        closeCycles(station, slot);
      }
      return;
    }
  }
}

int refuse(const Options& options, Console& console, int status, const std::string& error,
           const char* outcome = "usage-error") {
  console.err << texts::cli::kErrorPrefix << error << '\n';
  if (options.json) {
    UpdateReport report = usageErrorReport(error);
    report.outcome = outcome;
    report.exitStatus = status;
    console.out << toJson(report);
  }
  return status;
}

// An image the check refuses would fail every board without a byte sent:
// neither a profile nor the station takes it. 0 when the check finds no fault.
int refuseFaultyImage(const Options& options, Console& console, bool profile) {
  const std::optional<ImageFaults> faults = imageFaults(options);
  if (!faults) {
    return 0;
  }
  return refuse(
      options, console, exitstatus::kCheckFaults,
      texts::cli::stationImageFaults(faults->list, faults->firstOnly, options.image, profile),
      "image-faults");
}

int writeProfile(const Options& given, Console& console) {
  if (const int status = refuseFaultyImage(given, console, true); status != 0) {
    return status;
  }
  // The slots of --port only: a port list file stays the line's own.
  Options options = given;
  const std::vector<ProfileSlot> slots =
      given.portsFrom.empty() ? profileSlots(given.ports) : std::vector<ProfileSlot>();
  for (size_t i = 0; i < slots.size(); ++i) {
    options.ports[i] = slots[i].stored;
  }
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
  for (const std::string& line : profileSlotLines(slots)) {
    console.err << line << '\n';
  }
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

void addSlots(Station& station, const BatchPlan& plan) {
  for (size_t i = 0; i < plan.ports.size(); ++i) {
    Slot slot(static_cast<int>(i + 1), plan.ports[i], station.options,
              [&processes = station.processes] { processes.wake(); });
    SlotModel model;
    model.slot = slot.number;
    model.port = slot.port.name;
    model.identity = portIdentity(slot.port.name);
    station.state.slots.push_back(std::move(model));
    station.slots.push_back(std::move(slot));
  }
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
  if (options.recordRequired && options.noRecord) {
    return refuse(options, console, exitstatus::kUsage, texts::cli::kRecordRequiredWithout);
  }
  if (const std::string clash = recordClash(options); !clash.empty()) {
    return refuse(options, console, exitstatus::kUsage, clash);
  }
  if (const std::string why = impossibleSlot(options.ports); !why.empty()) {
    return refuse(options, console, exitstatus::kUsage, why);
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
  const BatchPlan plan = planBatch(options.ports, options.logDir, true);
  if (!plan.error.empty()) {
    return refuse(options, console, exitstatus::kUsage, plan.error);
  }
  const kv::image::ImageFacts facts = kv::image::readImageFacts(options.image);
  if (options.imageSha256.empty()) {
    if (!facts.error.empty()) {
      return refuse(options, console, exitstatus::kNoImage,
                    texts::en::cannotReadImage(options.image, facts.error));
    }
    options.imageSha256 = facts.sha256;
  }
  StationImageCopy copy;
  if (const std::string why = copy.make(options.image, options.imageSha256); !why.empty()) {
    return refuse(options, console, exitstatus::kNoImage, why);
  }
  options.imageCopy = copy.path();
  if (const int status = refuseFaultyImage(options, console, false); status != 0) {
    return status;
  }
  Station station(options, console,
                  options.stationName.empty() ? kv::hostName() : options.stationName);
  station.state.station = station.name;
  station.state.image = {options.image, options.imageSha256, facts.header};
  station.state.startedAt = std::chrono::system_clock::now();
  station.state.recordRequired = options.recordRequired;
  station.processes.allowWakes();  // before any probe or watch runs
  addSlots(station, plan);
  // Before any slot starts: a port that is taken stops the station here.
  if (!options.dashboard.empty()) {
    station.dashboard = StationDashboard::start(options.dashboard, error);
    if (!station.dashboard) {
      return refuse(options, console, exitstatus::kUsage, error);
    }
    console.err << texts::cli::dashboardAt(station.dashboard->url()) << '\n' << std::flush;
    station.model.subscribe(
        [&dashboard = *station.dashboard](const StationSnapshot& state, const SlotEvent*) {
          dashboard.show(state);
        });
  }
  if (const std::string why = recordUnwritable(options); !why.empty()) {
    return refuse(options, console, exitstatus::kUsage, why);
  }
  station.screen = std::make_unique<StationScreen>(options, console);
  station.model.subscribe(
      [&screen = *station.screen](const StationSnapshot& state, const SlotEvent* event) {
        screen.changed(state, event);
      });
  station.model.publish(station.state);
  watchStopSignals();
  kv::InputThread lines;
  const bool singleKeys = readKeys(lines);
  station.screen->started(station.name, station.slots.size(), singleKeys);
  station.forwarder = stationForwarder(options);
  runLoop(station);
  showForwarding(station, true);
  station.screen->finished(station.model.snapshot());
  return station.exitStatus;
}

}  // namespace kvcli
