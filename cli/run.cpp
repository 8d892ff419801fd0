// One update from the command line: the shared start sequence, the worker
// polled every 100 ms as the progress window does, and the shared finish.

#include "run.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "console.h"
#include "progress.h"
#include "report.h"
#include "update_job.h"
#include "update_session.h"

namespace kvcli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollPeriod = std::chrono::milliseconds(100);

enum class Phase { Opening, Transfer, Finish };

// Shared with the Ctrl-C watcher thread.
std::atomic<Phase> g_phase{Phase::Opening};
std::atomic<int> g_interrupts{0};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string portLabel(const Options& options) {
  const std::string& device = g_job.m_portOpen.devicePath;
  return device.empty() || device == options.port ? options.port
                                                  : options.port + " (" + device + ")";
}

// Paths are UTF-8 throughout; std::filesystem reads a narrow string in the
// system's code page on Windows, so go through char8_t both ways.
std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(fsPath(path), error);
  if (error) {
    return path;
  }
  const std::u8string utf8 = absolute.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string portOpenDetail(const std::string& port, const kv::PortOpenResult& open) {
  if (open.devicePath.empty()) {
    return "cannot open the port " + port + ": " + open.message;
  }
  // The OS's message begins with the device path.
  return "cannot open the port " + (open.devicePath == port ? "" : port + " -> ") + open.message;
}

std::string startFailureDetail(StartOutcome outcome, const Options& options) {
  switch (outcome) {
    case StartOutcome::NoImage:
      if (!g_job.m_motFile.errorText().empty()) {
        return "cannot read the image " + options.image + ": " + g_job.m_motFile.errorText();
      }
      return "cannot create the log " + options.logPath + ": " + g_job.m_logFile.errorText();
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return portOpenDetail(options.port, g_job.m_portOpen);
    case StartOutcome::CommandFailed:
      return "no answer from the device on " + portLabel(options) +
             " to the opening commands \"at\" and \"!!download2cf\"";
    case StartOutcome::Ready:
      break;
  }
  return {};
}

std::string resultDetail(int result, const Options& options) {
  const std::string port = portLabel(options);
  const std::string line =
      "line " + std::to_string(g_job.m_nLineNo.load()) + " of " + options.image;
  if (!g_job.m_strTransferError.empty()) {
    return port + ": " + g_job.m_strTransferError + " at " + line;
  }
  switch (result) {
    case 0:
      return "the upload worker could not be started";
    case 2:
      return port +
             ": the device took the image, but the restart (\"at\", \"!!reset\") got no answer";
    case 3:
      return port + ": the device reported SUM ERROR for " + line;
    case 4:
      return port + ": the device reported ERROR for " + line;
    case 5:
      return port + ": the device reported DOWNLOAD ERROR after " + line;
    case 6:
      return port + ": no DOWNLOAD SUCCESS or DOWNLOAD ERROR came after " + line;
    case 7:
      return port + ": the device began a sector erase at " + line + " and did not end it";
    default:
      return port + ": unknown result " + std::to_string(result);
  }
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
      console.err << "log kept: " << *report.log << '\n';
    }
  }
  console.out.flush();
  console.err.flush();
  return report.exitStatus;
}

// Ends the program at once: the OS closes the port and the files.
[[noreturn]] void stopAtOnce(const Options& options) {
  UpdateReport report = baseReport(options);
  report.outcome = "stopped";
  report.exitStatus = exitstatus::kStopped;
  report.message = "stopped by the user";
  std::error_code error;
  if (std::filesystem::exists(fsPath(options.logPath), error)) {
    report.log = absolutePath(options.logPath);
  }
  if (options.json) {
    std::fputs(toJson(report).c_str(), stdout);
  } else {
    std::fputs("stopped at once; the log may be incomplete and the device needs a new update\n",
               stderr);
  }
  std::fflush(nullptr);
  std::_Exit(exitstatus::kStopped);
}

// Runs on the Ctrl-C watcher thread. While the opening commands wait nothing
// is being sent yet, so a second Ctrl-C may end the program at once; during
// the transfer the poll loop warns, a second one stops the transfer after
// the current exchange, and a third one gives up on waiting for that.
void onInterrupt(int count, const Options& options) {
  g_interrupts.store(count);
  switch (g_phase.load()) {
    case Phase::Opening:
      if (count == 1) {
        std::fputs("the opening commands are running; press Ctrl-C again to stop\n", stderr);
      } else {
        stopAtOnce(options);
      }
      break;
    case Phase::Transfer:
      if (count == 2) {
        g_job.m_bStopRequested = true;
      } else if (count >= 3) {
        stopAtOnce(options);
      }
      break;
    case Phase::Finish:
      break;
  }
}

