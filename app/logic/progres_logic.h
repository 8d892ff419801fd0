#pragma once
// The progress window's behaviour, whatever toolkit draws it: it starts the
// upload worker, shows how far it has come every 100 ms, and when the worker
// has ended it releases the port and the files, tells the user the outcome and
// ends the window.

#include <cstdint>
#include <functional>
#include <string>

#include "app/logic/dialog_window.h"
#include "engine/update_session.h"

class ProgresLogic : public kvui::DialogHandler {
 public:
  using WorkerStarter = std::function<bool()>;

  static constexpr unsigned kTimerId = 10003;
  static constexpr unsigned kTickMs = 100;

  // `startWorker` starts the upload worker; tests hand in one that fails.
  explicit ProgresLogic(WorkerStarter startWorker = {});

  void OnCreate() override;
  bool OnInitDialog() override;
  void OnTimer(unsigned timerId) override;
  // Esc, Enter and the close box: ignored. Dismissing the window would leave
  // the worker running with the port and both files, and a second update
  // would then share them with it.
  void OnCommand(int /*id*/) override {}

  int64_t m_startTime = 0;  // calendar seconds when the window was set up

 private:
  void tick();
  void finish();
  void showResult(const UpdateOutcome& outcome);
  // Under the fixed message: what went wrong, where the device stopped, the log.
  static std::string failureDetail(const UpdateOutcome& outcome);

  // The calls into the update engine, kept together.
  bool startWorker();
  static bool workerEnded();
  static int32_t lineNo();
  static int32_t lineTotal();
  void finishWithEngine();

  WorkerStarter m_startWorker;
  bool m_workerStarted = false;
};
