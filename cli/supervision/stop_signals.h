#pragma once
// The user's Ctrl-Cs, the requests to end and the hang-ups that reach a batch
// or a station: counted on the console's watcher thread, passed on by the
// loop to the processes of its ports. One set of counts for the program.

#include <functional>

#include "cli/supervision/stop_grace.h"

namespace kvcli {

// Starts counting them. Call once.
void watchStopSignals();

// What the loop does with each signal it has not passed on yet, in this
// order: hang-ups, requests to end, Ctrl-Cs. `nth` counts each kind from 1.
struct SignalSteps {
  std::function<void(int nth)> hangUp;
  std::function<void(int signal, int nth)> terminate;
  std::function<void(int nth)> interrupt;
};
// Takes the steps for those that came since `passed`, and counts them there.
void passOnSignals(PassedOn& passed, const SignalSteps& steps);

}  // namespace kvcli
