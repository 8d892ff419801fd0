#include "app/logic/progres_logic.h"

#include <algorithm>

#include "app/logic/log_place.h"
#include "app/logic/stop_point.h"
#include "app/logic/toolkit.h"
#include "app/res/resource.h"
#include "engine/failure_details.h"
#include "engine/messages.h"
#include "engine/update_job.h"
#include "engine/update_session.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "texts/ja.h"
#include "texts/progress_text.h"

ProgresLogic::ProgresLogic(WorkerStarter startWorker)
    : m_startWorker(startWorker ? std::move(startWorker) : WorkerStarter(startUploadWorker)) {}

void ProgresLogic::OnCreate() {
  window().setTimer(kTimerId, kTickMs);
  m_workerStarted = startWorker();  // resets g_uploadResult first
}

bool ProgresLogic::OnInitDialog() {
  window().setApplicationIcon();  // the window the user watches longest
  // Some toolkits draw an empty range as a busy bar; an image without lines
  // shows an empty bar instead.
  window().setProgressRange(IDC_PROGRESS, 0, std::max(lineTotal(), 1));
  m_startTime = kv::clock().calendarSeconds();
  if (!m_workerStarted) {
    // Reported from inside the window's run, so that the box has it as owner.
    window().post([this] { finish(); });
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

void ProgresLogic::showResult(const UpdateOutcome& outcome) {
  if (!outcome.result) {
    return;  // a number no worker stores: nothing to say
  }
  const char* text = resultMessage(*outcome.result);
  switch (endingOf(*outcome.result)) {
    case UploadEnding::Updated:
      kvui::plainMessageBox(&window(), texts::ja::kAppTitle, text);
      return;
    case UploadEnding::NotStarted:
    case UploadEnding::Failed:
      kvui::appMessageBox(&window(), text, failureDetail(outcome),
                          kv::absolutePath(outcome.logPath));
      return;
  }
}

std::string ProgresLogic::failureDetail(const UpdateOutcome& outcome) {
  // The worker has ended: the acknowledgement count is no longer written.
  const std::string detail = updateFailureDetail(g_job.m_strComPort, g_job.m_strMotPath, outcome,
                                                 stopPointDetail(outcome, g_job.m_nAckLine));
  return withLogPlace(detail, outcome.logPath);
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
  finishUpdate({m_workerStarted, [this] { window().killTimer(kTimerId); },
                [this](const UpdateOutcome& outcome) { showResult(outcome); }});
}
