#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/record_file.h"
#include "platform/win32_text.h"
#include "texts/en.h"

namespace kv {

namespace {

// Never through a link (FILE_FLAG_OPEN_REPARSE_POINT opens the link itself,
// which is then refused); read too, for the last byte.
HANDLE openRecord(const std::wstring& path, std::string& error) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = lastErrorText(::GetLastError());
    return file;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ::CloseHandle(file);
    error = texts::en::kIsASymbolicLink;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// A last line cut by a full disk or a power loss is closed first: glued to
// it, the new line would be lost with it.
std::string closingNewline(HANDLE file, LONGLONG size) {
  if (size == 0) {
    return {};
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(size - 1);
  at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
  char last = '\n';
  DWORD read = 0;
  return ::ReadFile(file, &last, 1, &read, &at) && read == 1 && last != '\n' ? "\n" : "";
}

// Writes at the end, which is ours while the lock is held.
bool writeAtEnd(HANDLE file, LONGLONG size, const std::string& bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(size);
  at.OffsetHigh = static_cast<DWORD>(size >> 32);
  DWORD written = 0;
  return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) &&
         written == bytes.size() && ::FlushFileBuffers(file);
}

}  // namespace

bool appendLineDurably(const std::string& path, const std::string& line, std::string& error) {
  const std::wstring wide = widen(path);
  std::error_code dirError;
  const std::filesystem::path parent = std::filesystem::path(wide).parent_path();
  if (!parent.empty() && !std::filesystem::create_directories(parent, dirError) && dirError) {
    error = narrow(parent.wstring()) + ": " + dirError.message();
    return false;
  }
  std::string why;
  HANDLE file = openRecord(wide, why);
  if (file == INVALID_HANDLE_VALUE) {
    error = path + ": " + why;
    return false;
  }
  OVERLAPPED whole{};
  LARGE_INTEGER size{};
  bool ok = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0 &&
            ::GetFileSizeEx(file, &size);
  const bool locked = ok;
  ok = ok && writeAtEnd(file, size.QuadPart, closingNewline(file, size.QuadPart) + line);
  if (!ok) {
    error = path + ": " + lastErrorText(::GetLastError());
  }
  // Half a line left behind would swallow the next update's line: the file
  // goes back to what it was, and the failure is reported.
  if (!ok && locked && ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) {
    ::SetEndOfFile(file);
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
