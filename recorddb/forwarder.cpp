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

void Forwarder::Worker::run() {
  std::unique_lock guard(lock);
  while (!stopping) {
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
    const auto pause = result.error.empty() ? kLookAgain : std::chrono::seconds(kRetrySeconds);
    changed.wait_for(guard, pause, [this] { return woken || stopping; });
  }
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
    // just before it are in it.
    worker.changed.wait_until(guard, worker.drainBy,
                              [&worker, ask] { return worker.caughtUp >= ask; });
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
