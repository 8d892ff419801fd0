// Whatever the device says after the image, the scanner finds a verdict only
// in what was said, and the update is reported a success only when the device
// said "DOWNLOAD SUCCESS" and answered the restart.

#include <cstdlib>
#include <string>

#include "engine/protocol.h"
#include "engine/reply_scanner.h"
#include "engine/update_job.h"
#include "fuzz/device_stream.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  kvfuzz::FuzzDevice fuzzDevice(1 + data[0] % 255);
  kvtest::ScriptedPort& port = fuzzDevice.port();
  // An image without lines: the transfer goes straight to the wait for the verdict.
  static kvfuzz::ScratchFile emptyImage;
  g_job.m_motFile.open(emptyImage.path());
  g_job.m_motSnapshot.clear();

  // Every input is an update of its own, and an update begins with the
  // opening exchanges, which drop what an earlier one read past its reply.
  g_job.m_strReplyRest.clear();
  const kvfuzz::StreamFacts device = kvfuzz::scheduleDevice(data + 1, size - 1, port);
  std::string said = device.all;
  std::erase(said, '\0');
  ReplyScanner scanner(ExchangeKind::VerdictWait);
  scanner.feed(reinterpret_cast<const uint8_t*>(device.all.data()), device.all.size());
  while (const auto event = scanner.next()) {
    const char* token = *event == ReplyEvent::DownloadSuccess ? protocol::kTokenDownloadSuccess
                        : *event == ReplyEvent::DownloadError ? protocol::kTokenDownloadError
                                                              : nullptr;
    if (*event != ReplyEvent::Other && (!token || said.find(token) == std::string::npos)) {
      std::abort();
    }
    // The wait ends at a refusal, as the transfer's does: what the scanner
    // makes of bytes after it is asked by no one.
    if (*event == ReplyEvent::DownloadError) {
      break;
    }
  }
  const int result = SendMotData();

  if (result < 1 || result > 7) {
    std::abort();
  }
  // Recognition passes over zero bytes: so does this check.
  if (result == 1 && (said.find("DOWNLOAD SUCCESS") == std::string::npos ||
                      port.writes().size() != 2 || port.writes()[1] != "!!reset\r")) {
    std::abort();
  }
  if ((result == 1 || result == 2) && port.writes().empty()) {
    std::abort();
  }
  // However long the device goes on talking: the whole verdict wait with its
  // last cycle, then the pause and both reset exchanges at their limits; on
  // top, every line end may pay the longest pause.
  using namespace protocol;
  const auto bound = kVerdictWaitLimit + kVerdictPollPause + kResetPause +
                     kAttentionPollPause * kAttentionPollLimit + kShortWritePause + kReplyLimit +
                     kEraseLimit + kErasePollPause + std::chrono::milliseconds(1) +
                     (kSectWritePause + kReadyPause) * static_cast<int64_t>(device.lineEnds);
  if (fuzzDevice.clock().now() > bound) {
    std::abort();
  }
  g_job.m_motFile.close();
  return 0;
}
