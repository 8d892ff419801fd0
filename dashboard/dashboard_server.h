#pragma once
// The station's live page and read-only API, served from the station's own
// process on a thread of the server's own: the station publishes its state
// and never waits for a browser; each browser gets the newest state as fast
// as it reads, at most a few times a second.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace kvdash {

struct ServerLimits {
  size_t clients = 16;                      // connections at once; more are turned away
  size_t requestBytes = 8 * 1024;           // a request's line and headers
  std::chrono::milliseconds idle{30'000};   // for a request to come in whole
  std::chrono::milliseconds write{10'000};  // for a client to take one reply or event
  std::chrono::milliseconds eventSpacing{200};
};

struct ServerAddress {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port (the tests')
};

class DashboardServer {
 public:
  // Listens before it returns, so that a port that is taken is known before
  // any slot starts; none and `error` when it cannot.
  static std::unique_ptr<DashboardServer> start(const ServerAddress& address,
                                                const ServerLimits& limits, std::string& error);
  ~DashboardServer();  // closes every connection and joins the server's thread
  DashboardServer(const DashboardServer&) = delete;
  DashboardServer& operator=(const DashboardServer&) = delete;

  // The state that /api/state answers and /api/events sends from now on.
  // Any thread; returns without waiting for a client.
  void publish(const nlohmann::json& state);
  // The same with the state's JSON text, on one line.
  void publishText(std::string state);
  uint16_t port() const;

  struct Impl;

 private:
  explicit DashboardServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kvdash
