#pragma once
// The upload worker: started once per update, watched by polling, closed after
// it has ended. One implementation per platform.

#include <cstdint>

namespace kv {

struct WorkerThread;
using ThreadHandle = WorkerThread*;
using WorkerEntry = unsigned (*)(void* parameter);

// Starts `entry(parameter)` at once; null when no thread could be made.
ThreadHandle startWorker(WorkerEntry entry, void* parameter, uint32_t* threadId);
// The 0 ms poll: true once the entry has returned. Everything the worker wrote
// before returning is visible to the caller after a true result.
bool workerHasEnded(ThreadHandle handle);
// Releases the handle. A worker that still runs finishes on its own; it is
// joined once it has ended (POSIX: at the latest when the program ends).
void closeWorker(ThreadHandle handle);

}  // namespace kv
