#include "app/win32/session_block_win32.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32_text.h"

namespace kvui::win32 {

namespace {

// Our own declarations of user32's shutdown-reason calls, looked up at run
// time; the hold works without them, only the system shows no reason.
using ReasonCreate = BOOL(WINAPI*)(HWND, LPCWSTR);
using ReasonDestroy = BOOL(WINAPI*)(HWND);

template <class Function>
Function user32Export(const char* name) {
  HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  return user32 == nullptr ? nullptr
                           : reinterpret_cast<Function>(
                                 reinterpret_cast<void (*)()>(::GetProcAddress(user32, name)));
}

// Sent to the window from the thread that holds or releases: the reason must
// be set by the window's own thread. lParam: the reason (UTF-16), or null
// for the release.
constexpr UINT kSetHold = WM_APP + 0x34;

std::atomic<bool> g_held{false};

LRESULT CALLBACK sessionWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // A board cut off in the middle of an update is left half-written.
      return g_held ? FALSE : TRUE;
    case kSetHold:
      if (lParam != 0) {
        if (const auto create = user32Export<ReasonCreate>("ShutdownBlockReasonCreate")) {
          create(hwnd, reinterpret_cast<const wchar_t*>(lParam));
        }
      } else if (const auto destroy = user32Export<ReasonDestroy>("ShutdownBlockReasonDestroy")) {
        destroy(hwnd);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

HWND makeSessionWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = sessionWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kSessionWindowClass;
  RegisterClassW(&windowClass);
  // Top-level (the system asks only those), never shown.
  return CreateWindowExW(0, kSessionWindowClass, L"KVuploader", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                         nullptr, windowClass.hInstance, nullptr);
}

class WindowSessionInhibitor final : public kv::SessionInhibitor {
 public:
  WindowSessionInhibitor() : m_window(makeSessionWindow()) {
    if (m_window == nullptr) {
      m_windowError = kv::lastErrorText(GetLastError());
    }
  }
  ~WindowSessionInhibitor() override {
    release();
    if (m_window != nullptr) {
      DestroyWindow(m_window);
    }
  }

  std::string hold(const std::string& why) override {
    if (m_window == nullptr) {
      return "no window to refuse the end of the session: " + m_windowError;
    }
    g_held = true;
    const std::wstring reason = kv::widen(why);
    SendMessageW(m_window, kSetHold, 0, reinterpret_cast<LPARAM>(reason.c_str()));
    return {};
  }

  void release() override {
    if (g_held.exchange(false) && m_window != nullptr) {
      SendMessageW(m_window, kSetHold, 0, 0);
    }
  }

 private:
  HWND m_window;
  std::string m_windowError;
};

}  // namespace

std::unique_ptr<kv::SessionInhibitor> makeWindowSessionInhibitor() {
  return std::make_unique<WindowSessionInhibitor>();
}

}  // namespace kvui::win32
