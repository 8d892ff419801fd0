// One update from the command line: the shared start sequence, the worker
// polled every 100 ms as the progress window does, and the shared finish.

#include "cli/single/run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/single/finish_grace.h"
#include "cli/single/image_gate.h"
#include "cli/single/progress.h"
#include "cli/single/report.h"
#include "cli/single/status_lines.h"
#include "engine/failure_details.h"
#include "engine/protocol.h"
#include "engine/update_job.h"
#include "engine/update_log.h"
#include "engine/update_session.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "texts/cli.h"
#include "texts/en.h"

namespace kvcli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollPeriod = std::chrono::milliseconds(100);

enum class Phase { Opening, Transfer, Finish };

// Shared with the Ctrl-C watcher thread.
std::atomic<Phase> g_phase{Phase::Opening};
std::atomic<int> g_interrupts{0};
// The request to end (SIGTERM) that came last; 0 while none came.
std::atomic<int> g_signal{0};
std::atomic<int> g_terminates{0};
// The transfer's stop was asked for by a signal, not by the user's Ctrl-C.
std::atomic<bool> g_stopBySignal{false};
FinishGrace g_finishGrace;

// The signals that did not stop the update, for the log's end.
struct SignalSeen {
  int signal;
  int32_t line;
};
std::mutex g_seenLock;
std::vector<SignalSeen> g_seen;
Clock::time_point g_start;  // set before the watcher thread is started

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using kv::absolutePath;
using kv::fsPath;

// The log left behind: none when it was removed or never made, nor when it
// went to a device such as /dev/null, where nothing is kept.
std::optional<std::string> keptLog(const Options& options, bool removed) {
  if (removed || !kv::isRegularFile(options.logPath)) {
    return std::nullopt;
  }
  return absolutePath(options.logPath);
}

// Who records the update, and where.
UpdateRequest updateRequest(const Options& options) {
  UpdateRequest request{imageSource(options), options.port, options.logPath};
  if (!options.imageCopy.empty()) {
    request.imageName = options.image;
  }
  request.record = !options.noRecord;
  request.recordPath = options.recordPath;
  request.program = "kvuploader-cli";
  if (options.slot > 0) {
    request.stationName = options.stationName.empty() ? kv::hostName() : options.stationName;
    request.slot = options.slot;
    request.tryNumber = options.tryNumber;
  }
  return request;
}

// On stderr at once, and in the JSON object at the end.
void warn(const std::string& text, UpdateReport& report, Console& console) {
  console.err << text << '\n';
  report.warnings.push_back(text);
}

UpdateReport baseReport(const Options& options) {
  UpdateReport report;
  report.image = options.image;
  report.port = options.port;
  return report;
}

// Prints the end of a run: the JSON object, or the message, what failed and
// where the log was kept.
int conclude(UpdateReport& report, const Options& options, Console& console) {
  if (options.json) {
    console.out << toJson(report);
  } else {
    if (!report.detail.empty()) {
      console.err << report.detail << '\n';
    }
    if (report.log) {
      console.err << texts::cli::logKept(*report.log) << '\n';
    }
  }
  console.out.flush();
  console.err.flush();
  return report.exitStatus;
}

int stoppedStatus(int signal) {
  return signal == 0 ? exitstatus::kStopped : exitstatus::kSignalBase + signal;
}

std::string stopReason(int signal) {
  return signal == 0 ? std::string(texts::en::kStoppedByUser)
                     : texts::cli::stoppedBy(signalName(signal));
}

