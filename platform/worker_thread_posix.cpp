#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/worker_thread.h"

namespace kv {

struct WorkerThread {
  std::thread thread;
  std::atomic<bool> ended{false};
};

namespace {

// Workers whose handle was closed while they still ran, as a running thread's
// handle may be: each is joined once it has ended, found so by the next close,
// or when the program ends (after main() has returned), so that none is left
// running unowned.
class LeftWorkers {
 public:
  ~LeftWorkers() {
    for (WorkerThread* worker : m_workers) {
      worker->thread.join();
      delete worker;
    }
  }
  void add(WorkerThread* worker) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_workers, [](WorkerThread* left) {
      if (!left->ended.load(std::memory_order_acquire)) {
        return false;
      }
      left->thread.join();
      delete left;
      return true;
    });
    m_workers.push_back(worker);
  }

 private:
  std::mutex m_mutex;
  std::vector<WorkerThread*> m_workers;
};

LeftWorkers g_leftWorkers;

}  // namespace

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
    // Like closing the handle of a running thread: it runs on to its end.
    g_leftWorkers.add(handle);
  }
}

}  // namespace kv
