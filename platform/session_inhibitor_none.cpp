// Where this program has no way to hold off the end of the session: a build
// without libsystemd, or a console program on Windows (the window program
// blocks the end of the session from its window).

#include "platform/session_inhibitor.h"

namespace kv {

namespace {

class NoInhibitor final : public SessionInhibitor {
 public:
  std::string hold(const std::string& /*why*/) override {
    return "nothing on this system holds off the end of the session for this program";
  }
  void release() override {}
};

}  // namespace

std::unique_ptr<SessionInhibitor> makeSystemSessionInhibitor() {
  return std::make_unique<NoInhibitor>();
}

}  // namespace kv
