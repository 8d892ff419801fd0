#pragma once
// Drop-down lists on Win32: drawn by the dialog, so that an entry marked as
// existing shows its note in a second column of the open list while the
// closed box and the entry's text stay the name alone.

#include <windows.h>

#include <string>
#include <vector>

namespace kvui::win32 {

// The open list's greatest height in entries; it never grows past the screen.
inline constexpr int kDropDownVisibleItems = 16;

void setUpDropDown(HWND list);
// The height of an entry: the dialog's font and a little room.
void measureDropDownItem(HWND dialog, MEASUREITEMSTRUCT& measure);

// The notes of one dialog's lists; an entry's item data is its note's number
// plus one, zero for none.
class DropDownNotes {
 public:
  void mark(HWND list, int index, const std::string& note);
  void clear(HWND list);
  void draw(const DRAWITEMSTRUCT& draw) const;

 private:
  std::vector<std::wstring> m_notes;
  int m_column = 0;  // where notes start, in pixels from the entry's left
};

}  // namespace kvui::win32
