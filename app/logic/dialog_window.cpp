/*
 * Keeps a window alive during a long task by moving the task to a worker thread, and gives dialogs
 * their default OK and Cancel handling.
 */
#include "app/logic/dialog_window.h"

#include "app/res/dialog_templates.h"
#include "platform/worker_thread.h"

namespace kvui {
namespace {

unsigned runTask(void* task) {
  (*static_cast<std::function<void()>*>(task))();
  return 0;
}

}  // namespace

void runWhileBusy(DialogWindow& window, std::function<void()> task,
                  const std::function<std::string()>& status) {
  uint32_t threadId = 0;
  // The worker gets the address of this function's own parameter, so returning before it has ended
  // would leave it a dangling pointer.
  const kv::ThreadHandle worker = kv::startWorker(runTask, &task, &threadId);
  if (worker == nullptr) {
    task();
    return;
  }
  window.waitBusy([worker] { return kv::workerHasEnded(worker); }, status);
  kv::closeWorker(worker);
}

void DialogHandler::OnCommand(int id) {
  if (id == res::kIdOk || id == res::kIdCancel) {
    window().endDialog(id);
  }
}

}  // namespace kvui
