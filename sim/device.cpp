#include "sim/device.h"

#include "image/srecord.h"

namespace kv::sim {
namespace {

constexpr std::string_view kOk = "OK\r\n";
constexpr std::string_view kError = "ERROR\r\n";
constexpr std::string_view kSumError = "SUM ERROR\r\n";
constexpr size_t kNoiseLength = 40;
// The garbage lands a little after the '.', so that it usually reaches the
// uploader in its next exchange rather than together with the '.'.
constexpr Micros kNoiseDelay{1000};

// Adds bytes to the reply: without a pause they join the previous write.
void emit(Reply& reply, std::string_view bytes, Micros delay = Micros{0}) {
  if (delay == Micros{0} && !reply.chunks.empty()) {
    reply.chunks.back().bytes += bytes;
    return;
  }
  reply.chunks.push_back(Chunk{delay, std::string(bytes)});
}

}  // namespace

Device::Device(DeviceOptions options) : m_options(std::move(options)), m_random(m_options.seed) {}

std::vector<Reply> Device::receive(std::string_view bytes) {
  std::vector<Reply> replies;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    // CR LF from a terminal ends one line, not two.
    const bool lfAfterCr = byte == '\n' && m_afterCr;
    m_afterCr = byte == '\r';
    if (lfAfterCr) {
      continue;
    }
    if (byte != '\r') {
      if (m_line.size() < kMaxLine) {
        m_line.push_back(byte);
      } else {
        m_overflow = true;
      }
      continue;
    }
    Reply reply = handleLine(m_line, m_overflow);
    m_line.clear();
    m_overflow = false;
    if (m_options.silent) {
      reply.chunks.clear();
    }
    reply.end = i;
    replies.push_back(std::move(reply));
  }
  return replies;
}

Reply Device::handleLine(std::string_view line, bool overflow) {
  if (m_hungUp || m_mute) {
    return {};
  }
  if (!overflow && (line == "at" || line.starts_with("!!"))) {
    return handleCommand(line);
  }
  if (m_downloading) {
    return handleImageLine(line, overflow);
  }
  Reply reply;
  if (!line.empty() || overflow) {
    emit(reply, kError);
  }
  return reply;
}

Reply Device::handleCommand(std::string_view line) {
  Reply reply;
  if (line == "at") {
    emit(reply, m_options.atNoCrlf ? "OK" : kOk);
  } else if (line == "!!download2cf") {
    startDownload();
    emit(reply, m_options.downloadReplyOk ? kOk : "UPDATE READY\r\n");
  } else if (line == "!!reset") {
    if (m_options.ignoreReset) {
      return reply;
    }
    m_downloading = false;
    reply.flashed = true;
    emit(reply, kOk);
  } else {
    emit(reply, kError);
  }
  return reply;
}

void Device::startDownload() {
  m_downloading = true;
  m_failed = false;
  m_lineNo = 0;
  m_arrivals = 0;
  m_lastImageLine.clear();
  m_erased.clear();
  m_image.clear();
  m_header.clear();
  m_entry.reset();
}

Reply Device::handleImageLine(std::string_view line, bool overflow) {
  const bool resend = m_lineNo > 0 && !overflow && line == m_lastImageLine;
  if (!resend) {
    ++m_lineNo;
    m_arrivals = 0;
    m_lastImageLine = overflow ? std::string() : std::string(line);
  }
  ++m_arrivals;
  Reply reply;
  if (m_lineNo == m_options.hangupAt) {
    m_hungUp = true;
    reply.hangUp = true;
  } else if (m_lineNo == m_options.muteAt) {
    m_mute = true;
  } else if (m_lineNo == m_options.chatterAt) {
    m_mute = true;
    for (int i = 0; i < kBannerCount; ++i) {
      emit(reply, kBanner, kBannerPeriod);
    }
  } else if (overflow || m_lineNo == m_options.errorAt) {
    m_failed = true;
    emit(reply, kError);
  } else if (m_lineNo == m_options.sumErrorAt) {
    m_failed = true;
    emit(reply, kSumError);
  } else if (line.empty()) {
    acknowledge(reply);
  } else {
    handleRecord(reply, line);
  }
  if (m_noiseDue) {
    m_noiseDue = false;
    emit(reply, noise(), kNoiseDelay);
  }
  return reply;
}

void Device::handleRecord(Reply& reply, std::string_view line) {
  srec::ParseResult parsed = srec::parseSRecord(line);
  if (!parsed.ok()) {
    m_failed = true;
    emit(reply, parsed.fault == srec::Fault::checksum ? kSumError : kError);
    return;
  }
  srec::Record& record = parsed.record;
  if (srec::isDataRecord(record.type)) {
    if (!eraseSectors(reply, record.address, record.data.size())) {
      return;
    }
    m_image.write(record.address, record.data);
  } else if (record.type == 0) {
    m_header = std::move(record.data);
  } else if (srec::isTerminationRecord(record.type)) {
    m_entry = record.address;
  }
  acknowledge(reply);
  if (srec::isTerminationRecord(record.type)) {
    sendVerdict(reply);
  }
}

// Announces the erase of every sector the data reaches for the first time in
// this download; false when the erase never ends (--erase-hang).
bool Device::eraseSectors(Reply& reply, uint32_t address, size_t length) {
  if (m_options.sectorSize == 0 || length == 0) {
    return true;
  }
  const uint64_t last = (uint64_t{address} + length - 1) / m_options.sectorSize;
  for (uint64_t sector = address / m_options.sectorSize; sector <= last; ++sector) {
    if (m_erased.contains(static_cast<uint32_t>(sector))) {
      continue;
    }
    emit(reply, "Sect Erase\r\n");
    if (m_options.eraseHang) {
      m_failed = true;
      return false;
    }
    // The '.' goes out in the same write as "Sect Write", as the flash
    // driver reports both at once.
    emit(reply, "Sect Write\r\n", m_options.eraseTime);
    m_erased.insert(static_cast<uint32_t>(sector));
  }
  return true;
}

void Device::acknowledge(Reply& reply) {
  const bool dropListed = m_arrivals == 1 && m_options.dropAcks.contains(m_lineNo);
  // Draw only when asked, so that a seed gives the same losses whatever else is on.
  const bool dropRandom = m_options.dropRate > 0 &&
                          static_cast<double>(m_random() >> 11) * 0x1.0p-53 < m_options.dropRate;
  if (dropListed || dropRandom) {
    return;
  }
  emit(reply, ".");
  ++m_ackCount;
  m_noiseDue = m_options.noiseEvery > 0 && m_ackCount % m_options.noiseEvery == 0;
}

void Device::sendVerdict(Reply& reply) {
  if (m_options.noVerdict) {
    return;
  }
  const bool success = !m_failed && !m_options.downloadError;
  emit(reply, success ? "DOWNLOAD SUCCESS\r\n" : "DOWNLOAD ERROR\r\n", m_options.verdictDelay);
}

// Printable bytes from which no reply token can be formed: no letters of
// "OK"/"ERROR", no '.', no line end.
std::string Device::noise() {
  static constexpr char kAlphabet[] = {'x', '~', '#'};
  std::string bytes;
  for (size_t i = 0; i < kNoiseLength; ++i) {
    m_noiseState = m_noiseState * 1103515245u + 12345u;
    bytes.push_back(kAlphabet[(m_noiseState >> 16) % sizeof(kAlphabet)]);
  }
  return bytes;
}

}  // namespace kv::sim
