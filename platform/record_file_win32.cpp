/*
 * Does the record's file work with Win32 calls on wide paths and hands names and paths back
 * through narrow(). In appendLineDurably() the lock, write and flush form a chain in which the
 * first failure skips the rest, while unlock and close run either way.
 */
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/record_file.h"
#include "platform/win32_text.h"

namespace kv {

bool appendLineDurably(const std::string& path, const std::string& line, std::string& error) {
  const std::wstring wide = widen(path);
  std::error_code dirError;
  const std::filesystem::path parent = std::filesystem::path(wide).parent_path();
  // A false return without `dirError` means that the folder already exists.
  if (!parent.empty() && !std::filesystem::create_directories(parent, dirError) && dirError) {
    error = narrow(parent.wstring()) + ": " + dirError.message();
    return false;
  }
  // FILE_APPEND_DATA alone: every write goes to the end, whoever wrote last.
  HANDLE file = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": " + lastErrorText(::GetLastError());
    return false;
  }
  OVERLAPPED whole{};
  bool ok = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  DWORD written = 0;
  ok = ok && ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
       written == line.size() && ::FlushFileBuffers(file);
  if (!ok) {
    // Read before the unlock and close below, which could replace the last error.
    error = path + ": " + lastErrorText(::GetLastError());
  }
  ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  ::CloseHandle(file);
  return ok;
}

std::string defaultRecordPath() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  // Unset and empty both mean no place for a record.
  if (!local || local[0] == L'\0') {
    return {};
  }
  return narrow(local) + "\\KVuploader\\updates.jsonl";
}

std::string hostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  // Goes in as the buffer's room in wide characters, terminator included, so it must match the
  // array's length.
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return ::GetComputerNameW(name, &size) ? narrow(name) : std::string();
}

std::string userName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  // Gives an empty name when the call fails.
  return ::GetUserNameW(name, &size) ? narrow(name) : std::string();
}

}  // namespace kv
