#include <atomic>
#include <thread>

#include "platform/worker_thread.h"

namespace kv {

struct WorkerThread {
  std::thread thread;
  std::atomic<bool> ended{false};
};

ThreadHandle startWorker(WorkerEntry entry, void* parameter, uint32_t* threadId) {
  auto* worker = new WorkerThread;
  try {
    worker->thread = std::thread([worker, entry, parameter] {
      entry(parameter);
      // Release: whatever the entry stored is visible to the poll that sees this.
      worker->ended.store(true, std::memory_order_release);
    });
  } catch (...) {
    delete worker;
    return nullptr;
  }
  if (threadId) {
    *threadId = static_cast<uint32_t>(std::hash<std::thread::id>{}(worker->thread.get_id()));
  }
  return worker;
}

bool workerHasEnded(ThreadHandle handle) {
  return handle && handle->ended.load(std::memory_order_acquire);
}

void closeWorker(ThreadHandle handle) {
  if (!handle) {
    return;
  }
  if (handle->ended.load(std::memory_order_acquire)) {
    handle->thread.join();
    delete handle;
  } else {
    // Like closing the handle of a running thread: it runs on to its end. The
    // record is leaked on purpose, since the thread still refers to it.
    handle->thread.detach();
  }
}

}  // namespace kv
