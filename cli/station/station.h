#pragma once
// The station: one slot per port, each updating whatever board is plugged
// into it, again and again, until the operator stops it. Each board's update
// is a process of this program, as in the batch; this is what decides when a
// slot looks at its port, starts an update, tries again and starts over.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "cli/single/report.h"
#include "cli/single/run.h"
#include "cli/single/status_lines.h"
#include "cli/station/station_model.h"

namespace kv {
class SerialPort;
}

namespace kvcli {

// What the attention command found on a port.
// NoAdapter: a selector that matches no device (its adapter is not plugged in).
enum class Probe { Absent, Silent, Answering, NoAdapter };

enum class SlotState {
  Waiting,    // for a board that answers
  Settling,   // a board answers; it must keep answering a while before its update
  Updating,   // its update runs
  RetryWait,  // its update failed in a way another try may cure; waiting for it to answer again
  Result,     // PASS or FAIL shown, until the board goes or the operator re-arms
};

// What ended a board's cycle, as the record names it.
enum class CycleEnd { Unplug, Rearm, AutoRearm, Stopped };
const char* cycleEndName(CycleEnd end);

// At most one probe a second, and a board must answer for a second before
// anything is sent: a seated board whose contacts flicker gets one update.
inline constexpr std::chrono::seconds kProbePeriod{1};
inline constexpr std::chrono::seconds kSteadyTime{1};
// Once the watch over a result has seen its board leave, the operator is
// seating the next one: the port is probed this often for a few seconds, so
// the new board is found as it is seated, not up to a second later.
inline constexpr std::chrono::milliseconds kQuickProbePeriod{250};
inline constexpr int kQuickProbes = 20;
// And that board is taken as seated when it answers two quick probes this far
// apart without a silence between: the slot saw the last board go, so this is
// the next one pressed in. A port that first appears, a board back for its
// retry, or one whose contact went silent once while settling keeps the full
// steady second: a bouncing contact still gets one update.
inline constexpr std::chrono::milliseconds kSeatedSteadyTime{300};
// A board that went away or fell silent after a failure that another try
// could cure, and does not answer again within this time, gets no retry: its
// failure stands.
inline constexpr std::chrono::seconds kRetryGoneLimit{10};

class StationSlot {
 public:
  StationSlot(int retries, std::optional<int> rearmAfterSeconds)
      : m_retries(retries), m_rearmAfter(rearmAfterSeconds) {}

  SlotState state() const { return m_state; }
  // Whether the port should be probed now; the caller probes, then tells probed().
  bool probeDue(StationTime now) const;
  void probeStarted(StationTime now);
  void probed(Probe probe, StationTime now);
  // The watch over a slot showing a result saw its port hang up or go: the
  // board has left, whatever is seated next.
  void left();
  // Whether the board's next try may start now.
  bool startDue() const { return m_ready; }
  void started();
  // Its start is held back (the record takes no line): the board is asked
  // again, and starts only when it still answers once nothing holds it.
  void holdBack() { m_ready = false; }
  // The try's end: updated, or not and whether another try may cure it.
  void ended(bool passed, bool curable, StationTime now);
  // The operator's Enter: a slot showing a result, or waiting for a board to
  // answer for its retry, starts over. False for any other.
  bool rearm();
  // The re-arm timer and the wait for a board to come back for its retry.
  void tick(StationTime now);
  // The station stops: a slot showing a result ends its cycle.
  void stop();
  // What ended the last cycle, once; none while none ended since the last call.
  std::optional<CycleEnd> takeCycleEnd();

  int tryNumber() const { return m_try; }
  int retriesLeft() const { return m_retries - (m_try - 1); }
  std::optional<bool> lastPassed() const { return m_lastPassed; }

 private:
  void endCycle(CycleEnd end);
  std::chrono::milliseconds steadyTime() const;

