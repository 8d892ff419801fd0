// win_ctl: reads and drives the controls of another program's windows through
// window messages, for the checks of kvuploader.exe under Wine (typing and
// clicking from outside drops non-ASCII text there).
//
//   win_ctl wait TITLE ID [SECONDS]   until a window TITLE with control ID is up
//   win_ctl gone TITLE ID [SECONDS]   until no such window is left
//   win_ctl text TITLE ID             the control's text
//   win_ctl set-text TITLE ID TEXT    WM_SETTEXT
//   win_ctl click TITLE ID            the button's command, posted
//   win_ctl help TITLE ID             F1 on the window, posted: the system makes
//                                     its WM_HELP of it
//   win_ctl select TITLE ID INDEX     the list's selection
//   win_ctl selected TITLE ID         the selected entry's text, "" for none
//   win_ctl count TITLE ID            the list's entries
//   win_ctl marked TITLE ID           the indexes of the list's marked entries
//   win_ctl drop TITLE ID 1|0         opens or closes the list
//   win_ctl position TITLE ID         the progress bar's position
//   win_ctl syscommand TITLE ID CMD   a system-menu command, posted
//   win_ctl enabled TITLE ID          1 when the window takes input, else 0
//   win_ctl responds TITLE ID         1 when the window answers a message within 2 s
//   win_ctl rect TITLE ID             the window's frame on the screen: WxH+X+Y
//   win_ctl dpi TITLE ID DPI          WM_DPICHANGED, as a move to a monitor of DPI
//                                     sends it (without the suggested frame)
//   win_ctl ends-session TITLE ID     0 when a top-level window of the window's
//                                     program refuses WM_QUERYENDSESSION, else 1
//   win_ctl closable TITLE ID         1 when the close box is shown and enabled, else 0
// TITLE is a top-level window's whole caption; ID tells windows that share a
// caption apart. Exit 1 when no such window or control is found.

#include <windows.h>

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "platform/win32_text.h"

namespace {

struct Search {
  const wchar_t* title;
  int id;
  HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  wchar_t caption[512];
  GetWindowTextW(window, caption, 512);
  if (IsWindowVisible(window) && std::wcscmp(caption, search->title) == 0 &&
      GetDlgItem(window, search->id) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND findWindow(const wchar_t* title, int id) {
  Search search{title, id, nullptr};
  EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void print(const std::wstring& text) {
  const std::string bytes = kv::narrow(text) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

bool waitFor(const wchar_t* title, int id, bool present, double seconds) {
  for (double waited = 0; waited <= seconds; waited += 0.05) {
    if ((findWindow(title, id) != nullptr) == present) {
      return true;
    }
    Sleep(50);
  }
  return false;
}

std::wstring controlText(HWND control) {
  std::wstring text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  const LRESULT n =
      SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

std::wstring selectedEntry(HWND list) {
  const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) {
    return {};
  }
  std::wstring entry(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()));
  entry.resize(entry.size() - 1);
  return entry;
}

// The window program keeps a note's number in an entry's item data; zero for
// an entry that stands for no existing port.
std::wstring markedEntries(HWND list) {
  std::wstring indexes;
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != 0) {
      indexes += (indexes.empty() ? L"" : L" ") + std::to_wstring(i);
    }
  }
  return indexes;
}

// What the system hears from a program when the session is to end: each of
// its top-level windows is asked.
struct EndOfSession {
  DWORD process;
  bool refused;
};

BOOL CALLBACK askToEnd(HWND window, LPARAM parameter) {
  auto* ask = reinterpret_cast<EndOfSession*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  DWORD_PTR answer = TRUE;
  if (process == ask->process &&
      SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 2000,
                          &answer) != 0 &&
      answer == FALSE) {
    ask->refused = true;
  }
  return TRUE;
}

bool sessionMayEnd(HWND window) {
  EndOfSession ask{0, false};
  GetWindowThreadProcessId(window, &ask.process);
  EnumWindows(askToEnd, reinterpret_cast<LPARAM>(&ask));
  return !ask.refused;
}

int act(const std::wstring& verb, HWND window, int id, int argc, wchar_t** argv) {
  HWND control = GetDlgItem(window, id);
  const wchar_t* arg = argc > 4 ? argv[4] : L"";
  if (verb == L"text") {
    print(controlText(control));
  } else if (verb == L"set-text") {
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg));
  } else if (verb == L"click") {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  } else if (verb == L"help") {
    constexpr UINT kKeyF1 = 0x004D;  // WM_KEYF1, which user32's headers keep to themselves
    PostMessageW(window, kKeyF1, 0, 0);
  } else if (verb == L"select") {
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(_wtoi(arg)), 0);
  } else if (verb == L"selected") {
    print(selectedEntry(control));
  } else if (verb == L"count") {
    print(std::to_wstring(SendMessageW(control, CB_GETCOUNT, 0, 0)));
  } else if (verb == L"marked") {
    print(markedEntries(control));
  } else if (verb == L"drop") {
    SendMessageW(control, CB_SHOWDROPDOWN, static_cast<WPARAM>(_wtoi(arg)), 0);
  } else if (verb == L"position") {
    print(std::to_wstring(SendMessageW(control, PBM_GETPOS, 0, 0)));
  } else if (verb == L"syscommand") {
    PostMessageW(window, WM_SYSCOMMAND, static_cast<WPARAM>(_wtoi(arg)), 0);
  } else if (verb == L"rect") {
    RECT frame;
    GetWindowRect(window, &frame);
    print(std::to_wstring(frame.right - frame.left) + L"x" +
          std::to_wstring(frame.bottom - frame.top) + L"+" + std::to_wstring(frame.left) + L"+" +
          std::to_wstring(frame.top));
  } else if (verb == L"dpi") {
    constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED
    const auto dpi = static_cast<WORD>(_wtoi(arg));
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, kDpiChanged, MAKEWPARAM(dpi, dpi), 0, SMTO_ABORTIFHUNG, 5000,
                            &result) == 0) {
      return 1;
    }
  } else if (verb == L"responds") {
    DWORD_PTR result = 0;
    print(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0 ? L"1"
                                                                                           : L"0");
  } else if (verb == L"ends-session") {
    print(sessionMayEnd(window) ? L"1" : L"0");
  } else if (verb == L"enabled") {
    print(IsWindowEnabled(window) ? L"1" : L"0");
  } else if (verb == L"closable") {
    HMENU menu = GetSystemMenu(window, FALSE);
    const bool shown = (GetWindowLongW(window, GWL_STYLE) & WS_SYSMENU) != 0 && menu != nullptr;
    print(shown && (GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0
              ? L"1"
              : L"0");

  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    return 2;
  }
  const std::wstring verb = argv[1];
  const int id = _wtoi(argv[3]);
  const double seconds = argc > 4 ? _wtof(argv[4]) : 10.0;
  if (verb == L"wait" || verb == L"gone") {
    return waitFor(argv[2], id, verb == L"wait", seconds) ? 0 : 1;
  }
  HWND window = findWindow(argv[2], id);
  if (window == nullptr) {
    return 1;
  }
  return act(verb, window, id, argc, argv);
}
