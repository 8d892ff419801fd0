#pragma once
// Per-monitor DPI: the manifest declares the program PerMonitorV2, so Windows
// no longer stretches its bitmap when a window moves to a monitor of another
// scale; it sends WM_DPICHANGED instead, and the dialog scales its controls
// and fonts itself, by the new DPI over the old.

#include <windows.h>

namespace kvui::win32 {

// Once the dialog's controls are made (WM_INITDIALOG): notes the DPI the
// dialog was laid out for, and takes the scaling over from the dialog
// manager, so that a window is never scaled twice.
void startDpiScaling(HWND dialog);

// WM_DPICHANGED: scales the dialog and answers true. WM_NCDESTROY: lets go of
// the fonts made for it. Anything else: false.
bool handleDpiMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kvui::win32
