/*
 * Draws the entries of owner-drawn combo boxes, with a note in a second column beside those marked
 * for it. mark() stores the note and puts its number into the entry's item data; draw() reads that
 * number back from the DRAWITEMSTRUCT and looks the note up. The column is measured in mark() from
 * the widest entry present, so the list has to be filled before its entries are marked.
 */
#include "app/win32/drop_down_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32_text.h"

namespace kvui::win32 {
namespace {

constexpr int kPadding = 2;

std::wstring entryText(HWND list, UINT index) {
  const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) {
    return {};
  }
  // One more than the length, as CB_GETLBTEXT also writes a terminating NUL; the resize below cuts
  // it off.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// The width of `text` in the font selected into `dc`.
int textWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

void setUpDropDown(HWND list) {
  SendMessageW(list, CB_SETMINVISIBLE, kDropDownVisibleItems, 0);
}

void measureDropDownItem(HWND dialog, MEASUREITEMSTRUCT& measure) {
  HDC dc = GetDC(dialog);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  measure.itemHeight = static_cast<UINT>(metrics.tmHeight + 2 * kPadding);
}

void DropDownNotes::mark(HWND list, int index, const std::string& note) {
  m_notes.push_back(kv::widen(note));
  // The size after the push is the note's number: the first note gets 1, and 0 stays free for
  // entries without one.
  SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(index),
               static_cast<LPARAM>(m_notes.size()));
  HDC dc = GetDC(list);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  const int count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    widest = std::max(widest, textWidth(dc, entryText(list, static_cast<UINT>(i))));
  }
  const int gap = 3 * textWidth(dc, L"0");
  // With a widest entry of 100 pixels and a digit 6 wide, gap is 18 and the notes start at 136.
  m_column = widest + 2 * gap;
  const int wanted =
      m_column + textWidth(dc, m_notes.back()) + gap + GetSystemMetrics(SM_CXVSCROLL);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // The width only grows, so a short note marked later does not narrow the list for an earlier
  // one.
  const auto current = static_cast<int>(SendMessageW(list, CB_GETDROPPEDWIDTH, 0, 0));
  SendMessageW(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(current, wanted)), 0);
}

void DropDownNotes::clear(HWND list) {
  const auto count = static_cast<WPARAM>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (WPARAM i = 0; i < count; ++i) {
    // The entries outlive their notes here; a number left behind would show whichever note is
    // later stored under it.
    SendMessageW(list, CB_SETITEMDATA, i, 0);
  }
  m_notes.clear();
}

void DropDownNotes::draw(const DRAWITEMSTRUCT& draw) const {
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // No entry to draw, as in a closed box without a selection: the background is enough.
  if (draw.itemID == static_cast<UINT>(-1)) {
    return;
  }
  SetBkMode(draw.hDC, TRANSPARENT);
  SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT box = draw.rcItem;
  box.left += kPadding;
  const std::wstring text = entryText(draw.hwndItem, draw.itemID);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  DrawTextW(draw.hDC, text.c_str(), -1, &box, format);
  const size_t note = draw.itemData;
  // The closed box shows the name alone.
  if (note >= 1 && note <= m_notes.size() && !(draw.itemState & ODS_COMBOBOXEDIT)) {
    box.left = draw.rcItem.left + m_column;
    SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT));
    DrawTextW(draw.hDC, m_notes[note - 1].c_str(), -1, &box, format | DT_PATH_ELLIPSIS);
  }
  if (draw.itemState & ODS_FOCUS) {
    DrawFocusRect(draw.hDC, &draw.rcItem);
  }
}

}  // namespace kvui::win32
