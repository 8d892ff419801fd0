#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/input_thread.h"

namespace kv {

// A pipe that stop() writes a byte to: the reader waits for it and for its
// input in one poll().
struct InputThread::Reader {
  int readEnd = -1;
  int writeEnd = -1;
  std::thread thread;
  ~Reader() {
    ::close(readEnd);
    ::close(writeEnd);
  }
};

namespace {

void readUntilStopped(int fd, int stopFd, const InputThread::OnBytes& onBytes) {
  char bytes[256];
  for (;;) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (waits[1].revents != 0) {
      return;
    }
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) {
      onBytes(bytes, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      onBytes(bytes, 0);  // the end of the input
      return;
    }
  }
}

}  // namespace

InputThread::InputThread() = default;

InputThread::~InputThread() {
  stop();
}

bool InputThread::start(int fd, OnBytes onBytes) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  m_reader = std::make_unique<Reader>();
  m_reader->readEnd = fds[0];
  m_reader->writeEnd = fds[1];
  // Threads inherit the mask they are started with; the caller's is put back.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    m_reader->thread = std::thread([fd, stopFd = fds[0], onBytes = std::move(onBytes)] {
      readUntilStopped(fd, stopFd, onBytes);
    });
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    m_reader.reset();
    return false;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

void InputThread::stop() {
  if (!m_reader) {
    return;
  }
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(m_reader->writeEnd, &byte, 1);
  m_reader->thread.join();
  m_reader.reset();
}

}  // namespace kv
