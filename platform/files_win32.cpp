#include <share.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "files.h"
#include "win32_text.h"

namespace kv {

std::FILE* openForReading(const std::string& path, std::string& error) {
  std::FILE* file = _wfsopen(widen(path).c_str(), L"rb", _SH_DENYNO);
  if (!file) {
    error = std::strerror(errno);
  }
  return file;
}

std::FILE* createExclusive(const std::string& path, std::string& error) {
  // Sharing denied for reading and writing: the platform's exclusive open.
  std::FILE* file = _wfsopen(widen(path).c_str(), L"wb", _SH_DENYRW);
  if (!file) {
    error = std::strerror(errno);
  }
  return file;
}

bool removeFile(const std::string& path, std::string& error) {
  if (!DeleteFileW(widen(path).c_str())) {
    error = lastErrorText(GetLastError());
    return false;
  }
  return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
  if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = lastErrorText(GetLastError());
    return false;
  }
  return true;
}

long long fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    return -1;
  }
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool heldByAnotherProgram(const std::string& path) {
  const HANDLE handle = CreateFileW(widen(path).c_str(), DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION;
  }
  CloseHandle(handle);
  return false;
}

const char kPathSeparators[] = "/\\";

bool isRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace kv
