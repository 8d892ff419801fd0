#include "bench/dashboard_watchers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kvbench {

namespace {

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) {
    ::close(fd);
  }
  return -1;
}

}  // namespace

bool DashboardWatchers::start(uint16_t port, int count, std::string& error) {
  const std::string request =
      "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
  for (int i = 0; i < count; ++i) {
    const int fd = connectTo(port);
    if (fd < 0 || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) {
      error = "cannot connect to the dashboard on port " + std::to_string(port);
      return false;
    }
    m_threads.emplace_back([this, fd] { read(fd); });
  }
  return true;
}

// Counts "event: state" across reads; a marker split between two reads is
// found once the second comes.
void DashboardWatchers::read(int fd) {
  const std::string marker = "event: state\n";
  std::string tail;
  char chunk[16384];
  while (!m_stop) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) {
      continue;
    }
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) {
      break;
    }
    m_bytes += got;
    std::string text = tail + std::string(chunk, static_cast<size_t>(got));
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
      ++m_events;
    }
    const size_t keep = std::min(text.size(), marker.size() - 1);
    tail = text.substr(text.size() - keep);
  }
  ::close(fd);
}

void DashboardWatchers::stop() {
  m_stop = true;
  for (std::thread& thread : m_threads) {
    thread.join();
  }
  m_threads.clear();
}

uint16_t dashboardPort(const std::string& stationErr) {
  const std::string prefix = "dashboard: http://127.0.0.1:";
  const size_t at = stationErr.find(prefix);
  return at == std::string::npos
             ? 0
             : static_cast<uint16_t>(std::atoi(stationErr.c_str() + at + prefix.size()));
}

}  // namespace kvbench
