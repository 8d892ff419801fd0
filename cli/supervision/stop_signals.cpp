#include "cli/supervision/stop_signals.h"

#include <atomic>

#include "platform/console.h"

namespace kvcli {

namespace {

// Counted on the watcher thread, acted on by the loop.
std::atomic<int> g_interrupts{0};
EndRequests g_endRequests;

}  // namespace

void watchStopSignals() {
  watchInterrupts([](int count) { g_interrupts = count; },
                  [](int signal) { g_endRequests.take(signal); });
}

void passOnSignals(PassedOn& passed, const SignalSteps& steps) {
  for (const int count = g_endRequests.hangUps.load(); passed.hangUps < count;) {
    steps.hangUp(++passed.hangUps);
  }
  for (const int count = g_endRequests.terminates.load(); passed.terminates < count;) {
    const int signal = g_endRequests.lastSignal.load();
    steps.terminate(signal, ++passed.terminates);
  }
  for (const int count = g_interrupts.load(); passed.interrupts < count;) {
    steps.interrupt(++passed.interrupts);
  }
}

}  // namespace kvcli
