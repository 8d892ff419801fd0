#include "app/win32/message_box_win32.h"

#include <shellapi.h>

#include <tuple>

#include "app/res/resource.h"
#include "platform/win32_text.h"
#include "texts/ja.h"

namespace kvui::win32 {
namespace {

// What the hook and the Help button work on; one box at a time, on the
// window thread.
std::wstring g_log;
std::wstring g_caption;
HWND g_box = nullptr;
HHOOK g_hook = nullptr;

bool launched(HINSTANCE result) {
  return reinterpret_cast<INT_PTR>(result) > 32;  // ShellExecuteW's way of saying so
}

// The program the system has for the log; a fresh system may have none for
// .txt, and Notepad is always there.
bool openLog(const std::wstring& log) {
  if (launched(ShellExecuteW(nullptr, L"open", log.c_str(), nullptr, nullptr, SW_SHOWNORMAL))) {
    return true;
  }
  const std::wstring quoted = L"\"" + log + L"\"";
  return launched(
      ShellExecuteW(nullptr, L"open", L"notepad.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL));
}

// The box stays up behind the Help button; when nothing opens the log, a
// second box over it says so, with the path.
void CALLBACK showLog(LPHELPINFO /*help*/) {
  if (openLog(g_log)) {
    return;
  }
  const std::wstring text = kv::widen(texts::ja::noViewerForLog(kv::narrow(g_log)));
  MessageBoxW(g_box, text.c_str(), g_caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The program's icon in the box's title bar, as its windows have it.
void setProgramIcon(HWND box) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const auto& [which, x, y] : {std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON},
                                    std::tuple{ICON_BIG, SM_CXICON, SM_CYICON}}) {
    // Shared: the system keeps the icon and gives it back, nothing to destroy.
    const HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                   GetSystemMetrics(x), GetSystemMetrics(y), LR_SHARED);
    if (icon != nullptr) {
      SendMessageW(box, WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(icon));
    }
  }
}

int captionWidth(HWND box) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return 0;
  }
  std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
  caption.resize(
      static_cast<size_t>(GetWindowTextW(box, caption.data(), static_cast<int>(caption.size()))));
  const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(box);
  const HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(box, dc);
  DeleteObject(font);
  // The close box, the frame and a little air beside the text.
  return size.cx + 2 * GetSystemMetrics(SM_CXSIZE) + 4 * GetSystemMetrics(SM_CXFRAME);
}

// A box sized for a short text cuts its caption; it grows, and its buttons
// move along to stay in the middle.
void fitCaption(HWND box) {
  RECT frame;
  GetWindowRect(box, &frame);
  const int width = frame.right - frame.left;
  const int grow = captionWidth(box) - width;
  if (grow <= 0) {
    return;
  }
  SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top, width + grow,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[16] = {};
    GetClassNameW(child, kind, 16);
    if (lstrcmpiW(kind, L"Button") != 0) {
      continue;
    }
    RECT button;
    GetWindowRect(child, &button);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&button), 2);
    SetWindowPos(child, nullptr, button.left + grow / 2, button.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CALLBACK onBoxUp(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wParam);
    g_box = box;
    setProgramIcon(box);
    if (HWND help = GetDlgItem(box, IDHELP); help != nullptr && !g_log.empty()) {
      SetWindowTextW(help, kv::widen(texts::ja::kShowLog).c_str());
    }
    fitCaption(box);
    // Once is enough: later activations (back from the log's viewer) find
    // the box as it is.
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int showMessageBox(HWND owner, const std::wstring& caption, const std::wstring& text, UINT style,
                   const std::wstring& log) {
  g_log = log;
  g_caption = caption;
  g_box = nullptr;
  MSGBOXPARAMSW params{};
  params.cbSize = sizeof params;
  params.hwndOwner = owner;
  params.lpszText = text.c_str();
  params.lpszCaption = caption.c_str();
  params.dwStyle = style | (log.empty() ? 0 : MB_HELP);
  params.lpfnMsgBoxCallback = showLog;
  g_hook = SetWindowsHookExW(WH_CBT, onBoxUp, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxIndirectW(&params);
  if (g_hook != nullptr) {
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
  }
  return answer;
}

}  // namespace kvui::win32