// Ends the program at once: the OS closes the port and the files. The counts
// are what the worker has reached; it is still running and may move on.
[[noreturn]] void stopAtOnce(const Options& options, int signal) {
  UpdateReport report = baseReport(options);
  report.outcome = "stopped";
  report.exitStatus = stoppedStatus(signal);
  report.message = stopReason(signal);
  report.cause = signal == 0 ? UpdateCause::Stopped : UpdateCause::StoppedBySignal;
  report.linesSent = g_job.m_nLineNo.load();
  report.failingLine = report.linesSent;
  report.linesTotal = g_job.m_nLineTotal.load();
  report.seconds = secondsSince(g_start);
  report.warnings = recordStoppedAtOnce(report.message, signal == 0 ? "" : signalName(signal));
  // Its only warning is the record's line not written.
  report.recordError = report.warnings.empty() ? std::string() : report.warnings.front();
  std::error_code error;
  if (std::filesystem::exists(fsPath(options.logPath), error)) {
    report.log = absolutePath(options.logPath);
  }
  if (options.json) {
    std::fputs(toJson(report).c_str(), stdout);
  } else {
    std::fputs(texts::cli::stoppedAtOnce(report.message).c_str(), stderr);
    for (const std::string& warning : report.warnings) {
      std::fputs((warning + "\n").c_str(), stderr);
    }
  }
  std::fflush(nullptr);
  std::_Exit(report.exitStatus);
}

// Runs on the Ctrl-C watcher thread. While the opening commands wait nothing
// is being sent yet, so a second Ctrl-C may end the program at once; during
// the transfer the poll loop warns, a second one stops the transfer (within
// about a second, whatever it waits for), and a third one ends the program.
void onInterrupt(int count, const Options& options) {
  g_interrupts.store(count);
  switch (g_phase.load()) {
    case Phase::Opening:
      if (count == 1) {
        std::fputs(texts::cli::kOpeningRunning, stderr);
      } else {
        stopAtOnce(options, g_signal.load());
      }
      break;
    case Phase::Transfer:
      if (count == 2) {
        requestStop();
      } else if (count >= 3) {
        stopAtOnce(options, g_signal.load());
      }
      break;
    case Phase::Finish:
      break;
  }
}

void stopBySignal(int signal) {
  noteStopSignal(signalName(signal));
  g_stopBySignal = true;
  requestStop();
}

// A hang-up (SIGHUP: the terminal went away) never stops the update: the
// board would need a new update, and the output going nowhere harms nothing.
// A request to end (SIGTERM, as a service manager sends it) lets the image
// under way finish first, for kFinishGrace at most; a second one stops the
// transfer after its current exchange, a third ends the program at once.
// While the opening commands wait nothing is sent yet: a request to end
// then ends the program at once. Once the transfer is over nothing stops it.
void onTerminate(int signal, const Options& options) {
  noteSignal(signalName(signal));
  {
    const std::lock_guard<std::mutex> hold(g_seenLock);
    g_seen.push_back({signal, g_job.m_nLineNo.load()});
  }
  if (signal == kHangUp) {
    return;
  }
  g_signal = signal;
  const int count = ++g_terminates;
  switch (g_phase.load()) {
    case Phase::Opening:
      stopAtOnce(options, signal);
    case Phase::Transfer:
      if (count == 1) {
        g_finishGrace.asked();
      } else if (count == 2) {
        stopBySignal(signal);
      } else {
        stopAtOnce(options, signal);
      }
      break;
    case Phase::Finish:
      break;
  }
}

// The grace of a request to end ran out: the transfer stops as after a
// second request.
void enforceFinishGrace() {
  if (g_finishGrace.over()) {
    stopBySignal(g_signal.load());
  }
}

// What the user has been told of the Ctrl-Cs and requests to end so far.
struct Announced {
  int interrupts = 0;
  bool finishing = false;
};

