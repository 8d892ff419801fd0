// Any byte stream from the device, cut into any reads, at any times: the
// scanner makes only the events of its kind, each from what was said, and the
// exchange ends with one of its results, within its time limits, and never
// writes outside its buffers.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/protocol.h"
#include "engine/reply_scanner.h"
#include "engine/update_job.h"
#include "fuzz/device_stream.h"

namespace {

const char* const kCommands[] = {"at\r", "!!download2cf\r", "!!reset\r", "S9030000FC\r\n",
                                 "S1130000000102030405060708090A0B0C0D0E0F64\r\n"};

// The scanner alone, on the same bytes cut into reads of at most maxRead.
void scanDirectly(ExchangeKind kind, const std::string& said, size_t maxRead) {
  ReplyScanner scanner(kind);
  std::string recognised = said;
  std::erase(recognised, '\0');
  size_t acks = 0;
  for (size_t at = 0; at < said.size(); at += maxRead) {
    const std::string read = said.substr(at, maxRead);
    scanner.feed(reinterpret_cast<const uint8_t*>(read.data()), read.size());
    while (const auto event = scanner.next()) {
      const bool attention = kind == ExchangeKind::Attention;
      if (attention != (*event == ReplyEvent::AttentionOk) ||
          *event == ReplyEvent::DownloadSuccess) {
        std::abort();
      }
      acks += *event == ReplyEvent::Ack;
      const char* token = *event == ReplyEvent::SumError        ? protocol::kTokenSumError
                          : *event == ReplyEvent::DownloadError ? protocol::kTokenDownloadError
                          : *event == ReplyEvent::Error         ? protocol::kTokenError
                                                                : nullptr;
      if (token &&
          (!std::strstr(scanner.text(), token) || recognised.find(token) == std::string::npos)) {
        std::abort();
      }
    }
    if (std::strlen(scanner.text()) > ReplyBuffer::kCapacity) {
      std::abort();
    }
  }
  if (acks > static_cast<size_t>(std::count(said.begin(), said.end(), protocol::kAck))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const size_t maxRead = 1 + data[1] % 255;
  kvfuzz::FuzzDevice fuzzDevice(maxRead);
  kvtest::ScriptedPort& port = fuzzDevice.port();
  g_job.m_nAckLine = 0;

  const char* command = kCommands[data[0] % std::size(kCommands)];
  const kvfuzz::StreamFacts device = kvfuzz::scheduleDevice(data + 2, size - 2, port);
  scanDirectly(std::strcmp(command, protocol::kAttention) == 0 ? ExchangeKind::Attention
                                                               : ExchangeKind::Reply,
               device.all, maxRead);
  int length = static_cast<int>(std::strlen(command));
  if (command[length - 1] == '\n') {
    --length;
  }
  const int result = g_job.SendCommand(command, length);

  if (result != 0 && result != 1 && result != 3 && result != 4 && result != 5 && result != 7) {
    std::abort();
  }
  // However long the device goes on talking: the attention exchange's polls,
  // or the short-write pause, the reply's own limit, then an erase's limit
  // with its last poll; on top, every line end may pay the longest pause.
  using namespace protocol;
  const auto limits = std::max<std::chrono::nanoseconds>(
      kAttentionPollPause * kAttentionPollLimit,
      kShortWritePause + kReplyLimit + kEraseLimit + kErasePollPause);
  const auto bound = limits + std::chrono::milliseconds(1) +
                     (kSectWritePause + kReadyPause) * static_cast<int64_t>(device.lineEnds);
  if (fuzzDevice.clock().now() > bound) {
    std::abort();
  }
  if (g_job.m_nAckLine < 0 || static_cast<size_t>(g_job.m_nAckLine) > device.all.size()) {
    std::abort();
  }
  return 0;
}
