#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "recorddb/record_db.h"
#include "recorddb/record_sender.h"

namespace kv::recorddb {

namespace {

// A pass of the worker ends by then, so that a stop is never long in coming.
constexpr auto kPassBound = std::chrono::seconds(kForwardBeforeExitSeconds);
// Lines written by other processes (a station's updates) are looked for this
// often even when nobody wakes the worker.
constexpr auto kLookAgain = std::chrono::seconds(1);

}  // namespace

struct Forwarder::Worker {
  RecordSender sender;
  mutable std::mutex lock;
  std::condition_variable changed;
  bool woken = true;
  bool stopping = false;
  bool draining = false;
  Clock::time_point drainBy{};
  // Each wake asks for a pass that starts after it; `caughtUp` is the last
  // ask whose pass left nothing.
  uint64_t asked = 0;
  uint64_t caughtUp = 0;
  ForwardNews news;
  std::string lastError;
  std::thread thread;

  Worker(std::string conninfo, std::string record)
      : sender(std::move(conninfo), std::move(record)) {}

  void run();
  void report(const ForwardResult& result);
  void pause(std::unique_lock<std::mutex>& guard, Clock::duration length);
  bool drained() const { return draining && Clock::now() >= drainBy; }
};

void Forwarder::Worker::report(const ForwardResult& result) {
  news.warnings.insert(news.warnings.end(), result.problems.begin(), result.problems.end());
  // An outage is told when it starts, not at every try.
  if (!result.error.empty() && result.error != lastError) {
    news.warnings.push_back(result.error);
  }
  lastError = result.error;
  news.backlog = result.left;
}

// Ended early by a wake or a stop. The clock's own wait: a virtual clock
// moves on by the pause, so that a test sees the worker's time pass as it
// would. While finishing, no pause outlasts the finish's bound.
void Forwarder::Worker::pause(std::unique_lock<std::mutex>& guard, Clock::duration length) {
  Clock::time_point until = Clock::now() + length;
  if (draining) {
    until = std::min(until, drainBy);
  }
  for (auto left = leftUntil(until); !woken && !stopping && left.count() > 0;
       left = leftUntil(until)) {
    kv::clock().waitFor(changed, guard, left);
  }
}

void Forwarder::Worker::run() {
  std::unique_lock guard(lock);
  // A finish whose bound has passed wants no further pass.
  while (!stopping && !drained()) {
    woken = false;
    const uint64_t answering = asked;
    Clock::time_point deadline = Clock::now() + kPassBound;
    if (draining && drainBy < deadline) {
      deadline = drainBy;
    }
    guard.unlock();
    const ForwardResult result = sender.pass(deadline, false);
    guard.lock();
    report(result);
    if (result.finished) {
      caughtUp = answering;
    }
    changed.notify_all();
    pause(guard, result.error.empty() ? kLookAgain : std::chrono::seconds(kRetrySeconds));
  }
  changed.notify_all();
}

Forwarder::Forwarder(std::string conninfo, std::string record)
    : m_worker(std::make_unique<Worker>(std::move(conninfo), std::move(record))) {
  m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

Forwarder::~Forwarder() {
  finish(std::chrono::milliseconds(0));
}

void Forwarder::wake() {
  const std::lock_guard guard(m_worker->lock);
  m_worker->woken = true;
  ++m_worker->asked;
  m_worker->changed.notify_all();
}

ForwardNews Forwarder::news() {
  const std::lock_guard guard(m_worker->lock);
  ForwardNews news = m_worker->news;
  m_worker->news.warnings.clear();
  return news;
}

ForwardNews Forwarder::finish(std::chrono::milliseconds bound) {
  Worker& worker = *m_worker;
  std::unique_lock guard(worker.lock);
  if (worker.thread.joinable()) {
    worker.draining = true;
    worker.drainBy = Clock::now() + bound;
    worker.woken = true;
    const uint64_t ask = ++worker.asked;
    worker.changed.notify_all();
    // A whole pass that started after this call, so that the lines written
    // just before it are in it. Only the worker's pauses move the clock on
    // (a virtual one too), and the worker tells after each pass and when it
    // ends: here the time is read, not spent.
    while (worker.caughtUp < ask && !worker.drained()) {
      worker.changed.wait_for(guard, leftUntil(worker.drainBy));
    }
    worker.stopping = true;
    worker.changed.notify_all();
    guard.unlock();
    worker.thread.join();
    guard.lock();
  }
  ForwardNews news = worker.news;
  worker.news.warnings.clear();
  return news;
}

}  // namespace kv::recorddb
