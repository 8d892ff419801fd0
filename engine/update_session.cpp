#include "update_session.h"

#include "files.h"
#include "protocol.h"
#include "update_job.h"

StartOutcome startUpdate(const std::string& motPath, bool motChosen,
                         const std::optional<std::string>& comPort) {
  UpdateJob& job = g_job;
  if (!job.OpenFiles(motPath, motChosen)) {
    return StartOutcome::NoImage;
  }
  if (!comPort) {
    job.m_logFile.close();
    job.m_motFile.close();
    return StartOutcome::NoPortSelected;
  }
  job.m_strComPort = *comPort;
  if (!job.OpenPort(job.m_strComPort)) {
    job.m_logFile.close();
    job.m_motFile.close();
    return StartOutcome::PortOpenFailed;
  }
  if (job.SendCommand(protocol::kAttention, sizeof protocol::kAttention - 1) == 0 ||
      job.SendCommand(protocol::kStartDownload, sizeof protocol::kStartDownload - 1) == 0) {
    job.m_motFile.close();
    job.ClosePort();
    job.m_logFile.close();
    return StartOutcome::CommandFailed;
  }
  return StartOutcome::Ready;
}

bool startUploadWorker() {
  g_uploadResult = 0;
  g_job.m_bStopRequested = false;
  g_hUploadThread = kv::startWorker(UploadThreadProc, nullptr, &g_dwUploadThreadId);
  return g_hUploadThread != nullptr;
}

bool uploadWorkerEnded() {
  return kv::workerHasEnded(g_hUploadThread);
}

void releaseAfterFailedWorkerStart() {
  g_job.ClosePort();
  g_job.m_logFile.close();
  g_job.m_motFile.close();
}

FinishReport finishUpdate(const FinishSteps& steps) {
  kv::closeWorker(g_hUploadThread);
  g_hUploadThread = nullptr;
  if (steps.stopTimer) {
    steps.stopTimer();
  }
  g_job.ClosePort();
  FinishReport report;
  report.result = g_uploadResult.load();
  if (steps.showResult) {
    steps.showResult(report.result);
  }
  g_job.m_logFile.close();
  // A log that cannot go (another program holds it) must not stop the rest.
  // Only a plain file is removed: a log sent to a device (/dev/null) stays.
  if (report.result == 1 && kv::isRegularFile(g_job.m_strLogPath)) {
    report.logDeleted = kv::removeFile(g_job.m_strLogPath, report.logDeleteError);
  }
  g_job.m_motFile.close();
  return report;
}
