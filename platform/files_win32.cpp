/*
 * Opens, replaces, removes and compares files through Windows' wide calls, each UTF-8 path widened
 * just before use. Exclusive holding rests on share modes, not on a lock: createExclusive() denies
 * sharing, and heldByAnotherProgram() tells a holder by the sharing violation its own open meets.
 * sameFile() compares full spellings first and opens the files only when these differ and neither
 * is a device path.
 */
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/win32_text.h"
#include "texts/en.h"

namespace kv {

std::FILE* openForReading(const std::string& path, std::string& error) {
  // Others may keep the file open, even for writing; one held by createExclusive() still fails
  // here, since its holder denies reading.
  std::FILE* file = _wfsopen(widen(path).c_str(), L"rb", _SH_DENYNO);
  if (!file) {
    error = std::strerror(errno);
  }
  return file;
}

std::FILE* openRegularForReading(const std::string& path, std::string& error) {
  std::FILE* file = openForReading(path, error);
  if (!file) {
    return nullptr;
  }
  // A device (a port, NUL, CON) or a pipe opens like a file.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // The stream owns the handle, so closing the stream is enough.
    std::fclose(file);
    error = "a device or a pipe, not a regular file";
    return nullptr;
  }
  return file;
}

std::FILE* createExclusive(const std::string& path, std::string& error) {
  // Making a link takes a privilege here, so a look before the open is
  // enough to keep the log from being written through one.
  if (isSymbolicLink(path)) {
    error = texts::en::kIsASymbolicLink;
    return nullptr;
  }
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
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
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
  // Widened before the shift, which a 32-bit value could not take: high 1 and low 5 give
  // 4294967301.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool heldByAnotherProgram(const std::string& path) {
  // DELETE access conflicts with a handle opened without FILE_SHARE_DELETE, as createExclusive()'s
  // is. Other failures, a missing file among them, count as not held.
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

bool looksWritableForUs(const std::string& path) {
  // What the folder's access list allows is learnt by trying.
  return !isSymbolicLink(path) && !heldByAnotherProgram(path);
}

bool isSymbolicLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

std::wstring fullPath(const std::string& path) {
  const std::wstring wide = widen(path);
  // The size asked for counts the terminating null, the length returned later does not: "C:\a.bin"
  // gives 9, then 8.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return wide;
  }
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full;
}

// A reserved name ("COM3", "NUL") comes back from GetFullPathNameW as a
// device path: that must not be opened to learn what it is.
bool isDevicePath(const std::wstring& full) {
  return full.rfind(L"\\\\.\\", 0) == 0;
}

// Access 0 asks for metadata only, so even a file held with sharing denied can be identified;
// FILE_FLAG_BACKUP_SEMANTICS lets folders open too.
bool identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return ok;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  const std::wstring first = fullPath(a);
  const std::wstring second = fullPath(b);
  // Case is ignored. This is also the only match for two paths where nothing exists yet, as
  // identity() fails for both.
  if (CompareStringOrdinal(first.c_str(), -1, second.c_str(), -1, TRUE) == CSTR_EQUAL) {
    return true;
  }
  if (isDevicePath(first) || isDevicePath(second)) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  // A file index is unique only within its volume, hence the serial number beside it; two hard
  // links to one file agree in all three.
  return identity(first, one) && identity(second, other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace kv