// Prints the warnings for Ctrl-Cs and requests to end seen since the last poll.
void announceInterrupts(Announced& announced, ProgressBar* bar, Console& console, bool silent) {
  const bool signalStop = g_stopBySignal.load();
  const int count = signalStop ? std::max(g_interrupts.load(), 2) : g_interrupts.load();
  if (g_signal.load() != 0) {
    announced.interrupts = std::max(announced.interrupts, 1);  // the stop is on its way anyway
  }
  const bool finishing = g_terminates.load() > 0 && !announced.finishing && !signalStop;
  announced.finishing = announced.finishing || g_terminates.load() > 0;
  if (silent || (!finishing && announced.interrupts >= std::min(count, 2))) {
    announced.interrupts = std::max(announced.interrupts, std::min(count, 2));
    return;  // the batch that runs this process tells the user
  }
  if (bar) {
    bar->clear();
  }
  if (finishing) {
    console.err << texts::cli::finishingFirst(signalName(g_signal.load()), kFinishGrace.count());
  }
  while (announced.interrupts < count && announced.interrupts < 2) {
    ++announced.interrupts;
    console.err << (announced.interrupts == 1
                        ? std::string(texts::cli::kUpdateRunning)
                        : texts::cli::stopping(stopReason(signalStop ? g_signal.load() : 0)));
  }
  console.err << std::flush;
}

// Prints the transfer's state for the batch when it changed since `last`.
void reportStatus(PortStatus& last, Console& console) {
  PortStatus now{PortState::Sending, g_job.m_nLineNo.load(), g_job.m_nLineTotal.load()};
  if (g_job.m_bErasing.load()) {
    now.state = PortState::Erasing;
  } else if (now.linesTotal > 0 && now.linesDone >= now.linesTotal) {
    now.state = PortState::Verdict;
  }
  if (now != last) {
    last = now;
    console.out << statusLine(now) << std::flush;
  }
}

ProgressSample sample(Clock::time_point start, uint64_t imageBytes) {
  return {g_job.m_nLineNo.load(), g_job.m_nLineTotal.load(), secondsSince(start), imageBytes};
}

void watchTransfer(const Options& options, Console& console) {
  std::error_code error;
  const uint64_t imageBytes = std::filesystem::file_size(fsPath(imageSource(options)), error);
  const bool showBar = console.terminal && !options.quiet;
  ProgressBar bar(console.err, console.width);
  const auto start = Clock::now();
  Announced announced;
  PortStatus status;
  while (!uploadWorkerEnded()) {
    enforceFinishGrace();
    if (options.statusLines) {
      reportStatus(status, console);
    }
    announceInterrupts(announced, showBar ? &bar : nullptr, console, options.statusLines);
    if (showBar && console.measureWidth) {
      bar.setWidth(console.measureWidth());
    }
    if (showBar) {
      bar.draw(sample(start, error ? 0 : imageBytes));
    }
    std::this_thread::sleep_for(kPollPeriod);
  }
  // A stop ends the worker within a poll or two: its Ctrl-C may not have been announced yet.
  announceInterrupts(announced, showBar ? &bar : nullptr, console, options.statusLines);
  if (showBar) {
    bar.draw(sample(start, error ? 0 : imageBytes));
    bar.finish();
  }
}

// The system's message for the worker's result: stdout for the success,
// stderr for a failure, inside the JSON object with --json.
void showResult(UploadResult result, UpdateReport& report, const Options& options,
                Console& console) {
  report.message = resultMessage(result);
  if (!options.json) {
    (result == UploadResult::Updated ? console.out : console.err) << report.message << '\n';
  }
}

// The streams whose reader has gone: writes to them failed (and are dropped
// from then on) or would fail.
std::string lostOutputs(const Console& console) {
  const auto lost = [&](const std::ostream& stream, int fd) {
    return stream.fail() || (console.standardStreams && outputClosed(fd));
  };
  const bool out = lost(console.out, 1);
  const bool err = lost(console.err, 2);
  return out && err ? "stdout and stderr" : out ? "stdout" : err ? "stderr" : "";
}

