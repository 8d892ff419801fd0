#pragma once
// The window under which one update runs: it starts the upload worker, shows
// how far it has come every 100 ms, and when the worker has ended it releases
// the port and the files, tells the user the outcome and closes.

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "update_session.h"

class QLabel;
class QProgressBar;

class PROGRES : public QDialog {
  Q_OBJECT

 public:
  using WorkerStarter = std::function<bool()>;

  // `startWorker` starts the upload worker; tests hand in one that fails.
  explicit PROGRES(QWidget* parent = nullptr, WorkerStarter startWorker = {});

  // Starts the worker and runs the window until the update has finished.
  int DoModal();

  QProgressBar* m_progress = nullptr;
  QLabel* m_staticElapsed = nullptr;
  int64_t m_startTime = 0;  // calendar seconds when the window was set up
  QLabel* m_staticPercent = nullptr;

 public slots:
  // Esc, Enter and the window manager's close: ignored. Dismissing the window
  // would leave the worker running with the port and both files, and a second
  // update would then share them with it.
  void accept() override {}
  void reject() override {}

 private:
  void OnCreate();
  bool OnInitDialog();
  void OnTimer();
  void finish();
  void showResult(const UpdateOutcome& outcome);

  WorkerStarter m_startWorker;
  QTimer m_timer;  // the 100 ms tick
  bool m_workerStarted = false;
};
