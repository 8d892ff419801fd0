#pragma once
// The device's protocol: commands, reply tokens, pauses and limits. The pauses
// are the device's timing requirements and are kept exactly.

#include <chrono>

namespace protocol {

using namespace std::chrono_literals;

inline constexpr char kAttention[] = "at\r";
inline constexpr char kStartDownload[] = "!!download2cf\r";
inline constexpr char kReset[] = "!!reset\r";

inline constexpr char kTokenAttentionOk[] = "OK\r\n";
inline constexpr char kTokenOk[] = "OK";
inline constexpr char kTokenUpdateReady[] = "UPDATE READY";
inline constexpr char kTokenSectErase[] = "Sect Erase";
inline constexpr char kTokenSectWrite[] = "Sect Write";
inline constexpr char kTokenSumError[] = "SUM ERROR";
inline constexpr char kTokenError[] = "ERROR";
inline constexpr char kTokenDownloadSuccess[] = "DOWNLOAD SUCCESS";
inline constexpr char kTokenDownloadError[] = "DOWNLOAD ERROR";
inline constexpr char kAck = '.';

// Attention exchange ("at\r"): a pause before every poll, a fixed number of polls.
inline constexpr std::chrono::milliseconds kAttentionPollPause = 500ms;
inline constexpr int kAttentionPollLimit = 120;

// Reply exchange.
inline constexpr int kShortWriteMin = 4;
inline constexpr int kShortWriteMax = 15;
inline constexpr std::chrono::milliseconds kShortWritePause = 400ms;
inline constexpr std::chrono::milliseconds kReadyPause = 200ms;
inline constexpr std::chrono::milliseconds kSectWritePause = 2000ms;
inline constexpr std::chrono::milliseconds kErasePollPause = 200ms;
inline constexpr int kEraseIdleLimit = 1000;
// The device's silence limit was once 1,000,000 back-to-back status polls; we
// wait for bytes instead of spinning, and that limit is this much wall time
// (a nominal 5 us per poll).
inline constexpr std::chrono::milliseconds kReplySilenceLimit = 5000ms;

// Transfer of the image.
inline constexpr int kMaxSendsPerLine = 10;
inline constexpr std::chrono::milliseconds kResendPause = 10ms;
inline constexpr std::chrono::milliseconds kVerdictPollPause = 1000ms;
inline constexpr int kVerdictQuietCycles = 10;
inline constexpr std::chrono::milliseconds kResetPause = 1000ms;

// Bytes asked of one read: the receive buffers hold 256 bytes with a zero at the end.
inline constexpr size_t kReadChunk = 255;

}  // namespace protocol
