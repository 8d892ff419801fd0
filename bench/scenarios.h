#pragma once
// The runs that the figures come from: kvuploader-cli (with the probe inside)
// against kvsim, one at a time or several at once, the floor client, and the
// progress window's tick recorder.

#include <string>
#include <vector>

#include "bench/images.h"
#include "bench/probe_notes.h"
#include "bench/processes.h"

namespace kvbench {

struct Tools {
  std::string kvsim;
  std::string cli;
  std::string probe;
  std::string floor;
  std::string gui;  // empty when the window program is not built
};

struct UpdateRun {
  std::string error;       // empty when the update succeeded and the notes are complete
  double wallSeconds = 0;  // start of the process to its exit
  double cpuSeconds = 0;   // user + system
  long maxRssKiB = 0;
  PhaseNotes notes;
  bool ok() const { return error.empty(); }
};

// Figures of one image phase. The fixed pause after each short write is the
// protocol's, not the wire's or the engine's, and is taken out.
double phaseSeconds(const PhaseNotes& notes);
// The line bytes out and the '.' back, one after the other, 10 bits a byte.
double wireSeconds(const PhaseNotes& notes, double baud);
double wireRatio(const PhaseNotes& notes, double baud);
// CPU time over wall time from the first line to the restart.
double phaseCpuShare(const PhaseNotes& notes);
double linesPerSecond(const PhaseNotes& notes);
double turnaroundMicrosPerLine(const PhaseNotes& notes);
double turnaroundShare(const PhaseNotes& notes, double baud);
double cpuMicrosPerLine(const PhaseNotes& notes);

class Scenarios {
 public:
  Scenarios(Tools tools, std::string dir) : m_tools(std::move(tools)), m_dir(std::move(dir)) {}

  // One update against a kvsim started with `simArgs`.
  UpdateRun update(const Image& image, const std::vector<std::string>& simArgs,
                   const std::string& tag);
  // `count` updates at once, each against a kvsim of its own; `wallSeconds`
  // runs from the first start to the last exit.
  std::vector<UpdateRun> updateAtOnce(int count, const Image& image,
                                      const std::vector<std::string>& simArgs,
                                      const std::string& tag, double& wallSeconds);
  // One batch command (kvuploader-cli with a --port per device) updating
  // `count` kvsim devices; no probe inside, the wall time only.
  UpdateRun batch(int count, const Image& image, const std::vector<std::string>& simArgs,
                  const std::string& tag);
  // The floor client's lines against a kvsim started with `simArgs`.
  UpdateRun floor(const Image& image, const std::vector<std::string>& simArgs,
                  const std::string& tag);
  // Spacings (ms) of the progress window's ticks during one update.
  bool guiTicks(const Image& image, const std::vector<std::string>& simArgs,
                std::vector<double>& spacings, std::string& error);

 private:
  std::string file(const std::string& kind, const std::string& tag) const;
  bool startUpdater(ChildProcess& child, const std::string& port, const Image& image,
                    const std::string& tag) const;
  UpdateRun updaterEnded(const ChildProcess& child, const ChildExit& ended,
                         const std::string& tag) const;

  Tools m_tools;
  std::string m_dir;
};

}  // namespace kvbench