// Prints the warnings for Ctrl-Cs seen since the last poll.
void announceInterrupts(int& announced, ProgressBar* bar, Console& console) {
  const int count = g_interrupts.load();
  while (announced < count && announced < 2) {
    ++announced;
    if (bar) {
      bar->clear();
    }
    console.err << (announced == 1
                        ? "an update is running; press Ctrl-C again to stop it after the "
                          "current exchange; the device will need a new update\n"
                        : "stopping after the current exchange (Ctrl-C once more ends at "
                          "once)\n")
                << std::flush;
  }
}

ProgressSample sample(Clock::time_point start, uint64_t imageBytes) {
  return {g_job.m_nLineNo.load(), g_job.m_nLineTotal.load(), secondsSince(start), imageBytes};
}

void watchTransfer(const Options& options, Console& console) {
  std::error_code error;
  const uint64_t imageBytes = std::filesystem::file_size(fsPath(options.image), error);
  const bool showBar = console.terminal && !options.quiet;
  ProgressBar bar(console.err, console.width);
  const auto start = Clock::now();
  int announced = 0;
  while (!uploadWorkerEnded()) {
    announceInterrupts(announced, showBar ? &bar : nullptr, console);
    if (showBar) {
      bar.draw(sample(start, error ? 0 : imageBytes));
    }
    std::this_thread::sleep_for(kPollPeriod);
  }
  if (showBar) {
    bar.draw(sample(start, error ? 0 : imageBytes));
    bar.finish();
  }
}

// The system's message for the worker's result: stdout for the success,
// stderr for a failure, inside the JSON object with --json.
void showResult(int result, UpdateReport& report, const Options& options, Console& console) {
  const char* text = resultMessage(result);
  report.message = text ? text : "";
  if (!options.json) {
    (result == 1 ? console.out : console.err) << report.message << '\n';
  }
}

int finishRun(UpdateReport& report, const Options& options, Console& console) {
  const FinishReport finish =
      finishUpdate({{}, [&](int result) { showResult(result, report, options, console); }});
  const int result = finish.result;
  const bool stopped = g_job.m_bStopRequested.load() && result == 6;
  report.result = result;
  report.outcome = outcomeNameForResult(result, stopped);
  report.exitStatus = exitStatusForResult(result, stopped);
  report.linesSent = g_job.m_nLineNo.load();
  report.linesTotal = g_job.m_nLineTotal.load();
  if (result != 1) {
    report.detail = resultDetail(result, options);
  } else if (!finish.logDeleted) {
    report.detail = "the log could not be removed: " + finish.logDeleteError;
  }
  if (result != 1 || !finish.logDeleted) {
    report.log = absolutePath(options.logPath);
  }
  if (g_job.m_logFile.writeFailed()) {
    console.err << "writing the log " << options.logPath
                << " failed: " << g_job.m_logFile.errorText() << '\n';
  }
  return conclude(report, options, console);
}

}  // namespace

int runUpdate(const Options& options, Console& console) {
  const auto start = Clock::now();
  UpdateReport report = baseReport(options);
  g_phase = Phase::Opening;
  watchInterrupts([options](int count) { onInterrupt(count, options); });
  g_job.m_strLogPath = options.logPath;
  const StartOutcome outcome = startUpdate(options.image, true, options.port);
  report.device = g_job.m_portOpen.devicePath;
  if (outcome != StartOutcome::Ready) {
    g_phase = Phase::Finish;
    report.outcome = outcomeName(outcome);
    report.exitStatus = exitStatusFor(outcome);
    report.message = startFailureMessage(outcome);
    report.detail = startFailureDetail(outcome, options);
    report.linesTotal = g_job.m_nLineTotal.load();
    report.seconds = secondsSince(start);
    if (outcome != StartOutcome::NoImage) {
      report.log = absolutePath(options.logPath);
    }
    if (!options.json) {
      console.err << report.message << '\n';
    }
    return conclude(report, options, console);
  }
  g_phase = Phase::Transfer;
  if (!startUploadWorker()) {
    releaseAfterFailedWorkerStart();
  } else {
    watchTransfer(options, console);
  }
  g_phase = Phase::Finish;
  report.seconds = secondsSince(start);
  return finishRun(report, options, console);
}

}  // namespace kvcli
