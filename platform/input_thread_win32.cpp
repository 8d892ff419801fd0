#include <io.h>
#include <windows.h>

#include <atomic>

#include "platform/input_thread.h"

namespace kv {

// A read from a pipe or a console cannot wait for a second object, so stop()
// cancels it from outside (CancelSynchronousIo) until the thread has seen
// that it is asked to end.
struct InputThread::Wake {
  std::atomic<bool> stopping{false};
  std::atomic<HANDLE> thread{nullptr};  // the reader's own, for the cancel and the wait
  ~Wake() {
    if (HANDLE handle = thread.load()) {
      ::CloseHandle(handle);
    }
  }
};

namespace {

void readUntilStopped(HANDLE input, const std::atomic<bool>& stopping,
                      const InputThread::OnBytes& onBytes) {
  // A byte at a time: a read of more from a pipe that Wine makes of a FIFO
  // waits until it has them all, and the input here is a few keys or
  // relayed signals.
  char bytes[1];
  while (!stopping) {
    DWORD got = 0;
    if (!::ReadFile(input, bytes, sizeof bytes, &got, nullptr)) {
      // A Ctrl-C can end a console read with nothing, as can our own cancel:
      // neither is the end of the input.
      if (::GetLastError() == ERROR_OPERATION_ABORTED) {
        continue;
      }
      onBytes(bytes, 0);  // the writers of a pipe have gone, or the input failed
      return;
    }
    if (got > 0) {
      onBytes(bytes, got);
    } else if (::GetFileType(input) != FILE_TYPE_CHAR) {
      onBytes(bytes, 0);  // the end of a file
      return;
    }  // else a console read that a Ctrl-C ended
  }
}

}  // namespace

InputThread::InputThread() = default;

InputThread::~InputThread() {
  stop();
}

bool InputThread::start(int fd, OnBytes onBytes) {
  const auto input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (input == INVALID_HANDLE_VALUE || input == nullptr) {
    return false;
  }
  m_wake = std::make_unique<Wake>();
  try {
    m_thread = std::thread([input, &wake = *m_wake, onBytes = std::move(onBytes)] {
      HANDLE self = nullptr;
      ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &self,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
      wake.thread = self;
      readUntilStopped(input, wake.stopping, onBytes);
    });
  } catch (...) {
    m_wake.reset();
    return false;
  }
  return true;
}

void InputThread::stop() {
  if (!m_thread.joinable()) {
    return;
  }
  m_wake->stopping = true;
  // The cancel is repeated until the thread has ended: one that comes before
  // its read has begun cancels nothing.
  HANDLE thread = nullptr;
  while (!(thread = m_wake->thread.load())) {
    ::SwitchToThread();
  }
  while (::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
    ::CancelSynchronousIo(thread);
    ::WaitForSingleObject(thread, 1);
  }
  m_thread.join();
  m_wake.reset();
}

}  // namespace kv
