#pragma once
// A plain client for the dashboard's tests: raw requests in, bytes out,
// every read bounded so that a fault fails a test instead of hanging it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Before Asio: 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>

namespace kvdash::test {

class HttpClient {
 public:
  // Connects to host:port; false when refused.
  bool connect(uint16_t port, const std::string& host = "127.0.0.1");
  void send(const std::string& bytes);
  // What came until `done` holds of it, the server closed, or `limit` passed.
  std::string readUntil(const std::function<bool(const std::string&)>& done,
                        std::chrono::seconds limit = std::chrono::seconds(5));
  std::string readAll() {
    return readUntil([](const std::string&) { return false; });
  }
  bool closedByServer() const { return m_closed; }
  void close();

 private:
  boost::asio::io_context m_io;
  boost::asio::ip::tcp::socket m_socket{m_io};
  std::string m_received;
  bool m_closed = false;
};

// "GET /path HTTP/1.1" with the headers a browser would send, and Connection: close.
std::string request(const std::string& method, const std::string& target,
                    const std::string& extraHeaders = "");
// The body after the header of a whole response.
std::string bodyOf(const std::string& response);
// Each "data:" of the "state" events in `stream`, in order.
std::vector<std::string> stateEvents(const std::string& stream);

}  // namespace kvdash::test
