#pragma once
// The Stellan-KQ's side of the update protocol as a pure state machine: bytes
// in, timed output out. It knows nothing of ports or clocks, so every reply and
// every fault can be checked by feeding it byte strings.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/memory_image.h"

namespace kv::sim {

using Micros = std::chrono::microseconds;

struct DeviceOptions {
  bool downloadReplyOk = false;  // answer "!!download2cf" with "OK" instead of "UPDATE READY"
  uint32_t sectorSize = 65536;   // 0: no erase announcements
  Micros eraseTime{100'000};
  Micros verdictDelay{0};

  // Faults. Image lines are numbered from 1 within a download; a line equal to
  // the one before it is a resend and keeps its number.
  std::set<int> dropAcks;  // lines whose first '.' is not sent
  double dropRate = 0;     // chance of losing any '.'
  uint64_t seed = 1;
  bool silent = false;
  bool atNoCrlf = false;
  int noiseEvery = 0;  // garbage after every n-th acknowledged line; 0: never
  int errorAt = 0;
  int sumErrorAt = 0;
  bool eraseHang = false;
  bool noVerdict = false;
  bool downloadError = false;
  bool ignoreReset = false;  // take the image, then never answer "!!reset"
  int hangupAt = 0;
  int muteAt = 0;     // from line N on, say nothing at all (the line stays up)
  int chatterAt = 0;  // from line N on, print the boot banner every second and nothing else
};

// Bytes to send in one write, after a pause counted from the end of the
// previous chunk of the same reply (the first: from the line's arrival).
struct Chunk {
  Micros delay{0};
  std::string bytes;
};

struct Reply {
  size_t end = 0;  // offset, in the bytes fed, of the CR that completed the line
  std::vector<Chunk> chunks;
  bool flashed = false;  // "!!reset" accepted: the image is final
  bool hangUp = false;   // drop the line once the chunks have gone
};

class Device {
 public:
  static constexpr size_t kMaxLine = 1024;
  // A device stuck in a reboot loop: its banner, once a second, for this long.
  static constexpr std::string_view kBanner = "Stellan-KQ boot loader v2\r\n";
  static constexpr int kBannerCount = 900;
  static constexpr Micros kBannerPeriod{1'000'000};

  explicit Device(DeviceOptions options);

  // Consumes received bytes; one reply per line that they complete.
  std::vector<Reply> receive(std::string_view bytes);

  // The image of the latest download, as "!!reset" leaves it.
  std::string flashedFile() const { return m_image.toSRecordFile(m_header, m_entry); }
  const MemoryImage& image() const { return m_image; }
  int imageLine() const { return m_lineNo; }

 private:
  Reply handleLine(std::string_view line, bool overflow);
  Reply handleCommand(std::string_view line);
  Reply handleImageLine(std::string_view line, bool overflow);
  void handleRecord(Reply& reply, std::string_view line);
  bool eraseSectors(Reply& reply, uint32_t address, size_t length);
  void acknowledge(Reply& reply);
  void sendVerdict(Reply& reply);
  void startDownload();
  std::string noise();

  DeviceOptions m_options;
  std::mt19937_64 m_random;

  std::string m_line;
  bool m_overflow = false;
  bool m_afterCr = false;
  bool m_hungUp = false;
  bool m_mute = false;  // past --mute-at or --chatter-at: nothing more is answered

  bool m_downloading = false;
  bool m_failed = false;
  int m_lineNo = 0;
  int m_arrivals = 0;  // of the current line, resends included
  std::string m_lastImageLine;
  int m_ackCount = 0;
  bool m_noiseDue = false;  // after the rest of the current reply
  uint32_t m_noiseState = 1;
  std::set<uint32_t> m_erased;

  MemoryImage m_image;
  std::vector<uint8_t> m_header;
  std::optional<uint32_t> m_entry;
};

}  // namespace kv::sim
