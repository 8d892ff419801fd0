// The device's tokens, found in the order the exchange has always found them.

#include "engine/reply_scanner.h"

#include "engine/protocol.h"

void ReplyScanner::feed(const uint8_t* bytes, size_t count) {
  m_read.assign(reinterpret_cast<const char*>(bytes), count);
  m_at = 0;
}

std::optional<ReplyEvent> ReplyScanner::next() {
  if (m_skipPending) {
    m_skipPending = false;
    m_reply.skip();
  }
  if (m_errorTestPending) {
    m_errorTestPending = false;
    if (const auto event = errorAfterLineEnd()) {
      return event;
    }
  }
  if (m_kind == ExchangeKind::Attention) {
    return nextAttention();
  }
  while (m_at < m_read.size()) {
    const auto byte = static_cast<uint8_t>(m_read[m_at++]);
    if (byte == 0) {
      continue;  // it would end the text and hide what follows; the log has it
    }
    if (byte == protocol::kAck && m_kind == ExchangeKind::Reply) {
      complete();
      m_reply.put(byte);
      return ReplyEvent::Ack;
    }
    if (byte != '\n') {
      m_reply.put(byte);
    } else {
      return m_kind == ExchangeKind::Reply ? lineEnd() : verdictLineEnd();
    }
  }
  return std::nullopt;
}

// The attention reply is tested once a read, on everything received so far.
std::optional<ReplyEvent> ReplyScanner::nextAttention() {
  if (m_at >= m_read.size()) {
    return std::nullopt;
  }
  for (; m_at < m_read.size(); ++m_at) {
    if (m_read[m_at] != 0) {
      m_reply.put(static_cast<uint8_t>(m_read[m_at]));
    }
  }
  if (m_reply.contains(protocol::kTokenAttentionOk)) {
    return ReplyEvent::AttentionOk;
  }
  return std::nullopt;
}

// Where a line end completes the reply its place stays zero, so the text the
// tests see ends there for the rest of the exchange.
std::optional<ReplyEvent> ReplyScanner::lineEnd() {
  m_errorTestPending = true;
  if (m_reply.contains(protocol::kTokenOk)) {
    complete();
    m_skipPending = true;
    return ReplyEvent::Ok;
  }
  if (m_reply.contains(protocol::kTokenUpdateReady)) {
    complete();
    m_skipPending = true;
    return ReplyEvent::Ready;
  }
  if (m_reply.contains(protocol::kTokenSectErase) && m_state != State::Erasing) {
    m_state = State::Erasing;
    m_rest.clear();  // the reply goes on: what followed no longer ends it
    m_reply.put('\n');
    return ReplyEvent::Erase;
  }
  if (m_reply.contains(protocol::kTokenSectWrite) && m_state == State::Erasing) {
    complete();
    m_skipPending = true;
    return ReplyEvent::Write;
  }
  m_reply.put('\n');
  return ReplyEvent::Other;
}

std::optional<ReplyEvent> ReplyScanner::errorAfterLineEnd() {
  // "SUM ERROR" holds "ERROR": test it first.
  if (m_reply.contains(protocol::kTokenSumError)) {
    return ReplyEvent::SumError;
  }
  // The device's verdict on the image, wherever it arrives.
  if (m_reply.contains(protocol::kTokenDownloadError)) {
    return ReplyEvent::DownloadError;
  }
  if (m_reply.contains(protocol::kTokenError)) {
    return ReplyEvent::Error;
  }
  return std::nullopt;
}

// "DOWNLOAD SUCCESS" is tested first, and once found it stays the text.
std::optional<ReplyEvent> ReplyScanner::verdictLineEnd() {
  if (m_reply.contains(protocol::kTokenDownloadSuccess)) {
    m_skipPending = true;
    return ReplyEvent::DownloadSuccess;
  }
  if (m_reply.contains(protocol::kTokenDownloadError)) {
    return ReplyEvent::DownloadError;
  }
  m_reply.put('\n');
  return ReplyEvent::Other;
}

void ReplyScanner::complete() {
  if (m_state != State::Complete) {
    m_rest = m_read.substr(m_at);
  }
  m_state = State::Complete;
}
