#pragma once
// A layout of app/res/ as the in-memory dialog template (DLGTEMPLATEEX) that the
// Windows dialog manager builds a window from, so that the layouts exist once.

#include <windows.h>

#include <vector>

#include "app/res/dialog_templates.h"

namespace kvui::win32 {

// The template's words; data() is DWORD-aligned, as the dialog manager needs.
std::vector<WORD> buildDialogTemplate(const res::DialogTemplate& layout);

}  // namespace kvui::win32
