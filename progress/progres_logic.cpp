#include "progres_logic.h"

#include <algorithm>

#include "clock.h"
#include "messages.h"
#include "progress_text.h"
#include "resource.h"
#include "toolkit.h"
#include "update_job.h"
#include "update_session.h"

namespace {

constexpr char kWorkerStartFailed[] = "転送を開始できません";

}  // namespace

ProgresLogic::ProgresLogic(WorkerStarter startWorker)
    : m_startWorker(startWorker ? std::move(startWorker) : WorkerStarter(startUploadWorker)) {}

void ProgresLogic::OnCreate() {
  window().setTimer(kTimerId, kTickMs);
  m_workerStarted = startWorker();  // resets g_uploadResult first
}

bool ProgresLogic::OnInitDialog() {
  // Some toolkits draw an empty range as a busy bar; an image without lines
  // shows an empty bar instead.
  window().setProgressRange(IDC_PROGRESS, 0, std::max(lineTotal(), 1));
  m_startTime = kv::clock().calendarSeconds();
  if (!m_workerStarted) {
    // Reported from inside the window's run, so that the box has it as owner.
    window().post([this] { reportFailedWorkerStart(); });
  }
  return true;
}

void ProgresLogic::OnTimer(unsigned timerId) {
  if (timerId == kTimerId && g_hUploadThread != nullptr) {
    tick();
  }
}

void ProgresLogic::tick() {
  const int32_t done = lineNo();
  window().setProgressPosition(IDC_PROGRESS, done);
  window().setControlText(IDC_STATIC_ELAPSED,
                          elapsedText(kv::clock().calendarSeconds() - m_startTime));
  window().setControlText(IDC_STATIC_PERCENT, percentText(percentDone(done, lineTotal())));
  // The texts come first, so the last tick shows the final counts before the
  // result.
  if (workerEnded()) {
    finish();
  }
}

void ProgresLogic::finish() {
  finishWithEngine();
  window().setProgressPosition(IDC_PROGRESS, 0);
  window().endDialog(0);
}

void ProgresLogic::showResult(int result) {
  const char* text = resultMessage(result);
  if (text == nullptr) {
    return;
  }
  if (result == 1) {
    kvui::plainMessageBox(&window(), kAppTitle, text);
    return;
  }
  kvui::appMessageBox(&window(), text, g_job.m_strTransferError);
}

void ProgresLogic::reportFailedWorkerStart() {
  window().killTimer(kTimerId);
  kvui::appMessageBox(&window(), kWorkerStartFailed);
  releaseAfterFailedStart();
  window().endDialog(0);
}

bool ProgresLogic::startWorker() {
  return m_startWorker();
}

bool ProgresLogic::workerEnded() {
  return uploadWorkerEnded();
}

int32_t ProgresLogic::lineNo() {
  return g_job.m_nLineNo.load(std::memory_order_relaxed);
}

int32_t ProgresLogic::lineTotal() {
  return g_job.m_nLineTotal.load();
}

void ProgresLogic::finishWithEngine() {
  // finishUpdate goes on to close the image even when the log of a success
  // cannot be deleted; there is nothing the user could do about it here.
  finishUpdate(
      {[this] { window().killTimer(kTimerId); }, [this](int result) { showResult(result); }});
}

void ProgresLogic::releaseAfterFailedStart() {
  releaseAfterFailedWorkerStart();
}
