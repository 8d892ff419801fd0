#pragma once
// The window program's hold on the session on Linux: logind's inhibitor lock,
// asked for through Qt's own bus connection.

#include <memory>

#include "platform/session_inhibitor.h"

namespace kvui {

std::unique_ptr<kv::SessionInhibitor> makeQtSessionInhibitor();

}  // namespace kvui
