/*
 * Runs the worker on a Win32 thread, with a heap record shared between that thread and the holder
 * of the handle, and uses zero-time waits on the thread to learn whether it has ended.
 */
#include <windows.h>

#include "platform/worker_thread.h"

namespace kv {

struct WorkerThread {
  HANDLE handle;
  WorkerEntry entry;
  void* parameter;
};

namespace {
DWORD WINAPI threadMain(LPVOID raw) {
  auto* worker = static_cast<WorkerThread*>(raw);
  worker->entry(worker->parameter);
  return 0;
}
}  // namespace

ThreadHandle startWorker(WorkerEntry entry, void* parameter, uint32_t* threadId) {
  // The entry and parameter are in place before CreateThread, as the new thread may read them
  // before the handle is stored.
  auto* worker = new WorkerThread{nullptr, entry, parameter};
  DWORD id = 0;
  worker->handle = CreateThread(nullptr, 0, threadMain, worker, 0, &id);
  if (!worker->handle) {
    delete worker;
    return nullptr;
  }
  if (threadId) {
    *threadId = id;
  }
  return worker;
}

bool workerHasEnded(ThreadHandle worker) {
  return worker && WaitForSingleObject(worker->handle, 0) == WAIT_OBJECT_0;
}

void closeWorker(ThreadHandle worker) {
  if (!worker) {
    return;
  }
  // Asked before CloseHandle, after which the handle can no longer be waited on.
  const bool ended = WaitForSingleObject(worker->handle, 0) == WAIT_OBJECT_0;
  CloseHandle(worker->handle);
  if (ended) {
    delete worker;  // a running thread still reads the record: leave it
  }
}

}  // namespace kv
