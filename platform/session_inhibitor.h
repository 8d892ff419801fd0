#pragma once
// Holding off the end of the user's session (logging off, shutting down,
// sleep) while a board is being written: a board cut off in the middle of an
// update is left half-written. One source per system; the window program on
// Linux brings its own through its toolkit's bus.

#include <memory>
#include <string>

namespace kv {

class SessionInhibitor {
 public:
  virtual ~SessionInhibitor() = default;

  // Takes the lock, with `why` (naming the port) shown to whoever tries to
  // end the session. Empty when it is held; otherwise why none could be
  // taken (the update goes on all the same).
  virtual std::string hold(const std::string& why) = 0;
  // Gives the lock back; harmless when none is held.
  virtual void release() = 0;
};

// This system's own lock for a program without a window: logind's through
// the system bus on Linux. Never null.
std::unique_ptr<SessionInhibitor> makeSystemSessionInhibitor();

}  // namespace kv
