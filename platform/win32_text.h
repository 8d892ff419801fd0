/*
 * Converts text between UTF-8 and UTF-16 and puts Windows error codes into words. Both converters
 * call the API twice, first for the length and then to fill a string of that size. The error text
 * is fetched as UTF-16 and goes out through narrow.
 */
#pragma once
// UTF-8 <-> UTF-16 for the Windows build, and the OS's text for an error code.

#include <windows.h>

#include <string>

namespace kv {

inline std::wstring widen(const std::string& utf8) {
  // The API treats a zero length as an error, so empty text is answered here.
  if (utf8.empty()) {
    return {};
  }
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

inline std::string narrow(const std::wstring& wide) {
  if (wide.empty()) {
    return {};
  }
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

inline std::string lastErrorText(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code the system has no text for still gives a message, such as "error 12345".
  std::wstring message = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) {
    LocalFree(text);
  }
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.pop_back();
  }
  return narrow(message);
}

}  // namespace kv
