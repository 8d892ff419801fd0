// SendCommand: one command or image line out, the device's reply in.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/log_markers.h"
#include "engine/port_reader.h"
#include "engine/protocol.h"
#include "engine/reply_scanner.h"
#include "engine/update_job.h"
#include "platform/clock.h"

namespace {

// "at\r": the device gets a while to wake up; polls at a slow, fixed pace.
// Nothing can answer a command that never went out, so a failed write ends the
// exchange at once, as it does a line's.
ExchangeResult attentionExchange(UpdateJob& job, const char* data, bool written) {
  if (!written) {
    return ExchangeResult::NoAnswer;
  }
  ReplyScanner reply(ExchangeKind::Attention);
  job.m_logFile.writeText(data);
  ReceiveChunk chunk;
  for (int poll = 0; poll < protocol::kAttentionPollLimit; ++poll) {
    pauseUnlessStopped(job, protocol::kAttentionPollPause);
    if (stopRequested(job)) {
      return ExchangeResult::NoAnswer;  // the user ended the update, not the device
    }
    if (pollPort(job, chunk) == 0) {
      if (portGoneNow(job)) {
        break;  // nobody is there to answer
      }
      continue;
    }
    job.m_logFile.write(logmark::kReceiveRcvbuf);
    job.m_logFile.write(receivedBytes(chunk));
    reply.feed(chunk.bytes.data(), chunk.count);
    if (reply.next() == ReplyEvent::AttentionOk) {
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
  explicit ReplyExchange(UpdateJob& job) : m_job(job) {}

  ExchangeResult run(const char* data, bool written);

 private:
  using State = ReplyScanner::State;

  // Each returns the result that ends the exchange, or none to go on.
  std::optional<ExchangeResult> scan(const ReceiveChunk& chunk);
  std::optional<ExchangeResult> take(ReplyEvent event);
  void logReply(const char* extraMarker = nullptr);
  bool keepWaiting(bool gotBytes, std::chrono::nanoseconds lastActivity);
  bool stopGraceOver();

  UpdateJob& m_job;
  ReplyScanner m_scanner{ExchangeKind::Reply};
  std::string m_lastRead;  // logged again after "[INTERVAL OVER]"
  const std::chrono::nanoseconds m_sent = kv::clock().now();
  std::optional<std::chrono::nanoseconds> m_eraseStart;  // the first "Sect Erase"
  std::optional<std::chrono::nanoseconds> m_stopSeen;
};

ExchangeResult ReplyExchange::run(const char* data, bool written) {
  if (!written) {
    return ExchangeResult::NoAnswer;  // nothing went out, so nothing will come back
  }
  m_job.m_logFile.writeText(data);
  ReceiveChunk chunk;
  int idle = 0;
  auto lastActivity = m_sent;
  for (;;) {
    ++idle;
    if (m_scanner.state() == State::Complete) {
      m_job.m_strReplyRest = m_scanner.rest();
      return ExchangeResult::Answered;
    }
    const size_t n = pollPort(m_job, chunk);
    if (n > 0) {
      idle = 0;
      lastActivity = kv::clock().now();
      m_job.m_logFile.write(logmark::kReceiveRcvbuf);
      m_job.m_logFile.write(receivedBytes(chunk));
      m_lastRead.assign(receivedBytes(chunk));
      if (const auto result = scan(chunk)) {
        return *result;
      }
    }
    // A stop still takes in what the device says at once, so that the kept
    // log holds the reply to the last line sent.
    if (m_scanner.state() == State::Complete) {
      continue;
    }
    if (stopRequested(m_job) && stopGraceOver()) {
      return ExchangeResult::NoAnswer;  // the user ended the update, not the device
    }
    if (m_scanner.state() == State::Erasing) {
      pauseUnlessStopped(m_job, protocol::kErasePollPause);
      if (idle == protocol::kEraseIdleLimit ||
          kv::clock().now() - *m_eraseStart >= protocol::kEraseLimit) {
        return ExchangeResult::EraseTimeout;
      }
      if (n > 0 || !portGoneNow(m_job)) {
        continue;
      }
    } else if (keepWaiting(n > 0, lastActivity)) {
      continue;
    }
    m_job.m_logFile.write(logmark::kIntervalOver);
    m_job.m_logFile.write(m_lastRead);
    return ExchangeResult::NoAnswer;
  }
}

bool ReplyExchange::stopGraceOver() {
  if (m_scanner.state() == State::Erasing) {
    return true;
  }
  const auto now = kv::clock().now();
  if (!m_stopSeen) {
    m_stopSeen = now;
  }
  return now - *m_stopSeen >= protocol::kStopReplyGrace;
}

// Waits for the next bytes, a slice at a time; false once the silence limit or
// the reply's own limit has passed, or the port has gone.
bool ReplyExchange::keepWaiting(bool gotBytes, std::chrono::nanoseconds lastActivity) {
  const auto deadline =
      std::min(lastActivity + protocol::kReplySilenceLimit, m_sent + protocol::kReplyLimit);
  const auto remaining = deadline - kv::clock().now();
  if (remaining <= std::chrono::nanoseconds::zero()) {
    return false;
  }
  if (gotBytes) {
    return true;  // more may be queued already
  }
  if (portGone(m_job)) {
    return false;
  }
  // Round up so that a wait never ends just short of the limit. A wait that
  // failed (a hang-up) fails again at once: going round would spin until the
  // silence limit.
  const auto wait =
      std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), protocol::kStopCheckPeriod);
  return m_job.m_hComm->waitReadable(wait) || m_job.m_hComm->lastError() == kv::PortError::None;
}

std::optional<ExchangeResult> ReplyExchange::scan(const ReceiveChunk& chunk) {
  m_scanner.feed(chunk.bytes.data(), chunk.count);
  while (const auto event = m_scanner.next()) {
    if (const auto result = take(*event)) {
      return result;
    }
  }
  return std::nullopt;
}

std::optional<ExchangeResult> ReplyExchange::take(ReplyEvent event) {
  switch (event) {
    case ReplyEvent::Ack:
      ++m_job.m_nAckLine;
      break;
    case ReplyEvent::Ready:
      pauseUnlessStopped(m_job, protocol::kReadyPause);
      logReply();
      break;
    case ReplyEvent::Ok:
      logReply();
      break;
    case ReplyEvent::Erase:
      ++m_job.m_nEraseReplies;
      if (!m_eraseStart) {
        m_eraseStart = kv::clock().now();
      }
      m_job.m_bErasing = true;
      logReply(logmark::kSectErase);
      break;
    case ReplyEvent::Write:
      m_job.m_bErasing = false;
      pauseUnlessStopped(m_job, protocol::kSectWritePause);
      logReply(logmark::kWait2Sec);
      break;
    case ReplyEvent::SumError:
      logReply();
      return ExchangeResult::SumError;
    case ReplyEvent::DownloadError:
      logReply();
      return ExchangeResult::DownloadError;
    case ReplyEvent::Error:
      logReply();
      return ExchangeResult::Error;
    case ReplyEvent::AttentionOk:
    case ReplyEvent::DownloadSuccess:
    case ReplyEvent::Other:
      break;
  }
  return std::nullopt;
}

void ReplyExchange::logReply(const char* extraMarker) {
  m_job.m_logFile.write(logmark::kReceiveChkbuf);
  m_job.m_logFile.writeText(m_scanner.text());
  if (extraMarker) {
    m_job.m_logFile.write(extraMarker);
  }
}

ExchangeResult exchange(UpdateJob& job, ExchangeKind kind, const char* data, int length) {
  job.m_strReplyRest.clear();
  job.m_logFile.write(logmark::kSendData);
  const bool written =
      job.m_hComm && length >= 0 &&
      job.m_hComm->write(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length));
  if (kind == ExchangeKind::Attention) {
    return attentionExchange(job, data, written);
  }
  if (length >= protocol::kShortWriteMin && length <= protocol::kShortWriteMax) {
    pauseUnlessStopped(job, protocol::kShortWritePause);
  }
  const ExchangeResult result = ReplyExchange(job).run(data, written);
  if (result != ExchangeResult::Answered) {
    job.m_strReplyRest.clear();
  }
  return result;
}

}  // namespace

ExchangeResult UpdateJob::Exchange(const char* data, int length) {
  // The one place the command decides its exchange: exactly "at\r" is the
  // attention, whatever its length says.
  const ExchangeKind kind =
      std::strcmp(data, protocol::kAttention) == 0 ? ExchangeKind::Attention : ExchangeKind::Reply;
  const ExchangeResult result = exchange(*this, kind, data, length);
  // The exchange's entries go to the disk together, so that a log cut short
  // (a signal, a failure box still up) ends between two exchanges.
  m_logFile.flush();
  return result;
}

int UpdateJob::SendCommand(const char* data, int length) {
  return static_cast<int>(Exchange(data, length));
}
