#pragma once
// The event loop: one thread, one poll() on the pseudo-terminal's master,
// woken by input or by the next byte's moment on the simulated wire.

#include <signal.h>

#include <optional>
#include <string>

#include "sim/device.h"
#include "sim/options.h"
#include "sim/pty_link.h"
#include "sim/trace.h"
#include "sim/wire.h"

namespace kv::sim {

class Simulator {
 public:
  Simulator(const SimOptions& options, PtyLink& link, Trace& trace);

  // Runs until `stop` is set (by a signal unblocked only while waiting, via
  // `waitMask`), a hang-up, or the exit after a reset. 0 on a regular end;
  // otherwise 1 with error() telling why.
  int run(const volatile sig_atomic_t& stop, const sigset_t& waitMask);
  const std::string& error() const { return m_error; }

 private:
  enum class Finish { none, hangUp, exit };

  bool waitAndHandle(TimePoint now, const sigset_t& waitMask);
  bool readInput(TimePoint now);
  void accept(std::string_view bytes, TimePoint readAt);
  void finishAt(Finish finish, TimePoint at);
  bool writeDue(TimePoint now);
  bool writeImage();
  // True when the loop should end now.
  bool finished(TimePoint now);
  std::optional<TimePoint> nextWake(TimePoint now) const;
  bool fail(const std::string& what);

  const SimOptions& m_options;
  PtyLink& m_link;
  Trace& m_trace;
  Device m_device;
  ByteTimer m_rxWire;
  OutputSchedule m_output;

  Finish m_finish = Finish::none;
  TimePoint m_finishAt{};
  std::optional<TimePoint> m_drainUntil;
  bool m_blocked = false;  // the master took no more; wait until it is writable
  std::string m_error;
};

}  // namespace kv::sim
