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
// A reply must be complete this long after its send, however much the device
// says meanwhile: a device stuck printing a banner would otherwise restart the
// silence limit for ever. A line's round trip takes about 7 ms and the longest
// reply outside an erase, "UPDATE READY", well under a second; this leaves the
// slowest device six silence limits' worth and still ends a chatty one.
inline constexpr std::chrono::milliseconds kReplyLimit = 30s;
// An erase ends after 1000 empty polls (200 s of silence). A device may print
// while it erases, which restarts that count; from the first "Sect Erase" of an
// exchange it gets twice the silence limit in all, so that a device printing
// for ever still ends with the erase time-out.
inline constexpr std::chrono::milliseconds kEraseLimit = 2 * kEraseIdleLimit * kErasePollPause;

// Transfer of the image.
inline constexpr int kMaxSendsPerLine = 10;
inline constexpr std::chrono::milliseconds kResendPause = 10ms;
inline constexpr std::chrono::milliseconds kVerdictPollPause = 1000ms;
inline constexpr int kVerdictQuietCycles = 10;
// Each line without a verdict restarts the ten quiet cycles, as a device may
// report while it verifies. The whole wait still ends: a device verifies a
// full flash in well under a minute, and one that talks for five without a
// verdict has none to give.
inline constexpr std::chrono::milliseconds kVerdictWaitLimit = 300s;
// A transfer in which no send of an image line has been answered for this long
// ends as "no verdict": the device is gone or stuck. A dead device costs twelve
// 5 s silences (instead of ten sends of every remaining line), a chatty one two
// 30 s replies. A lossy device is not cut off: losing twelve acks in a row at a
// 30% loss rate happens once in two million lines.
inline constexpr std::chrono::milliseconds kDeviceSilentLimit = 60s;
inline constexpr std::chrono::milliseconds kResetPause = 1000ms;

// A stop asked for by the user is looked at least this often in every wait and
// pause, so that the update ends within about a second whatever it waits for.
inline constexpr std::chrono::milliseconds kStopCheckPeriod = 250ms;
// After a stop, the line or command in flight still gets this long for its
// reply (a round trip takes ~7 ms), so that the kept log ends with the
// device's answer to the last thing sent. An erase is not waited for.
inline constexpr std::chrono::milliseconds kStopReplyGrace = 500ms;

// Bytes asked of one read: the receive buffers hold 256 bytes with a zero at the end.
inline constexpr size_t kReadChunk = 255;

}  // namespace protocol
