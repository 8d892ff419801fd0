#include "app/win32/dialog_template_win32.h"

#include <commctrl.h>

#include "platform/win32_text.h"

namespace kvui::win32 {
namespace {

// The predefined window classes' atoms in a template.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

class TemplateWriter {
 public:
  void word(WORD value) { m_words.push_back(value); }
  // Low word first, as a DWORD lies in memory on Windows: 0x00010002 is stored as 0x0002, 0x0001.
  void dword(DWORD value) {
    word(LOWORD(value));
    word(HIWORD(value));
  }
  void text(const char* utf8) {
    for (wchar_t c : kv::widen(utf8)) {
      word(static_cast<WORD>(c));
    }
    word(0);
  }
  // 0xFFFF in place of a string's first character says that a number follows instead of text, here
  // a class atom or a resource id.
  void ordinal(WORD value) {
    word(0xFFFF);
    word(value);
  }
  // Counts from the template's start: after 33 words one zero word is added, after 34 none.
  void alignToDword() {
    if (m_words.size() % 2 != 0) {
      word(0);
    }
  }
  std::vector<WORD> take() { return std::move(m_words); }

 private:
  std::vector<WORD> m_words;
};

DWORD dialogStyle(const res::DialogTemplate& layout) {
  const bool shellFont = std::string_view(layout.fontFamily) == "MS Shell Dlg";
  // Centred over the owner (the screen for the main window), where the classic
  // dialog framework puts a dialog without a position of its own.
  // Every window has the system menu: without it no icon shows in its title
  // bar. A window that must not be closed greys the close box once it is up.
  return WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER |
         (shellFont ? DS_SHELLFONT : DS_SETFONT);
}

DWORD controlStyle(res::ControlKind kind) {
  using K = res::ControlKind;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case K::DefaultButton:
      return child | WS_TABSTOP | BS_DEFPUSHBUTTON;
    case K::Button:
      return child | WS_TABSTOP | BS_PUSHBUTTON;
    case K::ReadOnlyEdit:
      return child | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY;
    case K::DropDownList:
      // Drawn by the dialog (drop_down_win32.h), its entries kept as texts.
      return child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWFIXED |
             CBS_HASSTRINGS;
    case K::Label:
      return child | SS_LEFT;
    case K::LabelNoWrap:
      return child | SS_LEFTNOWORDWRAP;
    case K::LabelNoPrefix:
      return child | SS_LEFT | SS_NOPREFIX;
    case K::Icon:
      return child | SS_ICON;
    case K::ProgressBar:
      return child | WS_BORDER;
  }
  return child;
}

void writeClass(TemplateWriter& out, res::ControlKind kind) {
  using K = res::ControlKind;
  switch (kind) {
    case K::DefaultButton:
    case K::Button:
      return out.ordinal(kButtonAtom);
    case K::ReadOnlyEdit:
      return out.ordinal(kEditAtom);
    case K::DropDownList:
      return out.ordinal(kComboBoxAtom);
    case K::ProgressBar:
      return out.text("msctls_progress32");
    // Labels and icons are both static controls; controlStyle tells them apart.
    default:
      return out.ordinal(kStaticAtom);
  }
}

void writeControl(TemplateWriter& out, const res::ControlTemplate& control) {
  // A control record has to start on a DWORD boundary, and the strings before it can end on an odd
  // word.
  out.alignToDword();
  out.dword(0);  // help id
  out.dword(0);  // extended style
  out.dword(controlStyle(control.kind));
  for (int value : {control.x, control.y, control.cx, control.cy}) {
    out.word(static_cast<WORD>(value));
  }
  out.dword(static_cast<DWORD>(control.id));
  writeClass(out, control.kind);
  if (control.kind == res::ControlKind::Icon) {
    out.ordinal(IDR_MAINFRAME);
  } else {
    out.text(control.text);
  }
  out.word(0);  // no creation data
}

}  // namespace

std::vector<WORD> buildDialogTemplate(const res::DialogTemplate& layout) {
  TemplateWriter out;
  out.word(1);       // version
  out.word(0xFFFF);  // the extended template
  out.dword(0);      // help id
  out.dword(layout.frame == res::DialogFrame::AppWindow ? WS_EX_APPWINDOW : 0);
  out.dword(dialogStyle(layout));
  out.word(static_cast<WORD>(layout.controls.size()));
  // The position stays 0,0 because DS_CENTER places the window; the size is in dialog units.
  for (int value : {0, 0, layout.cx, layout.cy}) {
    out.word(static_cast<WORD>(value));
  }
  out.word(0);  // no menu
  out.word(0);  // the dialog class
  out.text(layout.caption);
  out.word(static_cast<WORD>(layout.pointSize));
  out.word(FW_NORMAL);
  out.word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, character set
  out.text(layout.fontFamily);
  for (const res::ControlTemplate& control : layout.controls) {
    writeControl(out, control);
  }
  return out.take();
}

}  // namespace kvui::win32
