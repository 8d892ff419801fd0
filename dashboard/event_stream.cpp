// The event streams: the newest state for each, no faster than the pacer
// lets, and never more than one event waiting for a client that reads
// slowly; a client that takes no event within the write limit is dropped.

#include <algorithm>

#include "dashboard/routes.h"
#include "dashboard/server_parts.h"
#include "platform/clock.h"

namespace kvdash {

// The read starts first, without a limit: the stream's one timer then
// limits only the writes, each set anew while the read waits.
void EventClient::begin(std::string firstBytes) {
  m_stream.expires_never();
  watchForClose();
  m_pending = std::move(firstBytes);
  writeNext();
}

void EventClient::offer(std::string event) {
  if (m_closed) {
    return;
  }
  m_pending = std::move(event);
  if (!m_writing) {
    writeNext();
  }
}

void EventClient::writeNext() {
  if (m_closed || !m_pending) {
    return;
  }
  m_inFlight = std::move(*m_pending);
  m_pending.reset();
  m_writing = true;
  m_stream.expires_after(m_limits.write);
  net::async_write(m_stream, net::buffer(m_inFlight),
                   [self = shared_from_this()](beast::error_code error, size_t) {
                     self->m_writing = false;
                     if (error) {
                       self->close();
                       return;
                     }
                     self->m_stream.expires_never();
                     self->writeNext();
                   });
}

// A browser sends nothing on an event stream: whatever ends this read is its
// leaving (or the write limit's closing).
void EventClient::watchForClose() {
  m_stream.async_read_some(net::buffer(&m_byte, 1),
                           [self = shared_from_this()](beast::error_code error, size_t) {
                             if (error) {
                               self->close();
                             } else {
                               self->watchForClose();
                             }
                           });
}

void EventClient::close() {
  if (!m_closed) {
    m_closed = true;
    beast::error_code ignored;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    m_stream.close();
  }
}

void Hub::publish(std::string state) {
  {
    std::lock_guard lock(m_mutex);
    m_state = std::move(state);
  }
  if (!m_changePosted.exchange(true)) {
    net::post(m_io, [this] { changed(); });
  }
}

std::string Hub::state() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

void Hub::add(const std::shared_ptr<EventClient>& client, const std::string& header) {
  m_clients.push_back(client);
  client->begin(header + stateEvent(state()));
}

void Hub::changed() {
  m_changePosted = false;
  if (m_timerArmed) {
    return;  // the event already due carries this change too
  }
  const std::chrono::nanoseconds now = kv::clock().now();
  const std::chrono::nanoseconds at = m_pacer.sendAt(now);
  if (at <= now) {
    broadcast();
    return;
  }
  m_timerArmed = true;
  m_timer.expires_after(at - now);
  m_timer.async_wait([this](beast::error_code error) {
    m_timerArmed = false;
    if (!error) {
      broadcast();
    }
  });
}

void Hub::broadcast() {
  m_pacer.sent(kv::clock().now());
  const std::string event = stateEvent(state());
  std::erase_if(m_clients, [](const std::weak_ptr<EventClient>& c) { return c.expired(); });
  for (const std::weak_ptr<EventClient>& client : m_clients) {
    if (const auto alive = client.lock()) {
      alive->offer(event);
    }
  }
}

}  // namespace kvdash
