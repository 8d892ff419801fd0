// The batch: a process of this program per port, started with --json
// --status-lines and watched through one pipe each (platform/child_processes.h
// starts and reads them on each system). The user's Ctrl-Cs reach them as bytes on
// their standard input, not as signals: a process that the system has not run
// for a while would get two signals as one, and a Windows console's Ctrl-C
// reaches every process attached to it.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/batch/batch.h"
#include "cli/supervision/child_lines.h"
#include "cli/supervision/port_record.h"
#include "cli/supervision/stop_signals.h"
#include "cli/terminal/live_drawing.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "texts/cli.h"

namespace kvcli {

namespace {

using Clock = std::chrono::steady_clock;

// One line the process printed: a status, its object, or a note.
bool takeLine(const std::string& line, PortRun& run) {
  if (const auto status = parseStatusLine(line)) {
    const bool changed = status->state != run.status.state;
    run.status = *status;
    return changed;
  }
  if (isReportLine(line)) {
    run.rawReport = line;
    run.report = parseReport(line);
  } else if (!line.empty()) {
    run.notes.push_back(line);
  }
  return false;
}

bool ended(const PortRun& run) {
  return run.exitStatus >= 0;
}

// A process that a signal ended before it printed its result wrote no line
// in the record either: the batch writes it.
void recordKilled(const Options& options, PortRun& run) {
  UnreportedEnd end =
      killedEnd(run.port.name, run.startedAt, run.signal, run.exitStatus, run.status.linesDone);
  end.keptLog = run.leftLog.value_or(std::string());
  const std::string error = recordUnreported(options, end);
  if (!error.empty()) {
    run.notes.push_back(error);
  }
}

void finishRun(const Options& options, ChildProcesses& processes, size_t i, PortRun& run,
               Clock::time_point start) {
  run.exitStatus = processes.exitStatus(i);
  run.signal = processes.endSignal(i);
  if (run.stoppedSince >= 0) {
    run.stoppedSeconds += run.seconds - run.stoppedSince;
    run.stoppedSince = -1;
  }
  // Killed before it could say so: its log is the trace of a device cut off.
  if (!run.report) {
    run.leftLog = keptLogOf(run.port.logPath);
  }
  if (!run.report && run.signal != 0) {
    recordKilled(options, run);
  }
  run.status.state = run.exitStatus == exitstatus::kUpdated ? PortState::Done : PortState::Failed;
  run.seconds = run.report ? run.report->seconds
                           : std::chrono::duration<double>(Clock::now() - start).count();
}

class BatchScreen {
 public:
  BatchScreen(const Options& options, Console& console, std::vector<PortRun>& runs);
  void changed(const PortRun& run);
  void draw();
  // A line that stays, above the ports' lines.
  void warn(const std::string& text);
  // A line below the ports' lines until the next warning or the end; on
  // their own lines, a warning.
  void hint(const std::string& text);

 private:
  int width() const;

