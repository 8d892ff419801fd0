#pragma once
// The pieces of the server that live on its thread: the state and the
// event streams it feeds (Hub), a connection's requests (HttpSession) and a
// connection that became an event stream (EventClient).

// Before Asio: 1.74's awaitable.hpp uses std::exchange without including it.
#include <utility>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/dashboard_server.h"
#include "dashboard/event_pacer.h"

namespace kvdash {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Holds one of the server's places for connections while it lives.
class ConnectionTicket {
 public:
  explicit ConnectionTicket(std::shared_ptr<size_t> count) : m_count(std::move(count)) {
    ++*m_count;
  }
  ~ConnectionTicket() {
    if (m_count) {
      --*m_count;
    }
  }
  ConnectionTicket(ConnectionTicket&&) = default;
  ConnectionTicket& operator=(ConnectionTicket&&) = delete;

 private:
  std::shared_ptr<size_t> m_count;
};

class EventClient : public std::enable_shared_from_this<EventClient> {
 public:
  EventClient(beast::tcp_stream stream, const ServerLimits& limits, ConnectionTicket ticket)
      : m_stream(std::move(stream)), m_limits(limits), m_ticket(std::move(ticket)) {}
  // The stream's header and first event; watches for the client's leaving.
  void begin(std::string firstBytes);
  // The newest event: sent next, in place of any not yet sent.
  void offer(std::string event);

 private:
  void writeNext();
  void watchForClose();
  void close();

  beast::tcp_stream m_stream;
  const ServerLimits& m_limits;
  ConnectionTicket m_ticket;
  std::string m_inFlight;
  std::optional<std::string> m_pending;
  bool m_writing = false;
  bool m_closed = false;
  char m_byte = 0;
};

class Hub {
 public:
  Hub(net::io_context& io, const ServerLimits& limits)
      : m_io(io), m_limits(limits), m_pacer(limits.eventSpacing), m_timer(io) {}
  const ServerLimits& limits() const { return m_limits; }
  // Any thread.
  void publish(std::string state);
  std::string state() const;
  // The server's thread.
  // A new stream: `header`, then the state as it is now and on every change.
  void add(const std::shared_ptr<EventClient>& client, const std::string& header);

 private:
  void changed();
  void broadcast();

  net::io_context& m_io;
  const ServerLimits m_limits;
  mutable std::mutex m_mutex;
  std::string m_state = "{}";
  std::atomic<bool> m_changePosted{false};
  EventPacer m_pacer;
  net::steady_timer m_timer;
  bool m_timerArmed = false;
  std::vector<std::weak_ptr<EventClient>> m_clients;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Hub& hub, ConnectionTicket ticket)
      : m_stream(std::move(socket)),
        m_hub(hub),
        m_ticket(std::move(ticket)),
        m_buffer(hub.limits().requestBytes) {}
  void run() { readRequest(); }

 private:
  void readRequest();
  void onRead(beast::error_code error);
  void answer(unsigned status, std::string_view type, std::string body, bool keepAlive);
  void startEvents();

  beast::tcp_stream m_stream;
  Hub& m_hub;
  std::optional<ConnectionTicket> m_ticket;
  beast::flat_buffer m_buffer;
  std::optional<http::request_parser<http::empty_body>> m_parser;
  http::response<http::string_body> m_response;
  bool m_head = false;
};

// Lets a restarted station listen again at once on the port its last run
// served, without letting another program take a port in use (per system).
void allowRestart(tcp::acceptor& acceptor);

}  // namespace kvdash