  int m_retries;
  std::optional<int> m_rearmAfter;
  SlotState m_state = SlotState::Waiting;
  std::optional<StationTime> m_lastProbe;
  StationTime m_answeringSince{};
  std::optional<StationTime> m_goneSince;
  StationTime m_resultAt{};
  bool m_answering = false;   // the last probe found it answering, since m_answeringSince
  int m_quickProbes = 0;      // left at kQuickProbePeriod, after the board was seen to leave
  bool m_afterLeave = false;  // the watch saw the last board leave; none settled since
  bool m_ready = false;
  int m_try = 0;
  std::optional<bool> m_lastPassed;
  std::optional<CycleEnd> m_cycleEnd;
};

// Whether another try may cure what ended `report`'s update: no answer, a
// port that went away, no verdict (lines never acknowledged, the connection
// lost). Never after the device took the image (its restart failed), when it
// or the check refused the image, nor after a stop.
bool retryCures(const UpdateReport& report);
// What a slot's line says of how the update ended: the reason without the
// port (the line names it already), or the detail, or the message.
std::string slotReason(const UpdateReport& report);

// "KVuploader_Log.COM3.slot2.20261215T221007Z.A50285BI.txt": a failed
// board's log, in `folder` under a name no other log has (".2", ".3", ...
// before ".txt" when one does); the serial number only when known.
std::string stationLogPath(const std::string& folder, const std::string& port, int slot,
                           std::chrono::system_clock::time_point time, const std::string& serial);

// Whether a slot's path can never lead to a serial port, however long the
// slot waits: missing, directly under /dev, and named as one of the kernel's
// other devices or a slip of one (/dev/nul). A missing /dev/ttyUSB9, a
// /dev/serial/ link or a fixture's own link may yet appear: never refused.
bool neverASerialPath(const std::string& path, bool exists);

// The attention command on `port` (a name, path or selector): whether it is
// there and a device answers "at" with "OK". Holds the port only for that.
Probe probeAttention(const std::string& port);
// The exchange itself on a port already open: the device's line settings,
// "at" sent, and "OK" looked for in the replies as an update looks for it,
// for at most half a second of the clock in force.
bool answersAttention(kv::SerialPort& port);

// Told, on the thread that has it, when a probe or a watch has news for the
// station's loop, so that the loop acts on it at once.
using SlotNews = std::function<void()>;

// Probes one port on a thread of its own, when asked, so that a port that
// keeps quiet holds up neither the other slots nor the screen.
class Prober {
 public:
  explicit Prober(std::string port, SlotNews news = {})
      : m_port(std::move(port)), m_news(std::move(news)) {}
  ~Prober();  // waits for the probe under way, which takes at most half a second
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;
  bool busy() const { return m_thread.joinable() && !m_done; }
  void start();
  // The result of the probe started last, once it has ended; none before.
  std::optional<Probe> take();

 private:
  std::string m_port;
  SlotNews m_news;
  std::thread m_thread;
  std::atomic<bool> m_done{false};
  std::atomic<Probe> m_result{Probe::Absent};
};

// What the operator's keys ask of the station.
enum class StationKey { None, Rearm, RearmSlot, Quit };

// The slots that have a key of their own: 1 to 9.
inline constexpr int kKeyedSlots = 9;

struct StationKeyPress {
  StationKeyPress(StationKey pressed = StationKey::None, int number = 0)
      : key(pressed), slot(number) {}
  StationKey key;
  int slot;  // with RearmSlot: from 1
  bool operator==(const StationKeyPress&) const = default;
};

// Keys typed at a terminal, one by one as they come: Enter re-arms every
// slot, 1 to 9 that slot alone, q stops. Other keys ask nothing, nor do the
// sequences that arrows and function keys send (F2's "ESC O Q" is not a Q).
class StationKeys {
 public:
  StationKeyPress take(char key);

 private:
  enum class Escape { None, Started, Csi, Ss3 };
  Escape m_escape = Escape::None;
  bool m_afterReturn = false;  // a terminal may send Enter as CR LF: one key
};

// A line read from stdin when it is no terminal: "q" stops, "1" to "9"
// re-arms that slot, any other re-arms every slot.
StationKeyPress stationLineKey(std::string line);

int runStation(const Options& options, Console& console);

}  // namespace kvcli