// The signals that came, and what came of each, as the log tells them.
std::string signalNotes() {
  const std::lock_guard<std::mutex> hold(g_seenLock);
  std::string notes;
  for (const SignalSeen& seen : g_seen) {
    const char* what = seen.signal == kHangUp  ? texts::cli::kHungUpWentOn
                       : g_stopBySignal.load() ? texts::cli::kAskedToEnd
                                               : texts::cli::kAskedToEndFinished;
    notes += texts::cli::signalInLog(signalName(seen.signal), seen.line, what);
  }
  return notes;
}

// With no one left to read it, or after a signal, the log is where the
// result is told.
std::string closingNote(const UpdateOutcome& outcome, const Console& console) {
  const std::string lost = lostOutputs(console);
  const std::string signals = signalNotes();
  if (lost.empty() && signals.empty()) {
    return {};
  }
  const UploadResult result = outcome.result.value_or(UploadResult::NotStored);
  const std::string name = outcomeNameForResult(result, outcome.stoppedByUser);
  const int number = static_cast<int>(result);
  if (lost.empty()) {
    return signals + texts::cli::resultInLog(name, number, outcome.linesSent, outcome.linesTotal);
  }
  return signals +
         texts::cli::outputsLost(lost, name, number, outcome.linesSent, outcome.linesTotal);
}

int finishRun(bool workerStarted, UpdateReport& report, const Options& options, Console& console) {
  // A started worker always stores one of the table's results.
  const auto resultOf = [](const UpdateOutcome& outcome) {
    return outcome.result.value_or(UploadResult::NotStored);
  };
  const UpdateOutcome outcome =
      finishUpdate({workerStarted,
                    {},
                    [&](const UpdateOutcome& finished) {
                      showResult(resultOf(finished), report, options, console);
                    }},
                   [&](const UpdateOutcome& finished) { return closingNote(finished, console); });
  const UploadResult result = resultOf(outcome);
  if (result != UploadResult::WorkerNotStarted) {
    report.result = static_cast<int>(result);
  }
  report.outcome = outcomeNameForResult(result, outcome.stoppedByUser);
  report.exitStatus = exitStatusForResult(result, outcome.stoppedByUser);
  report.linesSent = outcome.linesSent;
  report.linesTotal = outcome.linesTotal;
  report.cause = outcome.cause;
  report.failingLine = failingLineOf(outcome);
  const int signal = outcome.stoppedByUser && g_stopBySignal.load() ? g_signal.load() : 0;
  if (signal != 0) {
    report.exitStatus = stoppedStatus(signal);
  }
  if (result != UploadResult::Updated) {
    UpdateOutcome named = outcome;
    if (signal != 0) {
      named.transferError = stopReason(signal);
    }
    report.detail = en::resultDetail(result, named, options.port, options.image);
    report.reason = en::resultReason(result, named, options.image);
  } else if (!outcome.logDeleted && !outcome.logDeleteError.empty()) {
    report.detail = texts::cli::logNotRemoved(outcome.logDeleteError);
    report.reason = report.detail;
  }
  report.log = keptLog(options, result == UploadResult::Updated && outcome.logDeleted);
  report.recordError = outcome.recordWriteError;
  for (const std::string& warning : outcome.warnings) {
    warn(warning, report, console);
  }
  if (outcome.linesUnacknowledged > 0) {
    warn(texts::cli::unacknowledged(outcome.linesUnacknowledged, protocol::kMaxSendsPerLine),
         report, console);
  }
  if (outcome.logWriteError) {
    warn(texts::cli::logWriteFailed(options.logPath, *outcome.logWriteError), report, console);
  }
  return conclude(report, options, console);
}

