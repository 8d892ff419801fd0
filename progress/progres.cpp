#include "progres.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "clock.h"
#include "dialog_builder.h"
#include "messages.h"
#include "progress_text.h"
#include "ui_support.h"
#include "update_job.h"
#include "update_session.h"

namespace {

constexpr int kTickMs = 100;

}  // namespace

PROGRES::PROGRES(QWidget* parent, WorkerStarter startWorker)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_startWorker(startWorker ? std::move(startWorker) : WorkerStarter(startUploadWorker)) {
  const kvui::DialogControls controls = kvui::buildDialog(*this, res::progressDialog());
  m_progress = controls.get<QProgressBar>(IDC_PROGRESS);
  m_staticElapsed = controls.get<QLabel>(IDC_STATIC_ELAPSED);
  m_staticPercent = controls.get<QLabel>(IDC_STATIC_PERCENT);
  for (QWidget* control : controls.inTabOrder()) {
    control->setFocusPolicy(Qt::NoFocus);
  }
  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, &PROGRES::OnTimer);
}

int PROGRES::DoModal() {
  OnCreate();
  OnInitDialog();
  if (!m_workerStarted) {
    // Reported from inside the window's run, so that the box has it as owner.
    QTimer::singleShot(0, this, &PROGRES::finish);
  }
  return exec();
}

void PROGRES::OnCreate() {
  m_timer.start();
  m_workerStarted = m_startWorker();  // resets g_uploadResult first
}

bool PROGRES::OnInitDialog() {
  // Qt draws an empty range as a busy bar; an image without lines shows an
  // empty bar instead.
  m_progress->setRange(0, std::max(g_job.m_nLineTotal.load(), 1));
  m_startTime = kv::clock().calendarSeconds();
  return true;
}

void PROGRES::OnTimer() {
  if (g_hUploadThread == nullptr) {
    return;
  }
  const int32_t lineNo = g_job.m_nLineNo.load(std::memory_order_relaxed);
  m_progress->setValue(lineNo);
  m_staticElapsed->setText(
      QString::fromStdString(elapsedText(kv::clock().calendarSeconds() - m_startTime)));
  m_staticPercent->setText(
      QString::fromStdString(percentText(percentDone(lineNo, g_job.m_nLineTotal.load()))));
  // The texts come first, so the last tick shows the final counts before the
  // result.
  if (uploadWorkerEnded()) {
    finish();
  }
}

void PROGRES::finish() {
  // finishUpdate goes on to close the image even when the log of a success
  // cannot be deleted; there is nothing the user could do about it here.
  finishUpdate({m_workerStarted, [this] { m_timer.stop(); },
                [this](const UpdateOutcome& outcome) { showResult(outcome); }});
  m_progress->setValue(0);
  done(0);
}

void PROGRES::showResult(const UpdateOutcome& outcome) {
  if (!outcome.result) {
    return;  // a number no worker stores: nothing to say
  }
  const QString text = QString::fromUtf8(resultMessage(*outcome.result));
  switch (endingOf(*outcome.result)) {
    case UploadEnding::Updated:
      kvui::showMessageBox({this, QString::fromUtf8(kAppTitle), text, {}, QMessageBox::NoIcon});
      return;
    case UploadEnding::NotStarted:
    case UploadEnding::Failed:
      kvui::appMessageBox(this, text, QString::fromStdString(outcome.transferError));
      return;
  }
}
