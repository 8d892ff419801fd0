// The standard boxes, the open dialog and the child windows on Win32.

#include <windows.h>

#include <commdlg.h>

#include <algorithm>

#include "app/logic/progres_logic.h"
#include "app/logic/toolkit.h"
#include "app/win32/win32_dialog.h"
#include "platform/win32_text.h"

namespace kvui {
namespace {

// The program file's name without its folder and extension ("kvuploader"):
// the caption the classic framework gives its message boxes when the
// resources hold no title.
std::wstring applicationTitle() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  const size_t folder = path.find_last_of(L"\\/");
  std::wstring name = folder == std::wstring::npos ? path : path.substr(folder + 1);
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

void messageBox(DialogWindow* owner, const std::wstring& caption, const std::string& text,
                UINT style) {
  MessageBoxW(hwndOf(owner), kv::widen(text).c_str(), caption.c_str(), MB_OK | style);
}

}  // namespace

void appMessageBox(DialogWindow* owner, const std::string& text, const std::string& detail) {
  messageBox(owner, applicationTitle(), detail.empty() ? text : text + "\n\n" + detail,
             MB_ICONEXCLAMATION);
}

void plainMessageBox(DialogWindow* owner, const std::string& caption, const std::string& text) {
  messageBox(owner, kv::widen(caption), text, 0);
}

std::optional<std::string> chooseFileToOpen(DialogWindow* owner, const char* filter) {
  // "description|pattern||" becomes the NUL-separated list the dialog reads.
  std::wstring filters = kv::widen(filter);
  std::replace(filters.begin(), filters.end(), L'|', L'\0');
  std::wstring path(32768, L'\0');  // the longest path Windows has
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = hwndOf(owner);
  request.lpstrFilter = filters.c_str();
  request.lpstrFile = path.data();
  request.nMaxFile = static_cast<DWORD>(path.size());
  // The working directory stays where it was: the log goes there.
  request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&request)) {
    return std::nullopt;
  }
  path.resize(path.find(L'\0'));
  return kv::narrow(path);
}

int runAboutBox(DialogWindow& owner) {
  DialogHandler logic;  // OK and Esc close it; nothing else
  Win32Dialog about(res::aboutDialog(), logic);
  return about.runModal(hwndOf(&owner));
}

int runProgressWindow(DialogWindow& owner) {
  ProgresLogic logic;
  Win32Dialog progress(res::progressDialog(), logic);
  return progress.runModal(hwndOf(&owner));
}

}  // namespace kvui
