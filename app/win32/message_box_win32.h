#pragma once
// The system's message box, with what it lacks for us: a button that shows a
// log, and a width that holds its caption.

#include <windows.h>

#include <string>

namespace kvui::win32 {

// MessageBoxIndirectW with `style` and the program's icon; with `log` (a full
// path) its Help button reads texts::ja::kShowLog and opens the log (in
// Notepad when the system has no program for it), leaving the box up. The
// answer.
int showMessageBox(HWND owner, const std::wstring& caption, const std::wstring& text, UINT style,
                   const std::wstring& log = {});

}  // namespace kvui::win32
