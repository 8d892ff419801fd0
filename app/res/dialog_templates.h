#pragma once
// The layouts of the three windows in dialog units (a quarter of the dialog
// font's average character width across, an eighth of its height down), in
// tab order, and the string table. The windows are built from these at run
// time, so they scale with the font the machine really has.

#include <span>

#include "app/res/resource.h"

namespace res {

// Ids of the two standard commands.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kNoId = -1;

enum class ControlKind {
  DefaultButton,  // the button that Enter triggers
  Button,
  ReadOnlyEdit,
  DropDownList,   // a list to choose from, no typing
  Label,          // left-aligned, wraps at word ends
  LabelNoWrap,    // left-aligned, one line
  LabelNoPrefix,  // left-aligned, '&' shown as it is
  Icon,           // the application icon
  ProgressBar,
};

constexpr bool isLabel(ControlKind kind) {
  return kind == ControlKind::Label || kind == ControlKind::LabelNoWrap ||
         kind == ControlKind::LabelNoPrefix;
}

// Every window is a modal pop-up with a caption.
enum class DialogFrame {
  AppWindow,       // system menu and close box, and a taskbar button of its own
  WithSystemMenu,  // system menu and close box
  // The system menu (for the icon) with its close box shown disabled: the
  // user cannot close the window, and sees so.
  CloseDisabled,
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;  // UTF-8
  int x, y, cx, cy;
};

struct DialogTemplate {
  int id;
  const char* caption;
  const char* fontFamily;
  int pointSize;
  int cx, cy;
  DialogFrame frame;
  std::span<const ControlTemplate> controls;
};

const DialogTemplate& mainDialog();
const DialogTemplate& aboutDialog();
const DialogTemplate& progressDialog();

// A string of the string table; "" for an id it does not hold.
const char* loadString(int id);

}  // namespace res
