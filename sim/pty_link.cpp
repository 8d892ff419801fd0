#include "sim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv::sim {
namespace {

std::string systemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Raw 8N1 at the uploader's speed, so that a client that only reads the
// settings finds those of the real device's line.
bool makeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return false;
  }
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

PtyLink::~PtyLink() {
  hangUp();
  removeLink();
}

bool PtyLink::open(std::string& error) {
  m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0) {
    error = systemError("posix_openpt");
    return false;
  }
  if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
    error = systemError("grantpt/unlockpt");
    return false;
  }
  std::vector<char> name(128);
  if (ptsname_r(m_master, name.data(), name.size()) != 0) {
    error = systemError("ptsname");
    return false;
  }
  m_slavePath = name.data();
  m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slave < 0) {
    error = systemError("open " + m_slavePath);
    return false;
  }
  if (!makeRaw(m_slave)) {
    error = systemError("raw mode on " + m_slavePath);
    return false;
  }
  // Without the watch only the lifting of stale exclusive claims is lost.
  m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_watch >= 0 && inotify_add_watch(m_watch, m_slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    ::close(m_watch);
    m_watch = -1;
  }
  const int flags = fcntl(m_master, F_GETFL);
  if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = systemError("non-blocking master");
    return false;
  }
  return true;
}

bool PtyLink::makeLink(const std::string& path, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      error = path + " exists and is not a symbolic link; left as it is";
      return false;
    }
    if (unlink(path.c_str()) != 0) {
      error = systemError("remove old link " + path);
      return false;
    }
  }
  if (symlink(m_slavePath.c_str(), path.c_str()) != 0) {
    error = systemError("symlink " + path);
    return false;
  }
  m_link = path;
  return true;
}

// A real port starts every session empty, and the next session's open must
// not meet the claim of the last one.
void PtyLink::onClientEvents() {
  alignas(inotify_event) std::array<char, 4096> buffer{};
  bool allClosed = false;
  ssize_t length = 0;
  while ((length = read(m_watch, buffer.data(), buffer.size())) > 0) {
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      if ((event->mask & IN_OPEN) != 0) {
        ++m_clients;
      }
      if ((event->mask & IN_CLOSE) != 0 && m_clients > 0 && --m_clients == 0) {
        // Even if the next client has opened since: nothing was sent to it yet.
        tcflush(m_slave, TCIFLUSH);
        allClosed = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // A claim made by a client that has opened since must stay.
  if (allClosed && m_clients == 0) {
    ioctl(m_slave, TIOCNXCL);
  }
}

bool PtyLink::hasClient() {
  if (m_watch < 0) {
    return true;  // cannot tell: assume someone listens
  }
  if (m_clients == 0) {
    onClientEvents();  // an open may be queued but not yet seen
  }
  return m_clients > 0;
}

void PtyLink::hangUp() {
  for (int* fd : {&m_slave, &m_master, &m_watch}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

// FIONREAD alone would miss bytes still on their way into the slave's queue;
// a poll of the slave pushes them through first.
bool PtyLink::hasUnread() const {
  pollfd slave{m_slave, POLLIN, 0};
  return m_slave >= 0 && poll(&slave, 1, 0) > 0 && (slave.revents & POLLIN) != 0;
}

// Only our own link goes: another simulator may have taken the name since.
void PtyLink::removeLink() {
  if (m_link.empty()) {
    return;
  }
  std::vector<char> target(m_slavePath.size() + 2);
  const ssize_t length = readlink(m_link.c_str(), target.data(), target.size());
  if (length >= 0 && std::string(target.data(), static_cast<size_t>(length)) == m_slavePath) {
    unlink(m_link.c_str());
  }
  m_link.clear();
}

}  // namespace kv::sim
