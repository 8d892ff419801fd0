#include <io.h>
#include <process.h>
#include <windows.h>

#include <atomic>
#include <chrono>

#include "platform/input_thread.h"

namespace kv {

// A read from a pipe or a console cannot wait for a second object, so stop()
// cancels it from outside (CancelSynchronousIo) until the thread has seen
// that it is asked to end.
struct InputThread::Reader {
  HANDLE input = nullptr;
  OnBytes onBytes;
  std::atomic<bool> stopping{false};
  HANDLE thread = nullptr;
  ~Reader() {
    if (thread) {
      ::CloseHandle(thread);
    }
  }
};

namespace {

// Windows never cancels a read at once: a cancel that comes before the read
// has begun cancels nothing. Wine cancels none of a pipe.
constexpr auto kCancelFor = std::chrono::seconds(1);

void readUntilStopped(HANDLE input, const std::atomic<bool>& stopping,
                      const InputThread::OnBytes& onBytes) {
  // A byte at a time: a read of more from a pipe that Wine makes of a FIFO
  // waits until it has them all, and the input here is a few keys or
  // relayed signals.
  char bytes[1];
  while (!stopping) {
    DWORD got = 0;
    const bool read = ::ReadFile(input, bytes, sizeof bytes, &got, nullptr);
    if (stopping) {
      return;  // stop() may have given up on this read: nothing more is handed on
    }
    if (!read) {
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

unsigned __stdcall readerMain(void* parameter) {
  auto& reader = *static_cast<InputThread::Reader*>(parameter);
  readUntilStopped(reader.input, reader.stopping, reader.onBytes);
  return 0;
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
  auto reader = std::make_unique<Reader>();
  reader->input = input;
  reader->onBytes = std::move(onBytes);
  const uintptr_t thread = _beginthreadex(nullptr, 0, readerMain, reader.get(), 0, nullptr);
  if (thread == 0) {
    return false;
  }
  reader->thread = reinterpret_cast<HANDLE>(thread);
  m_reader = std::move(reader);
  return true;
}

void InputThread::stop() {
  if (!m_reader) {
    return;
  }
  m_reader->stopping = true;
  const auto until = std::chrono::steady_clock::now() + kCancelFor;
  while (::WaitForSingleObject(m_reader->thread, 0) == WAIT_TIMEOUT) {
    if (std::chrono::steady_clock::now() >= until) {
      // The read cannot be woken: the thread still refers to its reader, and
      // the program's end ends it.
      static_cast<void>(m_reader.release());
      return;
    }
    ::CancelSynchronousIo(m_reader->thread);
    ::WaitForSingleObject(m_reader->thread, 1);
  }
  m_reader.reset();
}

}  // namespace kv
