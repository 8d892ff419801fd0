// One connection's requests, each read whole within the idle limit and the
// size limit, answered from routes, until the client closes, sends no next
// request in time, or asks for the event stream.

#include <sstream>

#include "dashboard/routes.h"
#include "dashboard/server_parts.h"

namespace kvdash {

namespace {

// Only scripts and styles of the page's own, so that even a text that got
// into the page as markup could run nothing.
constexpr char kPagePolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// A request the parser refused: too large, or not HTTP.
unsigned refusalStatus(beast::error_code error) {
  if (error == http::error::header_limit || error == http::error::buffer_overflow) {
    return 431;
  }
  if (error == http::error::body_limit || error == http::error::unexpected_body) {
    return 413;
  }
  return 400;
}

bool clientLeft(beast::error_code error) {
  return error == http::error::end_of_stream || error == http::error::partial_message ||
         error.category() != http::make_error_code(http::error::header_limit).category();
}

}  // namespace

void HttpSession::readRequest() {
  m_parser.emplace();
  m_parser->header_limit(static_cast<std::uint32_t>(m_hub.limits().requestBytes));
  m_parser->body_limit(0);
  m_stream.expires_after(m_hub.limits().idle);
  http::async_read(
      m_stream, m_buffer, *m_parser,
      [self = shared_from_this()](beast::error_code error, size_t) { self->onRead(error); });
}

void HttpSession::onRead(beast::error_code error) {
  if (error && clientLeft(error)) {
    beast::error_code ignored;
    m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return;
  }
  if (error) {
    answer(refusalStatus(error), "text/plain; charset=utf-8", "bad request\n", false);
    return;
  }
  const http::request<http::empty_body>& request = m_parser->get();
  m_head = request.method() == http::verb::head;
  Reply reply = route(request.method_string(), request.target(),
                      request[http::field::accept_language], m_hub.state());
  if (reply.events && !m_head) {
    startEvents();
    return;
  }
  answer(reply.status, reply.contentType, std::move(reply.body), request.keep_alive());
}

void HttpSession::answer(unsigned status, std::string_view type, std::string body, bool keepAlive) {
  m_response = {};
  m_response.result(status);
  m_response.version(11);
  m_response.set(http::field::server, "kvuploader-cli");
  m_response.set(http::field::content_type, type);
  m_response.set(http::field::cache_control, "no-store");
  m_response.set("X-Content-Type-Options", "nosniff");
  m_response.set("Content-Security-Policy", kPagePolicy);
  if (status == 405) {
    m_response.set(http::field::allow, "GET, HEAD");
  }
  m_response.body() = std::move(body);
  m_response.keep_alive(keepAlive);
  m_response.prepare_payload();
  if (m_head) {
    const auto length = m_response.body().size();
    m_response.body().clear();
    m_response.content_length(length);
  }
  m_stream.expires_after(m_hub.limits().write);
  http::async_write(m_stream, m_response,
                    [self = shared_from_this(), keepAlive](beast::error_code error, size_t) {
                      if (!error && keepAlive) {
                        self->readRequest();
                        return;
                      }
                      beast::error_code ignored;
                      self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                    });
}

void HttpSession::startEvents() {
  http::response<http::empty_body> header{http::status::ok, 11};
  header.set(http::field::server, "kvuploader-cli");
  header.set(http::field::content_type, "text/event-stream");
  header.set(http::field::cache_control, "no-store");
  header.set("X-Content-Type-Options", "nosniff");
  header.keep_alive(false);
  std::ostringstream text;
  text << header;
  m_stream.expires_never();
  auto client =
      std::make_shared<EventClient>(std::move(m_stream), m_hub.limits(), std::move(*m_ticket));
  m_ticket.reset();
  // A browser that lost the stream asks again after this many milliseconds.
  m_hub.add(client, text.str() + "retry: 2000\n\n");
}

}  // namespace kvdash
