#pragma once
// A terminal whose output never leaves, as a serial port with hardware flow
// control behaves when nothing raises CTS (wrong port, device switched off).
// A pseudo-terminal cannot show this: it hands every byte to its other side at
// once and never reports a queue. So this program puts its own definitions of
// the C library's tcsetattr(), tcdrain(), tcflush() and ioctl() in front of
// the real ones; for the one device named here they act as that driver would,
// and every other call goes to the real function.

#include <chrono>
#include <string>

namespace kvtest {

class StuckOutput {
 public:
  // `queued` bytes wait to be sent on `devicePath` until they are flushed, or
  // until the engine's clock reaches `drainsAt` (never, if not given).
  StuckOutput(const std::string& devicePath, int queued,
              std::chrono::nanoseconds drainsAt = std::chrono::nanoseconds::max());
  ~StuckOutput();  // releases anything still waiting and disarms
  StuckOutput(const StuckOutput&) = delete;
  StuckOutput& operator=(const StuckOutput&) = delete;

  int flushes() const;
  // Lets every call that waits for the queue go on, as if it had drained.
  void release();
};

}  // namespace kvtest