  Console& m_console;
  std::vector<PortRun>& m_runs;
  bool m_live = false;
  bool m_quiet = false;
  LiveDrawing m_drawing;
  uint64_t m_imageBytes = 0;
  std::string m_hint;
};

BatchScreen::BatchScreen(const Options& options, Console& console, std::vector<PortRun>& runs)
    : m_console(console),
      m_runs(runs),
      // Without the cursor's escapes the lines cannot be drawn over: a line per change then.
      m_live(console.terminal && !options.quiet && enableTerminalEscapes()),
      m_quiet(options.quiet) {
  std::error_code error;
  m_imageBytes = std::filesystem::file_size(kv::fsPath(options.image), error);
  if (error) {
    m_imageBytes = 0;
  }
}

void BatchScreen::changed(const PortRun& run) {
  if (!m_live && !m_quiet) {
    m_console.err << formatStateChange(run) << '\n' << std::flush;
  }
}

int BatchScreen::width() const {
  return m_console.measureWidth ? m_console.measureWidth() : m_console.width;
}

// Every port's line again, over the last drawing; fitted to the terminal as
// it is now, which may have been resized since.
void BatchScreen::draw() {
  if (!m_live) {
    return;
  }
  if (std::all_of(m_runs.begin(), m_runs.end(), ended)) {
    m_hint.clear();  // nothing left to stop
  }
  const int columns = width();
  const int rows = m_console.measureHeight ? m_console.measureHeight() : 24;
  const std::vector<std::string> lines =
      formatBatchScreen(m_runs, columns, rows, m_imageBytes, m_hint);
  m_console.err << m_drawing.redraw(lines, columns) << std::flush;
}

void BatchScreen::warn(const std::string& text) {
  m_hint.clear();
  // The last drawing goes, so that no stale copy of it stays above the warning.
  m_console.err << m_drawing.wipe(width()) << text << '\n' << std::flush;
  draw();  // the lines again, below the warning
}

void BatchScreen::hint(const std::string& text) {
  if (!m_live) {
    warn(text);
    return;
  }
  m_hint = text;
  draw();
}

// Each port's process takes them as it would alone: a hang-up stops none
// (each notes it), a request to end lets it finish its image first.
void passOn(ChildProcesses& processes, const std::vector<PortRun>& runs, PassedOn& passed,
            BatchScreen& screen) {
  const auto sendAll = [&](int number) {
    const char byte = static_cast<char>(number);
    for (size_t i = 0; i < runs.size(); ++i) {
      if (!ended(runs[i])) {
        processes.send(i, byte);
      }
    }
  };
  // Passed on before the warning: who reads the warning knows it is on its way.
  SignalSteps steps;
  steps.hangUp = [&](int nth) {
    sendAll(kHangUp);
    if (nth == 1) {
      screen.warn(texts::cli::batchHungUp(signalName(kHangUp)));
    }
  };
  steps.terminate = [&](int signal, int nth) {
    sendAll(signal);
    if (nth <= 2) {
      screen.warn(nth == 1
                      ? texts::cli::batchFinishingFirst(signalName(signal), kFinishGrace.count())
                      : texts::cli::batchStoppedBy(signalName(signal)));
    }
  };
  steps.interrupt = [&](int nth) {
    sendAll(SIGINT);
    if (nth == 1) {
      screen.hint(texts::cli::kBatchRunning);
    } else {
      screen.warn(nth == 2 ? texts::cli::kBatchStopping : texts::cli::kBatchEndingAtOnce);
    }
  };
  passOnSignals(passed, steps);
}

// Ends the ports still running once the deadline says so, and says which.
void enforce(StopDeadline& deadline, ChildProcesses& processes, const std::vector<PortRun>& runs,
             BatchScreen& screen) {
  const std::optional<StopStep> step = deadline.due();
  if (!step) {
    return;
  }
  const bool kill = *step == StopStep::Kill;
  std::string names;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!ended(runs[i])) {
      processes.end(i, kill);
      names += (names.empty() ? "" : ", ") + runs[i].port.name;
    }
  }
  if (!names.empty()) {
    screen.warn(kill ? texts::cli::stillRunningKilled(names)
                     : texts::cli::didNotStopWithin(names, StopDeadline::kStopGrace.count()));
  }
}

// A process held stopped by a signal (SIGSTOP) stalls the batch without a
// word of its own: its line says so, and since when.
void watchStops(ChildProcesses& processes, std::vector<PortRun>& runs, BatchScreen& screen) {
  for (size_t i = 0; i < runs.size(); ++i) {
    PortRun& run = runs[i];
    const std::optional<bool> stopped = ended(run) ? std::nullopt : processes.stopChange(i);
    if (!stopped || *stopped == (run.stoppedSince >= 0)) {
      continue;
    }
    if (*stopped) {
      run.stoppedSince = run.seconds;
    } else {
      run.stoppedSeconds += run.seconds - run.stoppedSince;
      run.stoppedSince = -1;
    }
    screen.changed(run);
  }
}

// `pending` holds the start of a line the process has not ended yet.
void readChild(const Options& options, ChildProcesses& processes, size_t i, std::string& pending,
               PortRun& run, BatchScreen& screen, Clock::time_point start) {
  const auto onLine = [&](const std::string& line) {
    if (takeLine(line, run)) {
      screen.changed(run);
    }
  };
  if (readChildLines(processes, i, pending, onLine)) {
    return;
  }
  takeLine(pending, run);
  finishRun(options, processes, i, run, start);
  screen.changed(run);
}

