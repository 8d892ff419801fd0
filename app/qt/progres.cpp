/*
 * Builds the progress window around a logic object that is constructed after the base class, and
 * bars its tab-order controls from taking the focus.
 */
#include "app/qt/progres.h"

#include <QLabel>
#include <QProgressBar>

PROGRES::PROGRES(QWidget* parent, WorkerStarter startWorker)
    : kvui::QtDialog(parent, res::progressDialog(), m_logic), m_logic(std::move(startWorker)) {
  m_progress = controls().get<QProgressBar>(IDC_PROGRESS);
  m_staticElapsed = controls().get<QLabel>(IDC_STATIC_ELAPSED);
  m_staticPercent = controls().get<QLabel>(IDC_STATIC_PERCENT);
  for (QWidget* control : controls().inTabOrder()) {
    control->setFocusPolicy(Qt::NoFocus);
  }
}
