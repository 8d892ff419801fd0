// When a slot looks at its port, starts a board's update, tries again and
// starts over. Time comes in from the caller (the clock seam), so that the
// debounce, the retries and the re-arm timer are tested in virtual time.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/single/report.h"
#include "cli/station/station.h"
#include "cli/supervision/port_plan.h"
#include "engine/results.h"
#include "engine/update_record.h"
#include "platform/paths.h"

namespace kvcli {

const char* cycleEndName(CycleEnd end) {
  switch (end) {
    case CycleEnd::Unplug:
      return "unplug";
    case CycleEnd::Rearm:
      return "re-arm";
    case CycleEnd::AutoRearm:
      return "auto-re-arm";
    case CycleEnd::Stopped:
      return "station-stopped";
  }
  return "unknown";
}

bool StationSlot::probeDue(StationTime now) const {
  const bool watching = m_state == SlotState::Waiting || m_state == SlotState::Settling ||
                        m_state == SlotState::RetryWait ||
                        (m_state == SlotState::Result && !m_rearmAfter);
  const std::chrono::nanoseconds period =
      m_quickProbes > 0 ? std::chrono::nanoseconds(kQuickProbePeriod) : kProbePeriod;
  if (!watching || m_ready) {
    return false;
  }
  if (!m_lastProbe || now - *m_lastProbe >= period) {
    return true;
  }
  // A board that has answered since long enough is asked again the moment
  // its steady time is up, not at the next period after it.
  const bool settling = m_state == SlotState::Settling || m_state == SlotState::RetryWait;
  return settling && m_answering && now - m_answeringSince >= steadyTime() &&
         *m_lastProbe < m_answeringSince + steadyTime();
}

void StationSlot::probeStarted(StationTime now) {
  m_lastProbe = now;
  m_quickProbes = std::max(0, m_quickProbes - 1);
}

void StationSlot::probed(Probe probe, StationTime now) {
  const bool answering = probe == Probe::Answering;
  switch (m_state) {
    case SlotState::Waiting:
    case SlotState::Settling:
    case SlotState::RetryWait:
      if (!answering) {
        if (m_answering) {
          m_afterLeave = false;  // a contact that went silent once earns the full second
        }
        m_answering = false;
        if (m_state == SlotState::Settling) {
          m_state = SlotState::Waiting;
        }
        if (m_state == SlotState::RetryWait) {
          m_goneSince = m_goneSince.value_or(now);
        }
        return;
      }
      m_goneSince.reset();
      if (m_state == SlotState::Waiting) {
        m_state = SlotState::Settling;
      }
      if (!m_answering) {
        m_answering = true;
        m_answeringSince = now;
      } else if (now - m_answeringSince >= steadyTime()) {
        m_ready = true;
      }
      return;
    case SlotState::Result:
      // Gone on two probes in a row: a board that restarts after its update
      // may keep quiet for a moment without being taken out.
      if (answering) {
        m_goneSince.reset();
      } else if (!m_goneSince) {
        m_goneSince = now;
      } else if (now - *m_goneSince >= kSteadyTime) {
        endCycle(CycleEnd::Unplug);
      }
      return;
    case SlotState::Updating:
      return;
  }
}

void StationSlot::left() {
  if (m_state == SlotState::Result) {
    endCycle(CycleEnd::Unplug);
    m_quickProbes = kQuickProbes;
    m_afterLeave = true;
  }
}

std::chrono::milliseconds StationSlot::steadyTime() const {
  if (m_afterLeave && m_state == SlotState::Settling) {
    return kSeatedSteadyTime;
  }
  return kSteadyTime;
}

void StationSlot::started() {
  m_ready = false;
  m_afterLeave = false;
  m_quickProbes = 0;
  m_answering = false;
  m_state = SlotState::Updating;
  ++m_try;
}

void StationSlot::ended(bool passed, bool curable, StationTime now) {
  m_goneSince.reset();
  m_answering = false;
  m_lastProbe = now;  // the board gets a second before it is asked again
  if (!passed && curable && m_try <= m_retries) {
    m_state = SlotState::RetryWait;
    return;
  }
  m_state = SlotState::Result;
  m_lastPassed = passed;
  m_resultAt = now;
}

bool StationSlot::rearm() {
  if (m_state != SlotState::Result && m_state != SlotState::RetryWait) {
    return false;
  }
  endCycle(CycleEnd::Rearm);
  return true;
}

void StationSlot::tick(StationTime now) {
  if (m_state == SlotState::Result && m_rearmAfter &&
      now - m_resultAt >= std::chrono::seconds(*m_rearmAfter)) {
    endCycle(CycleEnd::AutoRearm);
  } else if (m_state == SlotState::RetryWait && m_goneSince &&
             now - *m_goneSince >= kRetryGoneLimit) {
    // No retry then: the failure stands, and the board goes or is re-armed as any.
    m_state = SlotState::Result;
    m_lastPassed = false;
    m_resultAt = now;
    m_goneSince.reset();
  }
}

void StationSlot::stop() {
  if (m_state == SlotState::RetryWait) {
    m_lastPassed = false;
  }
  if (m_state == SlotState::Result || m_state == SlotState::RetryWait) {
    endCycle(CycleEnd::Stopped);
  }
}

std::optional<CycleEnd> StationSlot::takeCycleEnd() {
  const std::optional<CycleEnd> end = m_cycleEnd;
  m_cycleEnd.reset();
  return end;
}

void StationSlot::endCycle(CycleEnd end) {
  m_state = SlotState::Waiting;
  m_cycleEnd = end;
  m_try = 0;
  m_ready = false;
  m_answering = false;
  m_afterLeave = false;
  m_goneSince.reset();
}

bool retryCures(const UpdateReport& report) {
  if (report.exitStatus == exitstatus::kNoAnswer || report.exitStatus == exitstatus::kPortOpen) {
    return true;
  }
  // No verdict: the device stopped answering, the lines ran out of resends or
  // the line went; a stop by the user ends with this result too.
  return report.result == static_cast<int>(UploadResult::NoVerdict) && report.outcome != "stopped";
}

std::string slotReason(const UpdateReport& report) {
  if (!report.reason.empty()) {
    return report.reason;
  }
  return report.detail.empty() ? report.message : report.detail;
}

std::string stationLogPath(const std::string& folder, const std::string& port, int slot,
                           std::chrono::system_clock::time_point time, const std::string& serial) {
  // "2026-12-15T22:10:07.315Z" -> "20261215T221007Z": the record's time, fit for a file name.
  std::string stamp;
  for (const char c : utcTimestamp(time)) {
    if (c == '.') {
      break;
    }
    if (c != '-' && c != ':') {
      stamp += c;
    }
  }
  stamp += 'Z';
  std::string name = batchLogName(port);  // "KVuploader_Log.COM3.txt"
  name.resize(name.size() - 4);
  name += ".slot" + std::to_string(slot) + "." + stamp;
  std::string safeSerial;
  for (const char c : serial) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_') {
      safeSerial += c;
    }
  }
  if (!safeSerial.empty()) {
    name += "." + safeSerial;
  }
  const std::string base = folder.empty() ? name : folder + "/" + name;
  std::error_code error;
  std::string path = base + ".txt";
  for (int n = 2; std::filesystem::exists(kv::fsPath(path), error); ++n) {
    path = base + "." + std::to_string(n) + ".txt";
  }
  return path;
}

}  // namespace kvcli
