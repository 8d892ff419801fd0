#pragma once
// Drop-down lists on Qt: no taller than a screen holds, and entries marked as
// existing, with their note in a second column of the open list.

class QComboBox;
class QString;

namespace kvui {

// The open list's greatest height in entries.
inline constexpr int kDropDownVisibleItems = 16;

void setUpDropDown(QComboBox& list);
// The entry's text stays; the note is its tooltip and its second column.
void markDropDownEntry(QComboBox& list, int index, const QString& note);
void clearDropDownMarks(QComboBox& list);

// Where the entry's note is kept among the item's data.
inline constexpr int kDropDownNoteRole = 0x0100 + 1;  // Qt::UserRole + 1

}  // namespace kvui
