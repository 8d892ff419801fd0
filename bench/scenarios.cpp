/*
 * Runs the updater, the floor client and the window program against simulated devices and derives
 * the figures from what they leave behind. Each run starts its devices first, hands their slave
 * paths to the client, waits for it to exit and then reads its files. The tag ties these steps
 * together, because the file names are built from it, so runs that overlap need different tags.
 * Failures come back as text in the result's error, which has to be checked before the figures are
 * used.
 */
#include "bench/scenarios.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/processes.h"
#include "engine/protocol.h"

namespace kvbench {
namespace {

double seconds(int64_t nanos) {
  return double(nanos) / 1e9;
}

double seconds(kvtest::ChildClock::duration span) {
  return std::chrono::duration<double>(span).count();
}

// Takes a copy, so the caller's arguments stay as they are for the next run.
std::vector<std::string> withExit(std::vector<std::string> simArgs) {
  simArgs.push_back("--exit-after-reset");
  return simArgs;
}

}  // namespace

double phaseSeconds(const PhaseNotes& n) {
  const double pause = std::chrono::duration<double>(protocol::kShortWritePause).count();
  // Ends at the last '.', not at the restart, so the time between the two is not charged to the
  // lines. Each short write takes one protocol pause off the span.
  return seconds(n.lastAckNs - n.firstLineNs) - pause * double(n.shortWrites);
}

double wireSeconds(const PhaseNotes& n, double baud) {
  // Ten bits a byte are the start bit, eight data bits and the stop bit. 11,000 bytes out and 520
  // dots back at 115200 baud take 115,200 / 115,200 = 1 second.
  return double(n.bytesOut + n.dots) * 10.0 / baud;
}

double wireRatio(const PhaseNotes& n, double baud) {
  // 1.0 would mean that the line was never silent: a phase of 1.02 s for 1 s of wire time gives
  // 1.02.
  return phaseSeconds(n) / wireSeconds(n, baud);
}

double phaseCpuShare(const PhaseNotes& n) {
  // Both CPU readings are taken at the first line and at the restart, so the wall time spans the
  // same two moments. The short-write pauses therefore stay in, unlike in phaseSeconds.
  return double(n.cpuEndNs - n.cpuFirstNs) / double(n.endNs - n.firstLineNs);
}

double linesPerSecond(const PhaseNotes& n) {
  return double(n.writes) / phaseSeconds(n);
}

double turnaroundMicrosPerLine(const PhaseNotes& n) {
  // Turnaround is summed between lines and the first line has no '.' before it, so 1000 lines have
  // 999 gaps.
  return double(n.turnaroundNs) / 1e3 / double(n.writes - 1);
}

double turnaroundShare(const PhaseNotes& n, double baud) {
  return seconds(n.turnaroundNs) / wireSeconds(n, baud);
}

double cpuMicrosPerLine(const PhaseNotes& n) {
  return double(n.cpuEndNs - n.cpuFirstNs) / 1e3 / double(n.writes);
}

// The writer and the reader of a file both get its name here: kind "notes" and tag "a-0" give
// notes-a-0.txt in the run's directory.
std::string Scenarios::file(const std::string& kind, const std::string& tag) const {
  return m_dir + "/" + kind + "-" + tag + ".txt";
}

// The updater as a user runs it, with the probe loaded into it.
bool Scenarios::startUpdater(ChildProcess& child, const std::string& port, const Image& image,
                             const std::string& tag) const {
  const std::string notes = file("notes", tag);
  // Notes from an earlier run with this tag would otherwise pass for this run's if the probe wrote
  // none.
  std::remove(notes.c_str());
  return child.start({{m_tools.cli, "--port", port, "--log", file("log", tag), "--json", "--quiet",
                       "--no-record", image.path},
                      {"LD_PRELOAD=" + m_tools.probe, "KVBENCH_PROBE_OUT=" + notes},
                      {},
                      file("cli-out", tag),
                      file("cli-err", tag)});
}

UpdateRun Scenarios::updaterEnded(const ChildProcess& child, const ChildExit& ended,
                                  const std::string& tag) const {
  UpdateRun run;
  run.wallSeconds = seconds(ended.ended - child.started());
  run.cpuSeconds = ended.cpuSeconds();
  run.maxRssKiB = ended.maxRssKiB();
  const std::string out = readFile(file("cli-out", tag));
  // Needs both a zero exit status and the "updated" outcome in the JSON output. The notes are read
  // only after that, so a failed update reports its own output and not missing notes.
  if (ended.status != 0 || out.find("\"outcome\":\"updated\"") == std::string::npos) {
    run.error = "update " + tag + " failed (exit " + std::to_string(ended.status) + "): " + out +
                readFile(file("cli-err", tag));
  } else if (!readNotes(file("notes", tag).c_str(), run.notes)) {
    run.error = "update " + tag + ": the probe left no notes (is LD_PRELOAD honoured?)";
  }
  return run;
}

UpdateRun Scenarios::update(const Image& image, const std::vector<std::string>& simArgs,
                            const std::string& tag) {
  double wall = 0;
  // A group of one, so its files carry the tag with "-0" added. The group's wall time is dropped,
  // as the run holds its own.
  return updateAtOnce(1, image, simArgs, tag, wall).front();
}

std::vector<UpdateRun> Scenarios::updateAtOnce(int count, const Image& image,
                                               const std::vector<std::string>& simArgs,
                                               const std::string& tag, double& wallSeconds) {
  // Declared before the updaters and so destroyed after them: a device outlives the program that
  // talks to it.
  std::vector<std::unique_ptr<KvsimChild>> devices;
  std::vector<std::unique_ptr<ChildProcess>> updaters;
  // One entry per update, in start order. The count must be at least 1, since front() is used
  // below.
  std::vector<UpdateRun> runs(static_cast<size_t>(count));
  std::string error;
  for (int i = 0; i < count && error.empty(); ++i) {
    devices.push_back(std::make_unique<KvsimChild>());
    startDevice(*devices.back(), m_tools.kvsim, withExit(simArgs), m_dir,
                tag + "-" + std::to_string(i), error);
  }
  // A device that fails to start ends the whole group before any update. Only the first entry
  // holds the reason, and wallSeconds is left untouched.
  if (!error.empty()) {
    runs.front().error = error;
    return runs;
  }
  // Every device is up before the first updater starts.
  for (int i = 0; i < count; ++i) {
    updaters.push_back(std::make_unique<ChildProcess>());
    if (!startUpdater(*updaters.back(), devices[size_t(i)]->slavePath(), image,
                      tag + "-" + std::to_string(i))) {
      runs[size_t(i)].error = "cannot start " + m_tools.cli;
    }
  }
  kvtest::ChildClock::time_point lastEnd{};
  for (int i = 0; i < count; ++i) {
    // An updater that did not start has nothing to wait for, and its entry keeps the error.
    if (!runs[size_t(i)].ok()) {
      continue;
    }
    const ChildExit ended = updaters[size_t(i)]->wait();
    // Updaters may finish in another order than they are waited for, so the latest end is kept,
    // not the last one seen.
    lastEnd = std::max(lastEnd, ended.ended);
    runs[size_t(i)] = updaterEnded(*updaters[size_t(i)], ended, tag + "-" + std::to_string(i));
  }
  wallSeconds = seconds(lastEnd - updaters.front()->started());
  return runs;
}

UpdateRun Scenarios::batch(int count, const Image& image, const std::vector<std::string>& simArgs,
                           const std::string& tag) {
  UpdateRun run;
  std::vector<std::unique_ptr<KvsimChild>> devices;
  std::vector<std::string> argv = {m_tools.cli};
  for (int i = 0; i < count; ++i) {
    devices.push_back(std::make_unique<KvsimChild>());
    if (!startDevice(*devices.back(), m_tools.kvsim, withExit(simArgs), m_dir,
                     tag + "-" + std::to_string(i), run.error)) {
      return run;
    }
    // Two devices give "--port A --port B" in one command line; the image path has to follow after
    // the loop.
    argv.insert(argv.end(), {"--port", devices.back()->slavePath()});
  }
  const std::string logs = m_dir + "/logs-" + tag;
  // An existing directory is accepted, so a tag can be used again.
  std::filesystem::create_directory(logs);
  argv.insert(argv.end(), {"--log-dir", logs, "--json", "--quiet", image.path});
  ChildProcess child;
  // Runs without LD_PRELOAD, since the probe follows a single port descriptor. The run's notes
  // stay at zero, and the phase figures cannot be taken from it.
  if (!child.start({argv, {}, {}, file("cli-out", tag), file("cli-err", tag)})) {
    run.error = "cannot start " + m_tools.cli;
    return run;
  }
  const ChildExit ended = child.wait();
  run.wallSeconds = seconds(ended.ended - child.started());
  run.cpuSeconds = ended.cpuSeconds();
  if (ended.status != 0) {
    run.error = "batch " + tag + " failed (exit " + std::to_string(ended.status) +
                "): " + readFile(file("cli-out", tag));
  }
  return run;
}

UpdateRun Scenarios::floor(const Image& image, const std::vector<std::string>& simArgs,
                           const std::string& tag) {
  UpdateRun run;
  KvsimChild device;
  // Passes simArgs as given, without the --exit-after-reset that the updater runs add.
  if (!startDevice(device, m_tools.kvsim, simArgs, m_dir, tag, run.error)) {
    return run;
  }
  const std::string notes = file("notes", tag);
  ChildProcess child;
  if (!child.start({{m_tools.floor, device.slavePath(), image.path, notes},
                    {},
                    {},
                    {},
                    file("floor", tag)})) {
    run.error = "cannot start " + m_tools.floor;
    return run;
  }
  const ChildExit ended = child.wait();
  run.wallSeconds = seconds(ended.ended - child.started());
  // The floor client gets the notes path as an argument and writes the same format as the probe,
  // so the same reader and figures serve both.
  if (ended.status != 0 || !readNotes(notes.c_str(), run.notes)) {
    run.error = "the floor client failed: " + readFile(file("floor", tag));
  }
  return run;
}

bool Scenarios::guiTicks(const Image& image, const std::vector<std::string>& simArgs,
                         std::vector<double>& spacings, std::string& error) {
  // Success with no spacings, which the table shows as a row without a goal.
  if (m_tools.gui.empty()) {
    return true;  // the window program is not built here
  }
  KvsimChild device;
  if (!startDevice(device, m_tools.kvsim, withExit(simArgs), m_dir, "gui", error)) {
    return false;
  }
  const std::string ticks = file("ticks", "gui");
  ChildProcess child;
  if (!child.start({{m_tools.gui, "--port", device.slavePath(), "--image", image.path, "--log",
                     file("log", "gui"), "--out", ticks},
                    {"QT_QPA_PLATFORM=offscreen"},
                    {},
                    {},
                    file("gui", "err")}) ||
      child.wait().status != 0) {
    error = "the window run failed: " + readFile(file("gui", "err"));
    return false;
  }
  std::ifstream in(ticks);
  // Appends to the caller's list, so the ticks of several rounds can gather in one. Reading stops
  // at the end of the file or at the first text that is not a number.
  for (double ms = 0; in >> ms;) {
    spacings.push_back(ms);
  }
  return !spacings.empty();
}

}  // namespace kvbench
