#include "app/win32/win32_dialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <optional>
#include <vector>

#include "app/win32/dialog_template_win32.h"
#include "app/win32/dpi_scaling_win32.h"
#include "platform/win32_text.h"

namespace kvui {
namespace {

constexpr UINT kPostedCall = WM_APP + 1;
// The longest pause between two checks of done() when no message arrives.
constexpr DWORD kBusyPollMs = 10;

// What the user does to the program's windows, and the commands other
// programs post for it. Dragging the title bar stays: moving a window acts
// on nothing of ours.
bool isUserAction(const MSG& message) {
  const UINT id = message.message;
  if ((id >= WM_KEYFIRST && id <= WM_KEYLAST) || (id >= WM_MOUSEFIRST && id <= WM_MOUSELAST)) {
    return true;
  }
  // Presses on the frame count as actions, those on the close box among them. Plain movement does
  // not, nor does a left press on the caption, which starts a drag.
  if (id >= WM_NCMOUSEMOVE && id <= WM_NCXBUTTONDBLCLK) {
    return id != WM_NCMOUSEMOVE && !(id == WM_NCLBUTTONDOWN && message.wParam == HTCAPTION);
  }
  return id == WM_COMMAND || id == WM_SYSCOMMAND || id == WM_CLOSE || id == WM_DROPFILES;
}

std::wstring windowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A static text whose words do not fit its box would be cut off. The boxes
// were sized for the template's font; where the machine draws wider (another
// font stands in for it, or larger kana), the label grows to its text.
void fitLabel(HWND label, HFONT font, bool noPrefix) {
  const std::wstring text = windowText(label);
  HDC dc = GetDC(label);
  const HGDIOBJ previous = SelectObject(dc, font);
  RECT needed{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and stores the text's size in `needed`. A label that shows &
  // literally has to be measured that way too, or the character would be missing from the width.
  DrawTextW(dc, text.c_str(), -1, &needed,
            DT_CALCRECT | DT_SINGLELINE | (noPrefix ? DT_NOPREFIX : 0));
  SelectObject(dc, previous);
  ReleaseDC(label, dc);
  RECT box;
  GetClientRect(label, &box);
  if (needed.right > box.right || needed.bottom > box.bottom) {
    SetWindowPos(label, nullptr, 0, 0, std::max(needed.right + 1, box.right),
                 std::max(needed.bottom, box.bottom), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

Win32Dialog::Win32Dialog(const res::DialogTemplate& layout, DialogHandler& logic)
    : m_layout(layout), m_logic(logic) {
  m_logic.attach(*this);
}

Win32Dialog::~Win32Dialog() {
  for (HICON icon : {m_largeIcon, m_smallIcon}) {
    if (icon != nullptr) {
      DestroyIcon(icon);
    }
  }
}

// Returns only once the dialog has closed, so the local template and the `this` passed along stay
// valid for as long as the window needs them. The result is the value given to endDialog, or -1
// when the dialog could not be created.
int Win32Dialog::runModal(HWND owner) {
  const std::vector<WORD> layout = win32::buildDialogTemplate(m_layout);
  return static_cast<int>(DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(layout.data()), owner,
      dialogProc, reinterpret_cast<LPARAM>(this)));
}

INT_PTR CALLBACK Win32Dialog::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Win32Dialog*>(lParam);
    self->m_hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
    return self->initDialog();
  }
  // Sent while the dialog manager makes the controls, before WM_INITDIALOG.
  if (message == WM_MEASUREITEM) {
    win32::measureDropDownItem(hwnd, *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return TRUE;
  }
  // Null until WM_INITDIALOG has stored the object; FALSE leaves such early messages, WM_SETFONT
  // for one, to the default handling.
  auto* self = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

BOOL Win32Dialog::initDialog() {
  if (m_layout.frame == res::DialogFrame::CloseDisabled) {
    // Greyed, the close box says what the window does with it: nothing.
    EnableMenuItem(GetSystemMenu(m_hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }
  // The dialog manager sends no WM_CREATE to a dialog procedure; this is the
  // first message the window gets.
  m_logic.OnCreate();
  fitLabels();
  setUpDropDowns();
  win32::startDpiScaling(m_hwnd);
  return m_logic.OnInitDialog() ? TRUE : FALSE;
}

INT_PTR Win32Dialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (win32::handleDpiMessage(m_hwnd, message, wParam, lParam)) {
    return TRUE;
  }
  switch (message) {
    case WM_DRAWITEM:
      m_dropDownNotes.draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        m_logic.OnCommand(LOWORD(wParam));
        return TRUE;
      }
      if (HIWORD(wParam) == CBN_DROPDOWN) {
        m_logic.OnDropDown(LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      m_logic.OnTimer(static_cast<unsigned>(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      if (closeDisabled(wParam) || m_logic.OnSysCommand(static_cast<unsigned>(wParam))) {
        SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_SETCURSOR:
      if (!m_busy) {
        return FALSE;
      }
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_HELP:  // F1
      if (m_helpCommand != 0) {
        m_logic.OnSysCommand(m_helpCommand);
      }
      return TRUE;
    case WM_DROPFILES:
      dropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(m_largeIcon);
    case kPostedCall:
      if (!m_posted.empty()) {
        const std::function<void()> call = std::move(m_posted.front());
        m_posted.pop_front();
        call();
      }
      return TRUE;
    default:
      return FALSE;
  }
}

bool Win32Dialog::closeDisabled(WPARAM command) const {
  // Alt+F4 asks too, past the greyed menu item.
  return m_layout.frame == res::DialogFrame::CloseDisabled && (command & 0xFFF0) == SC_CLOSE;
}

void Win32Dialog::fitLabels() {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
  HWND child = GetWindow(m_hwnd, GW_CHILD);
  // The dialog manager makes the controls in template order.
  for (const res::ControlTemplate& control : m_layout.controls) {
    if (child == nullptr) {
      break;
    }
    if (res::isLabel(control.kind)) {
      fitLabel(child, font, control.kind == res::ControlKind::LabelNoPrefix);
    }
    // Advances for each control, label or not, to keep the window and its template entry paired.
    child = GetWindow(child, GW_HWNDNEXT);
  }
}

void Win32Dialog::setUpDropDowns() {
  for (const res::ControlTemplate& control : m_layout.controls) {
    if (control.kind == res::ControlKind::DropDownList) {
      win32::setUpDropDown(item(control.id));
    }
  }
}

std::string Win32Dialog::controlText(int id) const {
  return kv::narrow(windowText(item(id)));
}

void Win32Dialog::setControlText(int id, const std::string& text) {
  SetWindowTextW(item(id), kv::widen(text).c_str());
  fitLabels();
}

void Win32Dialog::addComboEntry(int id, const std::string& text) {
  // Inserted at the end, not added: the list has the sort style, and the
  // entries keep the order they are given in.
  const std::wstring entry = kv::widen(text);
  SendMessageW(item(id), CB_INSERTSTRING, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(entry.c_str()));
}

int Win32Dialog::comboSelection(int id) const {
  return static_cast<int>(SendMessageW(item(id), CB_GETCURSEL, 0, 0));
}

void Win32Dialog::setComboSelection(int id, int index) {
  SendMessageW(item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32Dialog::markComboEntry(int id, int index, const std::string& note) {
  m_dropDownNotes.mark(item(id), index, note);
}

void Win32Dialog::clearComboMarks(int id) {
  m_dropDownNotes.clear(item(id));
}

void Win32Dialog::removeComboEntriesFrom(int id, int index) {
  while (SendMessageW(item(id), CB_GETCOUNT, 0, 0) > index) {
    SendMessageW(item(id), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  }
}

std::string Win32Dialog::comboEntry(int id, int index) const {
  const LRESULT length = SendMessageW(item(id), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index that is not in the list, such as the -1 that comboSelection gives for no selection,
  // yields an empty string.
  if (length == CB_ERR) {
    return {};
  }
  std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(item(id), CB_GETLBTEXT, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(entry.data()));
  entry.resize(static_cast<size_t>(length));
  return kv::narrow(entry);
}

void Win32Dialog::setFocus(int id) {
  // Through the dialog manager, so that the default-button border follows.
  SendMessageW(m_hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(id)), TRUE);
}

void Win32Dialog::setProgressRange(int id, int low, int high) {
  SendMessageW(item(id), PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

void Win32Dialog::setProgressPosition(int id, int position) {
  SendMessageW(item(id), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// Without a callback the timer arrives as WM_TIMER, which handle() passes to OnTimer. Setting an
// id that is already running replaces that timer.
void Win32Dialog::setTimer(unsigned timerId, unsigned periodMs) {
  SetTimer(m_hwnd, timerId, periodMs, nullptr);
}

void Win32Dialog::killTimer(unsigned timerId) {
  KillTimer(m_hwnd, timerId);
}

void Win32Dialog::setApplicationIcon() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto load = [instance](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY), 0));
  };
  m_largeIcon = load(SM_CXICON, SM_CYICON);
  m_smallIcon = load(SM_CXSMICON, SM_CYSMICON);
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_largeIcon));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
}

void Win32Dialog::addSystemMenuItem(unsigned commandId, const std::string& text) {
  HMENU menu = GetSystemMenu(m_hwnd, FALSE);
  if (menu == nullptr) {
    return;
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, commandId, kv::widen(text).c_str());
}

// With 0, F1 does nothing; another id goes to OnSysCommand as if it had been chosen from the
// system menu.
void Win32Dialog::setHelpCommand(unsigned commandId) {
  m_helpCommand = commandId;
}

void Win32Dialog::waitBusy(const std::function<bool()>& done,
                           const std::function<std::string()>& status) {
  m_busy = true;
  const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  std::optional<WPARAM> quit;
  // Along the window's foot, left of the version text; made for the wait.
  HWND line = nullptr;
  std::string shown;
  if (status) {
    RECT client;
    GetClientRect(m_hwnd, &client);
    RECT units{0, 0, 8, 20};  // dialog units: the gap to the foot, a line's height
    MapDialogRect(m_hwnd, &units);
    line = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP,
                           units.right, client.bottom - units.bottom, client.right * 3 / 4,
                           units.bottom / 2, m_hwnd, reinterpret_cast<HMENU>(kBusyStatusId),
                           GetModuleHandleW(nullptr), nullptr);
    SendMessageW(line, WM_SETFONT, SendMessageW(m_hwnd, WM_GETFONT, 0, 0), TRUE);
  }
  while (!done()) {
    if (line != nullptr) {
      if (std::string text = status(); text != shown) {
        shown = std::move(text);
        SetWindowTextW(line, kv::widen(shown).c_str());
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kBusyPollMs, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = message.wParam;  // for the loop that owns it, once we are done
      } else if (message.message == WM_DROPFILES) {
        // Dropped like a click, but the drop's memory is ours to give back.
        DragFinish(reinterpret_cast<HDROP>(message.wParam));
      } else if (!isUserAction(message)) {
        // Dropped, not held back: a click on Start that ran once the wait is
        // over would begin a second update.
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  if (line != nullptr) {
    DestroyWindow(line);
  }
  m_busy = false;
  SetCursor(previous);
  if (quit) {
    PostQuitMessage(static_cast<int>(*quit));
  }
}

void Win32Dialog::acceptDroppedFiles() {
  DragAcceptFiles(m_hwnd, TRUE);
}

void Win32Dialog::dropFiles(HDROP drop) {
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(kv::narrow(path));
  }
  // Frees the drop handle; the logic works on copies of the paths.
  DragFinish(drop);
  m_logic.OnDropFiles(paths);
}

// The call is queued before its message is posted, so the handler finds it there. Calls run in the
// order given, and not inside post() itself.
void Win32Dialog::post(std::function<void()> call) {
  m_posted.push_back(std::move(call));
  PostMessageW(m_hwnd, kPostedCall, 0, 0);
}

// Only marks the dialog for closing: runModal returns `result` after the current message has been
// handled.
void Win32Dialog::endDialog(int result) {
  EndDialog(m_hwnd, result);
}

// Null for a null pointer or another kind of window; a box opened with it then has no owner.
HWND hwndOf(DialogWindow* window) {
  const auto* dialog = dynamic_cast<Win32Dialog*>(window);
  return dialog != nullptr ? dialog->hwnd() : nullptr;
}

}  // namespace kvui
