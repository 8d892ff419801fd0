#include "update_job.h"

#include "log_markers.h"

UpdateJob g_job;
std::atomic<int32_t> g_uploadResult{0};
kv::ThreadHandle g_hUploadThread = nullptr;
uint32_t g_dwUploadThreadId = 0;

namespace {
PortOpener g_portOpener;
}

void SetPortOpener(PortOpener opener) {
  g_portOpener = std::move(opener);
}

bool UpdateJob::OpenFiles(std::string path, bool chosen) {
  m_nLineTotal = 0;
  if (!chosen) {
    return false;
  }
  // Files still open from an update whose window was dismissed early belong to
  // nobody any more: close them before opening anew.
  m_logFile.close();
  m_motFile.close();
  if (!m_motFile.open(path)) {
    return false;
  }
  int32_t lines = 0;
  MotFile::ReadResult read;
  while ((read = m_motFile.readLine(m_strMotLine)) == MotFile::ReadResult::Line) {
    ++lines;
  }
  m_strMotLine.clear();
  // A read error is not the end of the file: an image counted short would be
  // sent short.
  if (read == MotFile::ReadResult::Error || !m_motFile.rewind()) {
    m_motFile.close();
    return false;
  }
  m_nLineTotal = lines;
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
  // Only speed and framing change; flow control and the rest stay as the
  // driver has them.
  m_hComm->getSettings(m_dcb);
  m_dcb.baudRate = 115200;
  m_dcb.byteSize = 8;
  m_dcb.parity = kv::kParityNone;
  m_dcb.stopBits = kv::kStopBitsOne;
  if (!m_hComm->setSettings(m_dcb) && kv::kLineSettingsRequired) {
    m_portOpen.error = m_hComm->lastError();
    m_portOpen.message =
        m_hComm->lastErrorText() + " (setting 115200 baud, 8 bits, no parity, raw mode)";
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
