/*
 * Adds an item to a window's own system menu and recognises the native message that choosing it
 * sends; the command id links the two.
 */
#include <windows.h>

#include "system_menu.h"

namespace kvui {

bool programOwnsSystemMenu() {
  return true;
}

bool appendSystemMenuItem(std::uintptr_t window, unsigned commandId, const std::u16string& text) {
  HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window), FALSE);
  if (menu == nullptr || text.empty()) {
    return false;
  }
  // wchar_t and char16_t are both 16 bits wide on Windows, so the text needs no conversion.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
  return AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) &&
         AppendMenuW(menu, MF_STRING, commandId, wide);
}

bool systemCommandOf(const void* nativeMessage, unsigned& commandId) {
  const auto* message = static_cast<const MSG*>(nativeMessage);
  if (message == nullptr || message->message != WM_SYSCOMMAND) {
    return false;
  }
  commandId = static_cast<unsigned>(message->wParam);
  return true;
}

}  // namespace kvui
