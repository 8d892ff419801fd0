// kvsim: a simulated Stellan-KQ on a pseudo-terminal, the uploader's partner
// for tests, demonstrations and benchmarks. See usageText() for the options.

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/options.h"
#include "sim/pty_link.h"
#include "sim/simulator.h"
#include "sim/trace.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void onStopSignal(int) {
  g_stop = 1;
}

// The stop signals stay blocked except inside the loop's wait, so that one
// can never slip in between a check of the flag and the wait.
sigset_t blockStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal kvsim runs in went away
  signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGHUP);
  return waitMask;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "kvsim: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const kv::sim::ParsedOptions parsed =
      kv::sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(kv::sim::usageText(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "kvsim: %s\n%s", parsed.error.c_str(), kv::sim::usageText());
    return 2;
  }
  const kv::sim::SimOptions& options = *parsed.options;
  const sigset_t waitMask = blockStopSignals();
  // Paced bytes are due every few tens of microseconds; the default timer
  // slack of 50 us would bunch them.
  prctl(PR_SET_TIMERSLACK, 1000UL);

  std::string error;
  kv::sim::Trace trace;
  kv::sim::PtyLink link;
  if (!trace.open(options.trace, options.traceRawRx, options.traceRawTx, error) ||
      !link.open(error) || (!options.link.empty() && !link.makeLink(options.link, error))) {
    return fail(error);
  }
  std::printf("%s\n", link.slavePath().c_str());
  std::fflush(stdout);

  kv::sim::Simulator simulator(options, link, trace);
  if (simulator.run(g_stop, waitMask) != 0) {
    return fail(simulator.error());
  }
  return 0;
}
