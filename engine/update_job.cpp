#include "engine/update_job.h"

#include <cstdint>
#include <string>

#include "engine/device_line.h"
#include "engine/log_markers.h"
#include "texts/en.h"

UpdateJob g_job;
std::atomic<int32_t> g_uploadResult{0};
kv::ThreadHandle g_hUploadThread = nullptr;
uint32_t g_dwUploadThreadId = 0;

namespace {

PortOpener g_portOpener;

// Counts the lines into job.m_nLineTotal and takes the snapshot, then rewinds.
// False, with the reason in job.m_strImageError, when the image cannot be sent
// whole.
bool countImage(UpdateJob& job) {
  job.m_motSnapshot.clear();
  MotFile::ReadResult read;
  while ((read = job.m_motFile.readLine(job.m_strMotLine)) == MotFile::ReadResult::Line) {
    job.m_motSnapshot.take(job.m_strMotLine);
  }
  job.m_strMotLine.clear();
  job.m_motSnapshot.seal();
  const int64_t lines = job.m_motSnapshot.lines();
  if (read == MotFile::ReadResult::TooLong) {
    const std::string& why = job.m_motFile.errorText();
    job.m_strImageError = job.m_motFile.stoppedAtLoneCr() ? texts::en::lineFault(lines + 1, why)
                                                          : texts::en::lineTooLong(lines + 1, why);
    return false;
  }
  // A read error is not the end of the file: an image counted short would be
  // sent short.
  if (read == MotFile::ReadResult::Error || !job.m_motFile.rewind()) {
    job.m_strImageError = job.m_motFile.errorText();
    return false;
  }
  // A failed build's empty file would put the device into download mode for
  // nothing and then be blamed on it.
  if (lines == 0) {
    job.m_strImageError = texts::en::kEmptyImage;
    return false;
  }
  if (lines > INT32_MAX) {
    job.m_strImageError = texts::en::tooManyLines(INT32_MAX);
    return false;
  }
  job.m_nLineTotal = static_cast<int32_t>(lines);
  return true;
}

}  // namespace

void SetPortOpener(PortOpener opener) {
  g_portOpener = std::move(opener);
}

bool UpdateJob::OpenFiles(std::string path, bool chosen) {
  m_nLineTotal = 0;
  m_strImageError.clear();
  if (!chosen) {
    return false;
  }
  // Files still open from an update whose window was dismissed early belong to
  // nobody any more: close them before opening anew.
  m_logFile.close();
  m_motFile.close();
  if (!m_motFile.open(path, MotFile::Accept::RegularFile)) {
    m_strImageError = m_motFile.errorText();
    return false;
  }
  if (!countImage(*this)) {
    m_motFile.close();
    return false;
  }
  if (!m_logFile.create(m_strLogPath)) {
    m_motFile.close();
    return false;
  }
  m_logFile.write(logmark::kLogStart);
  return true;
}

bool UpdateJob::OpenPort(std::string name) {
  m_portOpen = g_portOpener ? g_portOpener(name) : kv::openSerialPort(name);
  m_hComm = std::move(m_portOpen.port);
  if (!m_hComm) {
    return false;
  }
  if (!setDeviceLine(*m_hComm, m_dcb)) {
    m_portOpen.error = m_hComm->lastError();
    m_portOpen.message = texts::en::lineSettingsFailed(m_hComm->lastErrorText());
    m_hComm->close();  // the member keeps the closed port, as after ClosePort
    return false;
  }
  m_hComm->purge();
  return true;
}

void UpdateJob::ClosePort() {
  if (m_hComm) {
    m_hComm->close();
  }
}
