// SendMotData: the image line by line, the device's verdict, the restart.

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/log_markers.h"
#include "engine/port_reader.h"
#include "engine/protocol.h"
#include "engine/reply_scanner.h"
#include "engine/update_job.h"
#include "platform/clock.h"
#include "texts/en.h"

namespace {

using texts::en::kStoppedByUser;

// None goes on to the next line or step; a result ends the transfer.
using Verdict = std::optional<UploadResult>;

// The device's own report on a line ends the transfer with it.
Verdict deviceReport(ExchangeResult result) {
  switch (result) {
    case ExchangeResult::NoAnswer:
    case ExchangeResult::Answered:
      return std::nullopt;
    case ExchangeResult::SumError:
      return UploadResult::SumError;
    case ExchangeResult::Error:
      return UploadResult::Error;
    case ExchangeResult::DownloadError:
      return UploadResult::DownloadError;
    case ExchangeResult::EraseTimeout:
      return UploadResult::EraseTimeout;
  }
  return std::nullopt;
}

std::string portFailedText(const UpdateJob& job) {
  return texts::en::portFailed(job.m_hComm ? job.m_hComm->lastErrorText() : texts::en::kNoPort);
}

// The device can no longer be reached, so no verdict can come.
UploadResult portFailed(UpdateJob& job) {
  job.m_strTransferError = portFailedText(job);
  return UploadResult::NoVerdict;
}

// When the device last answered a send of an image line.
using AnswerTime = std::chrono::nanoseconds;

// Why a send without answer ends the transfer; empty when it does not.
std::string unansweredEnd(const UpdateJob& job, AnswerTime lastAnswer) {
  if (stopRequested(job)) {
    return kStoppedByUser;
  }
  if (portGone(job)) {
    return portFailedText(job);
  }
  if (kv::clock().now() - lastAnswer >= protocol::kDeviceSilentLimit) {
    return texts::en::deviceSilentFor(protocol::kDeviceSilentLimit / std::chrono::seconds(1));
  }
  return {};
}

// Sends one line until the device has acknowledged it, at most ten times.
Verdict sendLine(UpdateJob& job, const std::string& buffer, AnswerTime& lastAnswer) {
  // The port gets the line and its CR; the log shows the LF too.
  const int length = static_cast<int>(buffer.size()) - 1;
  for (int send = 1;; ++send) {
    job.m_nResends += send > 1 ? 1 : 0;
    const ExchangeResult result = job.Exchange(buffer.c_str(), length);
    if (const Verdict report = deviceReport(result)) {
      return report;
    }
    if (result == ExchangeResult::NoAnswer) {
      if (std::string why = unansweredEnd(job, lastAnswer); !why.empty()) {
        job.m_strTransferError = std::move(why);
        return UploadResult::NoVerdict;
      }
    } else {
      lastAnswer = kv::clock().now();
    }
    if (job.m_nAckLine >= job.m_nLineNo) {
      job.m_nAckLine = job.m_nLineNo;
      return std::nullopt;
    }
    pauseUnlessStopped(job, protocol::kResendPause);
    if (send >= protocol::kMaxSendsPerLine) {
      ++job.m_nUnackedLines;
      return std::nullopt;  // the verdict at the end decides
    }
  }
}

// A build or a copy over the file while it is sent: what the device holds is
// a mix, whatever it says of it, so the update must end before the reset.
Verdict imageChanged(UpdateJob& job) {
  job.m_strTransferError = texts::en::kImageChanged;
  return UploadResult::NoVerdict;
}

// Every line once at least, in order. None when all went out.
Verdict sendLines(UpdateJob& job) {
  std::string buffer;
  AnswerTime lastAnswer = kv::clock().now();
  kv::image::ImageSnapshot::Follower counted(job.m_motSnapshot);
  for (;;) {
    const MotFile::ReadResult read = job.m_motFile.readLine(job.m_strMotLine);
    if (read == MotFile::ReadResult::End) {
      return counted.atEnd() ? Verdict() : imageChanged(job);
    }
    if (read == MotFile::ReadResult::Error) {
      // The image cannot be sent whole: no verdict can be a success.
      job.m_strTransferError = texts::en::imageReadFailed(job.m_motFile.errorText());
      return UploadResult::NoVerdict;
    }
    if (read == MotFile::ReadResult::TooLong || !counted.next(job.m_strMotLine)) {
      return imageChanged(job);
    }
    if (stopRequested(job)) {
      job.m_strTransferError = kStoppedByUser;
      return UploadResult::NoVerdict;
    }
    buffer.assign(job.m_strMotLine);
    buffer += "\r\n";
    const int32_t lineNo = ++job.m_nLineNo;
    if (job.m_nAckLine == lineNo) {
      continue;
    }
    if (const Verdict result = sendLine(job, buffer, lastAnswer)) {
      return result;
    }
  }
}

// Everything the device says after the last line, until it gives its verdict.
class VerdictWait {
 public:
  explicit VerdictWait(UpdateJob& job) : m_job(job) {}
  // None on "DOWNLOAD SUCCESS".
  Verdict run(std::string early);

