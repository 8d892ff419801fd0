#include <windows.h>

#include "platform/user_folders.h"
#include "platform/win32_text.h"

namespace kv {

std::string userStateFolder() {
  // The environment names it without the shell's DLLs; every session sets it.
  std::wstring folder(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(),
                                           static_cast<DWORD>(folder.size()))) > folder.size()) {
    folder.resize(length);
  }
  if (length == 0) {
    return {};
  }
  folder.resize(length);
  return narrow(folder) + "\\KVuploader";
}

}  // namespace kv
