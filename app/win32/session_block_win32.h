#pragma once
// The window program's hold on the session on Windows: while an update runs,
// the end of the session (log-off, shut-down) is refused and the system is
// given the reason to show, naming the port.

#include <memory>

#include "platform/session_inhibitor.h"

namespace kvui::win32 {

// The window class of the hidden top-level window that answers the system's
// WM_QUERYENDSESSION; it lives as long as the inhibitor.
inline constexpr wchar_t kSessionWindowClass[] = L"KVuploaderSessionHold";

// Made on the thread that runs the windows (their message loops serve it);
// hold and release may come from any thread.
std::unique_ptr<kv::SessionInhibitor> makeWindowSessionInhibitor();

}  // namespace kvui::win32
