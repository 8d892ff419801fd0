#pragma once
// The window's system menu (the menu behind its icon in the title bar). On
// Windows the program may add items to it; elsewhere the window manager draws
// that menu, and the caller offers the item somewhere else.

#include <cstdint>
#include <string>

namespace kvui {

// True where appendSystemMenuItem() can work.
bool programOwnsSystemMenu();
// Appends a separator and an item with `commandId` to the menu of the native
// window `window`. False when there is no such menu.
bool appendSystemMenuItem(std::uintptr_t window, unsigned commandId, const std::u16string& text);
// The command of a native message if it is a system-menu command.
bool systemCommandOf(const void* nativeMessage, unsigned& commandId);

}  // namespace kvui
