#include "engine/session_hold.h"

#include "engine/update_log.h"
#include "texts/en.h"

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

void holdSession(const std::string& port, UpdateLog& log) {
  SessionHold& hold = installed();
  if (!hold.inhibitor) {
    return;
  }
  const std::string why = hold.reason ? hold.reason(port) : port;
  hold.asked = true;
  if (const std::string failure = hold.inhibitor->hold(why); !failure.empty()) {
    log.write(texts::en::sessionNotHeld(failure));
    log.flush();
  }
}

void releaseSession() {
  SessionHold& hold = installed();
  if (hold.inhibitor && hold.asked) {
    hold.asked = false;
    hold.inhibitor->release();
  }
}
