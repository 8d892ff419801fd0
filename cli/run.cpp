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

// Decides what a Ctrl-C does. runUpdate() moves it forward on the main thread, and onInterrupt()
// reads it on the watcher thread.
enum class Phase { Opening, Transfer, Finish };

// Shared with the Ctrl-C watcher thread.
std::atomic<Phase> g_phase{Phase::Opening};
// The count is never reset between phases: a Ctrl-C during the opening commands is still there at
// the transfer's first poll, which then prints the warning for it.
std::atomic<int> g_interrupts{0};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names the device only where it adds something: port /dev/board on device /dev/ttyUSB0 gives
// "/dev/board (/dev/ttyUSB0)", but an equal or empty device gives the port alone.
std::string portLabel(const Options& options, const UpdateOutcome& outcome) {
  const std::string& device = outcome.device;
  return device.empty() || device == options.port ? options.port
                                                  : options.port + " (" + device + ")";
}

// Paths are UTF-8 throughout; std::filesystem reads a narrow string in the
// system's code page on Windows, so go through char8_t both ways.
std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Falls back to the path as given when it cannot be made absolute, so the report still names the
// file.
std::string absolutePath(const std::string& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(fsPath(path), error);
  if (error) {
    return path;
  }
  const std::u8string utf8 = absolute.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Without a device the error text stands behind the port's name. With one, the port is put in
// front only if it differs, as in "/dev/board -> " before the system's message.
std::string portOpenDetail(const std::string& port, const UpdateOutcome& outcome) {
  if (outcome.device.empty()) {
    return "cannot open the port " + port + ": " + outcome.portError;
  }
  // The OS's message begins with the device path.
  return "cannot open the port " + (outcome.device == port ? "" : port + " -> ") +
         outcome.portError;
}

// NoImage covers two failures, and a filled imageError tells them apart: an unreadable image, or
// else a log that could not be created.
std::string startFailureDetail(const UpdateOutcome& outcome, const Options& options) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      if (!outcome.imageError.empty()) {
        return "cannot read the image " + options.image + ": " + outcome.imageError;
      }
      return "cannot create the log " + options.logPath + ": " + outcome.logError;
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return portOpenDetail(options.port, outcome);
    case StartOutcome::CommandFailed:
      return "no answer from the device on " + portLabel(options, outcome) +
             " to the opening commands \"at\" and \"!!download2cf\"";
    case StartOutcome::Ready:
      break;
  }
  return {};
}

// A transfer error goes before the result, because it says more exactly why the exchange broke
// off. The line named is the count of lines sent so far.
std::string resultDetail(UploadResult result, const UpdateOutcome& outcome,
                         const Options& options) {
  const std::string port = portLabel(options, outcome);
  const std::string line = "line " + std::to_string(outcome.linesSent) + " of " + options.image;
  if (!outcome.transferError.empty()) {
    return port + ": " + outcome.transferError + " at " + line;
  }
  switch (result) {
    case UploadResult::WorkerNotStarted:
      return "the upload worker could not be started";
    case UploadResult::NotStored:
      return port + ": the upload worker ended without a result";
    case UploadResult::Updated:
      return {};
    case UploadResult::ResetFailed:
      return port +
             ": the device took the image, but the restart (\"at\", \"!!reset\") got no answer";
    case UploadResult::SumError:
      return port + ": the device reported SUM ERROR for " + line;
    case UploadResult::Error:
      return port + ": the device reported ERROR for " + line;
    case UploadResult::DownloadError:
      return port + ": the device reported DOWNLOAD ERROR after " + line;
    case UploadResult::NoVerdict:
      return port + ": no DOWNLOAD SUCCESS or DOWNLOAD ERROR came after " + line;
    case UploadResult::EraseTimeout:
      return port + ": the device began a sector erase at " + line + " and did not end it";
  }
  return {};
}

// The part of the report known before anything has run, shared by the normal path and
// stopAtOnce().
UpdateReport baseReport(const Options& options) {
  UpdateReport report;
  report.image = options.image;
  report.port = options.port;
  return report;
}

// Prints the end of a run: the JSON object, or the message, what failed and
// where the log was kept.
int conclude(UpdateReport& report, const Options& options, Console& console) {
  // The message itself is not printed here: runUpdate() or showResult() has already written it,
  // and only the JSON object carries it again.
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
  // Runs on the watcher thread while the main thread may be busy with its own report, so it builds
  // a new one and writes through stdio instead of the Console.
  UpdateReport report = baseReport(options);
  report.outcome = "stopped";
  report.exitStatus = exitstatus::kStopped;
  report.message = "stopped by the user";
  std::error_code error;
  // The log is named only if it exists, since the stop may come before it was created.
  if (std::filesystem::exists(fsPath(options.logPath), error)) {
    report.log = absolutePath(options.logPath);
  }
  if (options.json) {
    std::fputs(toJson(report).c_str(), stdout);
  } else {
    std::fputs("stopped at once; the log may be incomplete and the device needs a new update\n",
               stderr);
  }
  // _Exit runs no destructors or exit handlers and need not flush, so the stdio buffers are
  // flushed first or the JSON could be lost.
  std::fflush(nullptr);
  std::_Exit(exitstatus::kStopped);
}

// Runs on the Ctrl-C watcher thread. While the opening commands wait nothing
// is being sent yet, so a second Ctrl-C may end the program at once; during
// the transfer the poll loop warns, a second one stops the transfer after
// the current exchange, and a third one gives up on waiting for that.
void onInterrupt(int count, const Options& options) {
  // Stored before the phase is looked at, so the poll loop learns of the press whatever is done
  // here.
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
        // Only asks for the stop; the poll loop goes on until the worker has ended, and the normal
        // finish then reports it.
        requestStop();
      } else if (count >= 3) {
        stopAtOnce(options);
      }
      break;
    // The result is being reported by now, so a further Ctrl-C must not cut it off.
    case Phase::Finish:
      break;
  }
}

