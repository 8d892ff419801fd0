#pragma once
// A thread that waits for bytes on an input (a pipe, a terminal, the standard
// input) and hands each read to its owner, until the input ends or the owner
// stops it. Its owner joins it: stop() wakes a wait in progress, so that no
// thread is left reading while the program ends. One implementation per
// platform.

#include <cstddef>
#include <functional>
#include <memory>

namespace kv {

class InputThread {
 public:
  // Each read's bytes, on the thread, and once with none (count 0) at the end
  // of the input; never called again once stop() returns. It must not stop
  // or destroy its own InputThread.
  using OnBytes = std::function<void(const char* bytes, size_t count)>;

  InputThread();
  ~InputThread();  // stops it
  InputThread(const InputThread&) = delete;
  InputThread& operator=(const InputThread&) = delete;

  // Reads `fd` (a C runtime descriptor) from now on; false when no thread
  // could be made. The thread takes no signals: they stay with the threads
  // that expect them. Call once.
  bool start(int fd, OnBytes onBytes);
  // Wakes the thread and joins it. Safe to call more than once. On Windows a
  // read that the system cannot cancel (Wine's of a pipe) is waited for a
  // second at the most, then left to the program's end.
  void stop();

  struct Reader;  // per platform: the thread and what stop() uses to wake its read

 private:
  std::unique_ptr<Reader> m_reader;
};

}  // namespace kv