// Until every process has ended: their lines read, the screen redrawn, the
// user's Ctrl-Cs passed on.
void watchChildren(const Options& options, ChildProcesses& processes, std::vector<PortRun>& runs,
                   BatchScreen& screen) {
  const auto start = Clock::now();
  std::vector<std::string> pending(runs.size());
  PassedOn passed;
  StopDeadline deadline;
  auto lastDraw = start;
  for (;;) {
    if (std::all_of(runs.begin(), runs.end(), ended)) {
      screen.draw();  // every port as it ended
      return;
    }
    const std::vector<size_t> ready = processes.wait(kPollMs);
    passOn(processes, runs, passed, screen);
    deadline.update(passed.interrupts, passed.terminates);
    enforce(deadline, processes, runs, screen);
    for (const size_t i : ready) {
      readChild(options, processes, i, pending[i], runs[i], screen, start);
    }
    watchStops(processes, runs, screen);
    // Ten drawings a second, however often the processes print.
    if (Clock::now() - lastDraw >= std::chrono::milliseconds(kPollMs)) {
      lastDraw = Clock::now();
      for (size_t i = 0; i < runs.size(); ++i) {
        if (!ended(runs[i])) {
          runs[i].seconds = std::chrono::duration<double>(lastDraw - start).count();
          if (runs[i].sendingFrom < 0 && runs[i].status.state != PortState::Starting &&
              runs[i].status.state != PortState::Handshake) {
            runs[i].sendingFrom = runs[i].seconds;
          }
        }
      }
      screen.draw();
    }
  }
}

// Its object as the process would have printed it, with the reason; its
// line in the record.
void notStarted(const Options& options, PortRun& run, const std::string& why) {
  run.exitStatus = exitstatus::kWorkerNotStarted;
  run.status.state = PortState::Failed;
  UpdateReport report;
  report.outcome = "process-failed";
  report.exitStatus = run.exitStatus;
  report.message = texts::cli::processNotStarted(why);
  report.port = run.port.name;
  UnreportedEnd end;
  end.port = run.port.name;
  end.start = run.startedAt;
  end.why = report.message;
  const std::string error = recordUnreported(options, end);
  if (!error.empty()) {
    report.warnings.push_back(error);
  }
  run.report = report;
  run.rawReport = toJson(report);
}

int refuse(const Options& options, Console& console, const std::string& error) {
  console.err << texts::cli::kErrorPrefix << error << '\n';
  if (options.json) {
    console.out << toJson(usageErrorReport(error));
  }
  return exitstatus::kUsage;
}

// What a port without a report has to say.
const std::vector<std::string> kNone;

}  // namespace

int runBatch(const Options& options, Console& console) {
  std::string error;
  const auto ports = portsOf(options, error);
  if (!ports) {
    return refuse(options, console, error);
  }
  std::error_code fsError;
  if (!options.logDir.empty() &&
      !std::filesystem::is_directory(kv::fsPath(options.logDir), fsError)) {
    return refuse(options, console, texts::cli::logDirNotFolder(options.logDir));
  }
  const BatchPlan plan = planBatch(*ports, options.logDir);
  if (!plan.error.empty()) {
    return refuse(options, console, plan.error);
  }
  watchStopSignals();
  std::vector<PortRun> runs;
  ChildProcesses processes;
  for (size_t i = 0; i < plan.ports.size(); ++i) {
    runs.push_back({plan.ports[i], {}, 0, std::nullopt, {}, -1, {}, 0, std::nullopt});
    const BatchPort& port = plan.ports[i];
    // With --force each port accepts what a single update would.
    const std::vector<std::string> args = childArguments(
        options, port.name, port.logPath,
        options.force ? std::vector<std::string>{"--force"} : std::vector<std::string>{});
    runs[i].startedAt = std::chrono::system_clock::now();
    if (std::string why; !processes.start(args, why)) {
      notStarted(options, runs[i], why);
    }
  }
  BatchScreen screen(options, console, runs);
  watchChildren(options, processes, runs, screen);
  if (options.json) {
    console.out << batchJson(runs);
  } else {
    console.out << formatSummary(runs);
    for (const PortRun& run : runs) {
      for (const std::string& note : run.notes) {
        console.err << run.port.name << ": " << note << '\n';
      }
      for (const std::string& warning : run.report ? run.report->warnings : kNone) {
        console.err << texts::cli::portWarning(run.port.name, warning) << '\n';
      }
    }
  }
  console.out.flush();
  return batchExitStatus(runs);
}

}  // namespace kvcli
