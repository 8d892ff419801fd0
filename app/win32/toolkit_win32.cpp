// The standard boxes, the open dialog and the child windows on Win32.

#include <windows.h>

#include <commdlg.h>

#include <algorithm>

#include "app/logic/progres_logic.h"
#include "app/logic/toolkit.h"
#include "app/win32/message_box_win32.h"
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

int messageBox(DialogWindow* owner, const std::wstring& caption, const std::string& text,
               UINT style, const std::string& log = {}) {
  return win32::showMessageBox(hwndOf(owner), caption, kv::widen(text), style, kv::widen(log));
}

// The user's settings of the program; nothing else is kept there.
constexpr wchar_t kSettingsKey[] = L"Software\\KVuploader";

std::string withDetail(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + "\n\n" + detail;
}

}  // namespace

void appMessageBox(DialogWindow* owner, const std::string& text, const std::string& detail,
                   const std::string& log) {
  messageBox(owner, applicationTitle(), withDetail(text, detail), MB_OK | MB_ICONEXCLAMATION, log);
}

bool appQuestionBox(DialogWindow* owner, const std::string& text, const std::string& detail) {
  return messageBox(owner, applicationTitle(), withDetail(text, detail),
                    MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void plainMessageBox(DialogWindow* owner, const std::string& caption, const std::string& text) {
  messageBox(owner, kv::widen(caption), text, MB_OK);
}

std::optional<std::string> chooseFileToOpen(DialogWindow* owner, const char* filter,
                                            const std::string& folder) {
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
  const std::wstring startFolder = kv::widen(folder);
  request.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
  // The working directory stays where it was: the log goes there.
  request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&request)) {
    return std::nullopt;
  }
  path.resize(path.find(L'\0'));
  return kv::narrow(path);
}

std::string loadSetting(const std::string& key) {
  std::wstring value(1024, L'\0');
  DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kv::widen(key).c_str(), RRF_RT_REG_SZ, nullptr,
                   value.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') {
    value.pop_back();
  }
  return kv::narrow(value);
}

void saveSetting(const std::string& key, const std::string& value) {
  const std::wstring text = kv::widen(value);
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kv::widen(key).c_str(), REG_SZ, text.c_str(),
                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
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
