/*
 * Drives one TCP connection to a server and cuts apart what comes back. connect has to succeed
 * first; then the text built by request goes out through send, and readUntil gathers the reply,
 * from which bodyOf and stateEvents pick parts. Received bytes are kept for the client's whole
 * life, so a later read returns the earlier ones too.
 */
#include "tests/dashboard/http_client.h"

#include <vector>

namespace kvdash::test {

namespace net = boost::asio;

bool HttpClient::connect(uint16_t port, const std::string& host) {
  boost::system::error_code error;
  m_socket.connect({net::ip::make_address(host), port}, error);
  return !error;
}

void HttpClient::send(const std::string& bytes) {
  boost::system::error_code error;
  net::write(m_socket, net::buffer(bytes), error);
}

std::string HttpClient::readUntil(const std::function<bool(const std::string&)>& done,
                                  std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char chunk[4096];
  // `done` is asked before each read, so bytes left by an earlier call can satisfy it without
  // waiting.
  while (!m_closed && !done(m_received) && std::chrono::steady_clock::now() < deadline) {
    bool finished = false;
    m_socket.async_read_some(
        net::buffer(chunk), [&](boost::system::error_code error, size_t count) {
          m_received.append(chunk, count);
          m_closed = m_closed || (error && error != net::error::operation_aborted);
          finished = true;
        });
    m_io.restart();
    m_io.run_until(deadline);
    // The pending read still refers to `chunk` and `finished`, which go out of scope. Cancelling
    // and running the context lets its handler finish first; the resulting operation_aborted does
    // not count as the server closing.
    if (!finished) {
      m_socket.cancel();
      m_io.restart();
      m_io.run();
    }
  }
  return m_received;
}

void HttpClient::close() {
  boost::system::error_code ignored;
  m_socket.shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  m_socket.close(ignored);
}

std::string request(const std::string& method, const std::string& target,
                    const std::string& extraHeaders) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
         "Connection: close\r\n\r\n";
}

std::string bodyOf(const std::string& response) {
  const size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

std::vector<std::string> stateEvents(const std::string& stream) {
  std::vector<std::string> events;
  const std::string start = "event: state\ndata: ";
  for (size_t at = stream.find(start); at != std::string::npos; at = stream.find(start, at + 1)) {
    const size_t data = at + start.size();
    const size_t end = stream.find("\n\n", data);
    if (end == std::string::npos) {
      break;  // not yet whole
    }
    events.push_back(stream.substr(data, end - data));
  }
  return events;
}

}  // namespace kvdash::test
