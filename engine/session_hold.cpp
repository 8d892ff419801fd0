/*
 * Keeps one process-wide inhibitor and passes hold and release requests to it; until one is
 * installed, both do nothing.
 */
#include "engine/session_hold.h"

namespace {

struct SessionHold {
  std::unique_ptr<kv::SessionInhibitor> inhibitor;
  HoldReason reason;
  bool asked = false;  // since the last release
};

SessionHold& installed() {
  static SessionHold hold;
  return hold;
}

}  // namespace

void installSessionHold(std::unique_ptr<kv::SessionInhibitor> inhibitor, HoldReason reason) {
  installed() = {std::move(inhibitor), std::move(reason), false};
}

std::string holdSession(const std::string& port) {
  SessionHold& hold = installed();
  if (!hold.inhibitor) {
    return {};
  }
  const std::string why = hold.reason ? hold.reason(port) : port;
  // Set whatever hold() then returns, so a hold that reported a reason is still released.
  hold.asked = true;
  return hold.inhibitor->hold(why);
}

void releaseSession() {
  SessionHold& hold = installed();
  // A second release in a row finds asked false and does nothing.
  if (hold.inhibitor && hold.asked) {
    hold.asked = false;
    hold.inhibitor->release();
  }
}
