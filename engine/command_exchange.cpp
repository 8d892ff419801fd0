// SendCommand: one command or image line out, the device's reply in.

#include <cstring>
#include <optional>
#include <string>

#include "clock.h"
#include "log_markers.h"
#include "port_reader.h"
#include "protocol.h"
#include "reply_buffer.h"
#include "update_job.h"

namespace {

using protocol::kReadChunk;

// "at\r": the device gets a while to wake up; polls at a slow, fixed pace.
ExchangeResult attentionExchange(UpdateJob& job, const char* data) {
  ReplyBuffer reply;
  reply.clear();
  job.m_logFile.writeText(data);
  ReceiveChunk chunk;
  for (int poll = 0; poll < protocol::kAttentionPollLimit; ++poll) {
    kv::clock().sleepFor(protocol::kAttentionPollPause);
    if (pollPort(job, chunk) == 0) {
      if (portGone(job)) {
        break;  // nobody is there to answer
      }
      continue;
    }
    job.m_logFile.write(logmark::kReceiveRcvbuf);
    job.m_logFile.writeText(chunk.bytes.data(), kReadChunk);
    for (size_t i = 0; i < chunk.count; ++i) {
      reply.put(chunk.bytes[i]);
    }
    if (reply.contains(protocol::kTokenAttentionOk)) {
      job.m_logFile.write(logmark::kReceiveChkbuf);
      job.m_logFile.writeText(reply.text());
      return ExchangeResult::Answered;
    }
  }
  job.m_logFile.write(logmark::kIntervalOver);
  return ExchangeResult::NoAnswer;
}

// Every other command and every image line: the reply is complete at a '.', or
// at a line end after "OK", "UPDATE READY" or an erase's "Sect Write".
class ReplyExchange {
 public:
  explicit ReplyExchange(UpdateJob& job) : m_job(job) { m_reply.clear(); }

  ExchangeResult run(const char* data, bool written);

 private:
  enum class State { Waiting, Complete, Erasing };

  // Each returns the result that ends the exchange, or none to go on.
  std::optional<ExchangeResult> scan(const ReceiveChunk& chunk);
  std::optional<ExchangeResult> lineEnd(const ReceiveChunk& chunk, size_t i);
  void complete(const ReceiveChunk& chunk, size_t i);
  void logReply(const char* extraMarker = nullptr);
  bool awaitBytes(std::chrono::nanoseconds lastActivity);

