// SendMotData: the image line by line, the device's verdict, the restart.

#include <cstring>
#include <string>
#include <utility>

#include "clock.h"
#include "log_markers.h"
#include "port_reader.h"
#include "protocol.h"
#include "reply_buffer.h"
#include "update_job.h"

namespace {

// Results the worker hands to the progress display.
enum Result {
  kUpdated = 1,
  kResetFailed = 2,
  kDeviceNoVerdict = 6,
};

bool isDeviceReport(int result) {
  return result == 3 || result == 4 || result == 7;
}

// The device can no longer be reached, so no verdict can come.
int portFailed(UpdateJob& job) {
  job.m_strTransferError =
      "the port failed: " + (job.m_hComm ? job.m_hComm->lastErrorText() : "no port");
  return kDeviceNoVerdict;
}

// Sends one line until the device has acknowledged it, at most ten times.
// Returns 0 to go on, or the exchange's result that ends the transfer.
int sendLine(UpdateJob& job, const std::string& buffer) {
  // The port gets the line and its CR; the log shows the LF too.
  const int length = static_cast<int>(buffer.size()) - 1;
  for (int send = 1;; ++send) {
    const int result = job.SendCommand(buffer.c_str(), length);
    if (isDeviceReport(result)) {
      return result;
    }
    if (job.m_nAckLine >= job.m_nLineNo) {
      job.m_nAckLine = job.m_nLineNo;
      return 0;
    }
    if (result == 0 && portGone(job)) {
      return portFailed(job);
    }
    kv::clock().sleepFor(protocol::kResendPause);
    if (send >= protocol::kMaxSendsPerLine) {
      return 0;  // the verdict at the end decides
    }
  }
}

// Every line once at least, in order. Returns 0 when all went out.
int sendLines(UpdateJob& job) {
  std::string buffer;
  for (;;) {
    const MotFile::ReadResult read = job.m_motFile.readLine(job.m_strMotLine);
    if (read == MotFile::ReadResult::End) {
      return 0;
    }
    if (read == MotFile::ReadResult::Error) {
      // The image cannot be sent whole: no verdict can be a success.
      job.m_strTransferError = "reading the image failed: " + job.m_motFile.errorText();
      return kDeviceNoVerdict;
    }
    if (job.m_bStopRequested.load()) {
      job.m_strTransferError = "stopped by the user";
      return kDeviceNoVerdict;
    }
    buffer.assign(job.m_strMotLine);
    buffer += "\r\n";
    const int32_t lineNo = ++job.m_nLineNo;
    if (job.m_nAckLine == lineNo) {
      continue;
    }
    if (int result = sendLine(job, buffer)) {
      return result;
    }
  }
}

// Everything the device says after the last line, until it gives its verdict.
class VerdictWait {
 public:
  explicit VerdictWait(UpdateJob& job) : m_job(job) { m_collected.clear(); }
  // 0 on "DOWNLOAD SUCCESS", else 5 or 6.
  int run(std::string early);

 private:
  int take(const uint8_t* bytes, size_t count);

  UpdateJob& m_job;
  ReplyBuffer m_collected;
  bool m_success = false;
  int m_cycles = 0;
};

int VerdictWait::run(std::string early) {
  ReceiveChunk chunk;
  for (;;) {
    ++m_cycles;
    if (m_success) {
      return 0;
    }
    m_job.m_logFile.write(logmark::kWait1Sec);
    kv::clock().sleepFor(protocol::kVerdictPollPause);
    if (!early.empty()) {
      // Read with the last line's reply: it is the first thing we heard.
      m_job.m_logFile.write(logmark::kReceiveRcvbuf2);
      m_job.m_logFile.writeText(reinterpret_cast<const uint8_t*>(early.data()), early.size());
      if (int result = take(reinterpret_cast<const uint8_t*>(early.data()), early.size())) {
        return result;
      }
      early.clear();
    } else if (pollPort(m_job, chunk) > 0) {
      m_job.m_logFile.write(logmark::kReceiveRcvbuf2);
      m_job.m_logFile.writeText(chunk.bytes.data(), protocol::kReadChunk);
      if (int result = take(chunk.bytes.data(), chunk.count)) {
        return result;
      }
    } else if (portGoneNow(m_job)) {
      return portFailed(m_job);  // the cycles left would only wait
    }
    if (m_cycles >= protocol::kVerdictQuietCycles) {
      return m_success ? 0 : kDeviceNoVerdict;
    }
    if (m_job.m_bStopRequested.load()) {
      m_job.m_strTransferError = "stopped by the user";
      return kDeviceNoVerdict;
    }
  }
}

int VerdictWait::take(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != '\n') {
      m_collected.put(bytes[i]);
    } else if (m_collected.contains(protocol::kTokenDownloadSuccess)) {
      m_success = true;
      m_job.m_logFile.write(logmark::kReceiveChkbuf2);
      m_job.m_logFile.writeText(m_collected.text());
      m_collected.skip();
    } else if (m_collected.contains(protocol::kTokenDownloadError)) {
      m_job.m_logFile.write(logmark::kReceiveChkbuf2);
      m_job.m_logFile.writeText(m_collected.text());
      return 5;
    } else {
      m_cycles = 0;  // a line without a verdict: the device is still talking
      m_collected.put('\n');
    }
  }
  return 0;
}

int resetDevice(UpdateJob& job) {
  kv::clock().sleepFor(protocol::kResetPause);
  job.m_logFile.write(logmark::kSendReset);
  for (const char* command : {protocol::kAttention, protocol::kReset}) {
    if (job.SendCommand(command, static_cast<int>(std::strlen(command))) == 0) {
      job.m_logFile.write(logmark::kResetSendError);
      return kResetFailed;
    }
  }
  return kUpdated;
}

}  // namespace

int SendMotData() {
  UpdateJob& job = g_job;
  job.m_logFile.write(logmark::kMotDataSend);
  job.m_nLineNo = 0;
  // Acknowledgements count for this transfer only: a '.' from the handshake or
  // a count left by an earlier update must not pass over the first line.
  job.m_nAckLine = 0;
  job.m_strTransferError.clear();
  // Only what an image line's exchange kept may be the device's early verdict.
  job.m_strReplyRest.clear();
  if (int result = sendLines(job)) {
    return result;
  }
  job.m_logFile.write(logmark::kEndMotDataSend);
  if (int result = VerdictWait(job).run(std::exchange(job.m_strReplyRest, {}))) {
    return result;
  }
  return resetDevice(job);
}

unsigned UploadThreadProc(void* /*parameter*/) {
  g_uploadResult.store(SendMotData());
  return 0;
}
