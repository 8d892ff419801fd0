#include "testkit/kvsim_child.h"

#include <signal.h>

#include <thread>

namespace kvtest {

KvsimChild::~KvsimChild() {
  terminate();
}

bool KvsimChild::start(const ChildSetup& setup, milliseconds limit) {
  m_slavePath.clear();
  if (!m_child.start(setup)) {
    return false;
  }
  const auto deadline = ChildClock::now() + limit;
  for (;;) {
    // Looked at before the output, so that a path printed just before the end
    // is still read.
    const bool gone = m_child.ended();
    const std::string out = readFile(setup.stdoutPath);
    if (const size_t eol = out.find('\n'); eol != std::string::npos) {
      m_slavePath = out.substr(0, eol);
      return true;
    }
    if (gone || ChildClock::now() >= deadline) {
      return true;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
}

int KvsimChild::terminate() {
  m_child.signal(SIGTERM);
  return m_child.wait(milliseconds(5000));
}

}  // namespace kvtest
