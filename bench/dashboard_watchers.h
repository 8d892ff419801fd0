#pragma once
// Browsers on a station's dashboard, for the soak: each holds /api/events
// open and reads every event as it comes, on a thread of its own.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kvbench {

class DashboardWatchers {
 public:
  DashboardWatchers() = default;
  ~DashboardWatchers() { stop(); }
  DashboardWatchers(const DashboardWatchers&) = delete;
  DashboardWatchers& operator=(const DashboardWatchers&) = delete;
  // `count` clients on 127.0.0.1:`port`; false with `error` when one cannot connect.
  bool start(uint16_t port, int count, std::string& error);
  void stop();
  // State events read so far, by all of them.
  int64_t events() const { return m_events.load(); }
  int64_t bytes() const { return m_bytes.load(); }

 private:
  void read(int socket);

  std::vector<std::thread> m_threads;
  std::atomic<bool> m_stop{false};
  std::atomic<int64_t> m_events{0};
  std::atomic<int64_t> m_bytes{0};
};

// The port of "dashboard: http://127.0.0.1:PORT/" in a station's stderr; 0 without one.
uint16_t dashboardPort(const std::string& stationErr);

}  // namespace kvbench