 private:
  Verdict take(const uint8_t* bytes, size_t count);
  void logCollected();

  UpdateJob& m_job;
  ReplyScanner m_collected{ExchangeKind::VerdictWait};
  bool m_success = false;
  int m_cycles = 0;
  const std::chrono::nanoseconds m_start = kv::clock().now();
};

Verdict VerdictWait::run(std::string early) {
  ReceiveChunk chunk;
  for (;;) {
    ++m_cycles;
    if (m_success) {
      return std::nullopt;
    }
    m_job.m_logFile.write(logmark::kWait1Sec);
    pauseUnlessStopped(m_job, protocol::kVerdictPollPause);
    if (!early.empty()) {
      // Read with the last line's reply, and logged there: it is the first
      // thing we heard, taken in before what this cycle reads.
      if (const Verdict result =
              take(reinterpret_cast<const uint8_t*>(early.data()), early.size())) {
        return result;
      }
      early.clear();
    }
    if (m_success) {
      // The verdict came with the last '.': nothing more is needed of the port.
    } else if (pollPort(m_job, chunk) > 0) {
      m_job.m_logFile.write(logmark::kReceiveRcvbuf2);
      m_job.m_logFile.write(receivedBytes(chunk));
      if (const Verdict result = take(chunk.bytes.data(), chunk.count)) {
        return result;
      }
    } else if (portGoneNow(m_job)) {
      return portFailed(m_job);  // the cycles left would only wait
    }
    const bool tooLong = kv::clock().now() - m_start >= protocol::kVerdictWaitLimit;
    if (m_cycles >= protocol::kVerdictQuietCycles || (tooLong && !m_success)) {
      return m_success ? Verdict() : UploadResult::NoVerdict;
    }
    if (stopRequested(m_job)) {
      m_job.m_strTransferError = kStoppedByUser;
      return UploadResult::NoVerdict;
    }
  }
}

Verdict VerdictWait::take(const uint8_t* bytes, size_t count) {
  m_collected.feed(bytes, count);
  while (const auto event = m_collected.next()) {
    switch (*event) {
      case ReplyEvent::DownloadSuccess:
        m_success = true;
        logCollected();
        break;
      case ReplyEvent::DownloadError:
        logCollected();
        return UploadResult::DownloadError;
      case ReplyEvent::Other:
        m_cycles = 0;  // a line without a verdict: the device is still talking
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

void VerdictWait::logCollected() {
  m_job.m_logFile.write(logmark::kReceiveChkbuf2);
  m_job.m_logFile.writeText(m_collected.text());
}

UploadResult resetDevice(UpdateJob& job) {
  pauseUnlessStopped(job, protocol::kResetPause);
  job.m_logFile.write(logmark::kSendReset);
  for (const char* command : {protocol::kAttention, protocol::kReset}) {
    if (job.Exchange(command, static_cast<int>(std::strlen(command))) == ExchangeResult::NoAnswer) {
      job.m_logFile.write(logmark::kResetSendError);
      return UploadResult::ResetFailed;
    }
  }
  return UploadResult::Updated;
}

}  // namespace

UploadResult TransferImage() {
  UpdateJob& job = g_job;
  job.m_logFile.write(logmark::kMotDataSend);
  job.m_nLineNo = 0;
  // Acknowledgements count for this transfer only: a '.' from the handshake or
  // a count left by an earlier update must not pass over the first line.
  job.m_nAckLine = 0;
  job.m_nResends = job.m_nUnackedLines = job.m_nEraseReplies = 0;
  job.m_strTransferError.clear();
  // Only what an image line's exchange kept may be the device's early verdict.
  job.m_strReplyRest.clear();
  if (const Verdict result = sendLines(job)) {
    return *result;
  }
  job.m_logFile.write(logmark::kEndMotDataSend);
  if (const Verdict result = VerdictWait(job).run(std::exchange(job.m_strReplyRest, {}))) {
    return *result;
  }
  return resetDevice(job);
}

int SendMotData() {
  return static_cast<int>(TransferImage());
}

unsigned UploadThreadProc(void* /*parameter*/) {
  const int result = SendMotData();
  // What came after the last exchange (the verdict wait, its end) is on disk
  // before anyone learns the result.
  g_job.m_logFile.flush();
  g_uploadResult.store(result);
  return 0;
}