// Prints the warnings for Ctrl-Cs seen since the last poll.
void announceInterrupts(int& announced, ProgressBar* bar, Console& console) {
  const int count = g_interrupts.load();
  // Catches up one warning at a time: with two presses between polls both texts are printed. It
  // ends at 2 because a third press is handled on the watcher thread.
  while (announced < count && announced < 2) {
    ++announced;
    if (bar) {
      // The bar's line is cleared first so that the warning does not run into it.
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

// Returns only when the worker has ended, even after a stop was requested, so finishRun() never
// runs beside a live transfer.
void watchTransfer(const Options& options, Console& console) {
  std::error_code error;
  // On failure file_size returns the largest value of its type, so the samples below give 0 for
  // the size instead.
  const uint64_t imageBytes = std::filesystem::file_size(fsPath(options.image), error);
  const bool showBar = console.terminal && !options.quiet;
  ProgressBar bar(console.err, console.width);
  const auto start = Clock::now();
  int announced = 0;
  while (!uploadWorkerEnded()) {
    // Called without a bar too, since the warnings must appear with --quiet or when the output is
    // no terminal.
    announceInterrupts(announced, showBar ? &bar : nullptr, console);
    if (showBar) {
      bar.draw(sample(start, error ? 0 : imageBytes));
    }
    std::this_thread::sleep_for(kPollPeriod);
  }
  if (showBar) {
    // The counts may have moved since the last poll, so one more draw shows where the transfer
    // really ended.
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

// finishUpdate() calls back with the outcome to have the message shown; the rest of the report is
// filled from the outcome it returns. The callback holds references to locals and parameters,
// which is fine only while this call lasts.
int finishRun(bool workerStarted, UpdateReport& report, const Options& options, Console& console) {
  // A started worker always stores one of the table's results.
  const auto resultOf = [](const UpdateOutcome& outcome) {
    return outcome.result.value_or(UploadResult::NotStored);
  };
  const UpdateOutcome outcome =
      finishUpdate({workerStarted, {}, [&](const UpdateOutcome& finished) {
                      showResult(resultOf(finished), report, options, console);
                    }});
  const UploadResult result = resultOf(outcome);
  // With no worker there is no result of its own to give, so the field stays unset.
  if (result != UploadResult::WorkerNotStarted) {
    report.result = static_cast<int>(result);
  }
  report.outcome = outcomeNameForResult(result, outcome.stoppedByUser);
  report.exitStatus = exitStatusForResult(result, outcome.stoppedByUser);
  report.linesSent = outcome.linesSent;
  report.linesTotal = outcome.linesTotal;
  // A failure explains itself; a success has a detail only if its log could not be removed.
  if (result != UploadResult::Updated) {
    report.detail = resultDetail(result, outcome, options);
  } else if (!outcome.logDeleted) {
    report.detail = "the log could not be removed: " + outcome.logDeleteError;
  }
  // The same two cases are those in which the log is still on disk, so only then is its path
  // reported.
  if (result != UploadResult::Updated || !outcome.logDeleted) {
    report.log = absolutePath(options.logPath);
  }
  // Goes to stderr even with --json, which keeps stdout to the one JSON object.
  if (outcome.logWriteError) {
    console.err << "writing the log " << options.logPath << " failed: " << *outcome.logWriteError
                << '\n';
  }
  return conclude(report, options, console);
}

}  // namespace

// Takes the run through its phases in order: opening commands, transfer, finish. Each phase is set
// before its work begins, because the watcher thread may read it at any moment.
int runUpdate(const Options& options, Console& console) {
  const auto start = Clock::now();
  UpdateReport report = baseReport(options);
  g_phase = Phase::Opening;
  // Installed before startUpdate() so that the opening commands can be interrupted. The lambda
  // holds its own copy of the options, as it is called on another thread.
  watchInterrupts([options](int count) { onInterrupt(count, options); });
  const UpdateOutcome started = startUpdate({options.image, options.port, options.logPath});
  report.device = started.device;
  if (!started.logKeepError.empty()) {
    console.err << "the previous log could not be kept as " << started.logKeepError << '\n';
  }
  if (started.start != StartOutcome::Ready) {
    g_phase = Phase::Finish;
    report.outcome = outcomeName(started.start);
    report.exitStatus = exitStatusFor(started.start);
    report.message = startFailureMessage(started.start);
    report.detail = startFailureDetail(started, options);
    report.linesTotal = started.linesTotal;
    report.seconds = secondsSince(start);
    // NoImage means that the image could not be read or the log not created, so there is no log of
    // this run to point at.
    if (started.start != StartOutcome::NoImage) {
      report.log = absolutePath(options.logPath);
    }
    if (!options.json) {
      console.err << report.message << '\n';
    }
    return conclude(report, options, console);
  }
  g_phase = Phase::Transfer;
  const bool workerStarted = startUploadWorker();
  // Without a worker there is nothing to poll, but finishRun() is still needed to report
  // WorkerNotStarted.
  if (workerStarted) {
    watchTransfer(options, console);
  }
  g_phase = Phase::Finish;
  // Taken before the finish and counted from the start of the run, so it includes the opening
  // commands, unlike the bar's time, which starts in watchTransfer().
  report.seconds = secondsSince(start);
  return finishRun(workerStarted, report, options, console);
}

}  // namespace kvcli
