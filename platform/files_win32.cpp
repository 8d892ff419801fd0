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

bool isRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace kv