// The end of a run whose start failed: nothing was sent.
int concludeStart(const UpdateOutcome& started, Clock::time_point start, UpdateReport& report,
                  const Options& options, Console& console) {
  report.outcome = outcomeName(started.start);
  report.exitStatus = exitStatusFor(started.start);
  if (started.identityChanged) {
    report.outcome = "identity-changed";
    report.exitStatus = exitstatus::kIdentityChanged;
  }
  report.message = startFailureHeadline(started);
  report.detail = en::startFailureDetail(started, options.port, options.image, options.logPath);
  report.reason = report.detail;  // a start's detail names its port inside, if at all
  report.cause = started.cause;
  report.failingLine = failingLineOf(started);
  report.linesTotal = started.linesTotal;
  report.seconds = secondsSince(start);
  report.log = keptLog(options, started.start == StartOutcome::NoImage);
  report.recordError = started.recordWriteError;
  if (!options.json) {
    console.err << report.message << '\n';
  }
  return conclude(report, options, console);
}

}  // namespace

Console processConsole() {
  return Console{std::cout,     std::cerr, stderrIsTerminal(), terminalWidth(),
                 terminalWidth, true,      terminalHeight};
}

namespace {

// The log's place: the working folder, or (as in the window program) the
// user's own folder when the working folder clearly cannot take it and no
// --log named the place. The move is said on stderr and in the report.
Options withLogPlace(const Options& given, std::vector<std::string>& notes) {
  Options options = given;
  if (given.logNamed || kv::looksWritableForUs(given.logPath)) {
    return options;
  }
  for (const std::string& log : userLogPaths()) {
    if (kv::looksWritableForUs(log)) {
      options.logPath = log;
      notes.push_back(texts::cli::logFellBack(absolutePath(given.logPath), absolutePath(log)));
      break;
    }
  }
  return options;
}

}  // namespace

int runUpdate(const Options& given, Console& console) {
  std::vector<std::string> notes;
  const Options options = withLogPlace(given, notes);
  for (const std::string& note : notes) {
    console.err << note << '\n';
  }
  // Before the image is read: a refused image's line must not go into a
  // record that is the image.
  if (std::optional<UpdateOutcome> refused = refusedForClash(updateRequest(options))) {
    UpdateReport report = baseReport(options);
    report.warnings = notes;
    for (const std::string& warning : refused->warnings) {
      warn(warning, report, console);
    }
    return concludeStart(*refused, Clock::now(), report, options, console);
  }
  if (!options.force) {
    std::optional<int> faultLine;
    if (std::optional<UpdateReport> refused = imageRefusal(options, faultLine)) {
      refused->warnings.insert(refused->warnings.begin(), notes.begin(), notes.end());
      const UpdateOutcome recorded =
          recordRefusedImage(updateRequest(options), refused->message, faultLine);
      refused->recordError = recorded.recordWriteError;
      for (const std::string& warning : recorded.warnings) {
        warn(warning, *refused, console);
      }
      return conclude(*refused, options, console);
    }
  }
  const auto start = Clock::now();
  g_start = start;
  UpdateReport report = baseReport(options);
  report.warnings = notes;
  g_phase = Phase::Opening;
  if (options.statusLines) {
    console.out << statusLine({PortState::Handshake, 0, 0}) << std::flush;
  }
  watchInterrupts([options](int count) { onInterrupt(count, options); },
                  [options](int signal) { onTerminate(signal, options); });
  if (options.statusLines) {
    watchRelayedSignals(0);  // the batch that started this process passes its signals on
  }
  const UpdateOutcome started = startUpdate(updateRequest(options));
  report.device = started.device;
  for (const std::string& warning : started.warnings) {
    warn(warning, report, console);
  }
  if (!started.logKeepError.empty()) {
    warn(texts::cli::logNotKept(started.logKeepError), report, console);
  }
  if (started.start != StartOutcome::Ready) {
    g_phase = Phase::Finish;
    return concludeStart(started, start, report, options, console);
  }
  g_phase = Phase::Transfer;
  const bool workerStarted = startUploadWorker();
  if (workerStarted) {
    watchTransfer(options, console);
  }
  g_phase = Phase::Finish;
  report.seconds = secondsSince(start);
  return finishRun(workerStarted, report, options, console);
}

}  // namespace kvcli