  UpdateJob& m_job;
  ReplyBuffer m_reply;
  State m_state = State::Waiting;
  std::string m_lastReadText;
};

ExchangeResult ReplyExchange::run(const char* data, bool written) {
  if (!written) {
    return ExchangeResult::NoAnswer;  // nothing went out, so nothing will come back
  }
  m_job.m_logFile.writeText(data);
  ReceiveChunk chunk;
  int idle = 0;
  auto lastActivity = kv::clock().now();
  for (;;) {
    ++idle;
    if (m_state == State::Complete) {
      return ExchangeResult::Answered;
    }
    const size_t n = pollPort(m_job, chunk);
    if (n > 0) {
      idle = 0;
      lastActivity = kv::clock().now();
      m_job.m_logFile.write(logmark::kReceiveRcvbuf);
      m_job.m_logFile.writeText(chunk.bytes.data(), kReadChunk);
      m_lastReadText.assign(reinterpret_cast<const char*>(chunk.bytes.data()));
      if (const auto result = scan(chunk)) {
        return *result;
      }
    }
    if (m_state == State::Erasing) {
      kv::clock().sleepFor(protocol::kErasePollPause);
      if (idle == protocol::kEraseIdleLimit) {
        return ExchangeResult::EraseTimeout;
      }
      if (n > 0 || !portGone(m_job)) {
        continue;
      }
    } else if (n > 0 || awaitBytes(lastActivity)) {
      continue;
    }
    m_job.m_logFile.write(logmark::kIntervalOver);
    m_job.m_logFile.write(m_lastReadText);
    return ExchangeResult::NoAnswer;
  }
}

// Waits for the next bytes within the silence limit; false once it has passed
// or the port has gone.
bool ReplyExchange::awaitBytes(std::chrono::nanoseconds lastActivity) {
  if (portGone(m_job)) {
    return false;
  }
  const auto remaining = lastActivity + protocol::kReplySilenceLimit - kv::clock().now();
  if (remaining <= std::chrono::nanoseconds::zero()) {
    return false;
  }
  // Round up so that a wait never ends just short of the limit.
  m_job.m_hComm->waitReadable(std::chrono::ceil<std::chrono::milliseconds>(remaining));
  return true;
}

std::optional<ExchangeResult> ReplyExchange::scan(const ReceiveChunk& chunk) {
  for (size_t i = 0; i < chunk.count; ++i) {
    const uint8_t byte = chunk.bytes[i];
    if (byte == protocol::kAck) {
      complete(chunk, i);
      ++m_job.m_nAckLine;
      m_reply.put(byte);
    } else if (byte != '\n') {
      m_reply.put(byte);
    } else if (const auto result = lineEnd(chunk, i)) {
      return result;
    }
  }
  return std::nullopt;
}

std::optional<ExchangeResult> ReplyExchange::lineEnd(const ReceiveChunk& chunk, size_t i) {
  if (m_reply.contains(protocol::kTokenOk)) {
    complete(chunk, i);
    logReply();
    m_reply.skip();
  } else if (m_reply.contains(protocol::kTokenUpdateReady)) {
    kv::clock().sleepFor(protocol::kReadyPause);
    complete(chunk, i);
    logReply();
    m_reply.skip();
  } else if (m_reply.contains(protocol::kTokenSectErase) && m_state != State::Erasing) {
    m_state = State::Erasing;
    m_job.m_bErasing = true;
    m_job.m_strReplyRest.clear();
    m_reply.put('\n');
    logReply(logmark::kSectErase);
  } else if (m_reply.contains(protocol::kTokenSectWrite) && m_state == State::Erasing) {
    m_job.m_bErasing = false;
    kv::clock().sleepFor(protocol::kSectWritePause);
    logReply(logmark::kWait2Sec);
    complete(chunk, i);
    m_reply.skip();
  } else {
    m_reply.put('\n');
  }
  // "SUM ERROR" holds "ERROR": test it first.
  if (m_reply.contains(protocol::kTokenSumError)) {
    logReply();
    return ExchangeResult::SumError;
  }
  if (m_reply.contains(protocol::kTokenError)) {
    logReply();
    return ExchangeResult::Error;
  }
  return std::nullopt;
}

// The reply is complete. What the same read holds after this byte is kept for
// the wait for the verdict, should this have been the image's last line.
void ReplyExchange::complete(const ReceiveChunk& chunk, size_t i) {
  if (m_state != State::Complete) {
    m_job.m_strReplyRest.assign(reinterpret_cast<const char*>(chunk.bytes.data()) + i + 1,
                                chunk.count - i - 1);
  }
  m_state = State::Complete;
}

void ReplyExchange::logReply(const char* extraMarker) {
  m_job.m_logFile.write(logmark::kReceiveChkbuf);
  m_job.m_logFile.writeText(m_reply.text());
  if (extraMarker) {
    m_job.m_logFile.write(extraMarker);
  }
}

}  // namespace

ExchangeResult UpdateJob::Exchange(const char* data, int length) {
  m_strReplyRest.clear();
  m_logFile.write(logmark::kSendData);
  const bool written =
      m_hComm && length >= 0 &&
      m_hComm->write(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length));
  if (std::strcmp(data, protocol::kAttention) == 0) {
    return attentionExchange(*this, data);
  }
  if (length >= protocol::kShortWriteMin && length <= protocol::kShortWriteMax) {
    kv::clock().sleepFor(protocol::kShortWritePause);
  }
  const ExchangeResult result = ReplyExchange(*this).run(data, written);
  if (result != ExchangeResult::Answered) {
    m_strReplyRest.clear();
  }
  return result;
}

int UpdateJob::SendCommand(const char* data, int length) {
  return static_cast<int>(Exchange(data, length));
}
