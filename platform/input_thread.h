#pragma once
// A thread that waits for bytes on an input (a pipe, a terminal, the standard
// input) and hands each read to its owner, until the input ends or the owner
// stops it. Its owner joins it: stop() wakes a wait in progress, so that no
// thread is left reading while the program ends. One implementation per
// platform.

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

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
  // Wakes the thread and joins it. Safe to call more than once.
  void stop();

 private:
  struct Wake;  // what stop() uses to wake a read in progress
  std::unique_ptr<Wake> m_wake;
  std::thread m_thread;
};

}  // namespace kv
