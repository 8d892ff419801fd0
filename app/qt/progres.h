#pragma once
// The progress window on Qt, as ProgresLogic has it.

#include "app/logic/progres_logic.h"
#include "app/qt/qt_dialog.h"

class QLabel;
class QProgressBar;

class PROGRES : public kvui::QtDialog {
  Q_OBJECT

 public:
  using WorkerStarter = ProgresLogic::WorkerStarter;

  // `startWorker` starts the upload worker; tests hand in one that fails.
  explicit PROGRES(QWidget* parent = nullptr, WorkerStarter startWorker = {});

  QProgressBar* m_progress = nullptr;
  QLabel* m_staticElapsed = nullptr;
  QLabel* m_staticPercent = nullptr;

 private:
  ProgresLogic m_logic;
};
