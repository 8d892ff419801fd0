#pragma once
// The device side of a pseudo-terminal for port tests: the test holds the
// master and plays the device, the port under test opens the slave by its
// path. On Linux the master's tcgetattr() shows the slave's settings, which
// lets a test see exactly what the port did to the line.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace kvtest {

class PtyMaster {
 public:
  PtyMaster() : m_fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (m_fd >= 0 && ::grantpt(m_fd) == 0 && ::unlockpt(m_fd) == 0) {
      m_slavePath = ::ptsname(m_fd);
    }
  }
  ~PtyMaster() { close(); }
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  int fd() const { return m_fd; }
  // Empty when the pseudo-terminal could not be set up.
  const std::string& slavePath() const { return m_slavePath; }

  // Hangs the slave up, as a pulled USB adapter would.
  void close() {
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }

  // What the next program to open the slave would find; false on failure.
  bool slaveSettings(termios& tio) const { return ::tcgetattr(m_fd, &tio) == 0; }

 private:
  int m_fd;
  std::string m_slavePath;
};

}  // namespace kvtest
