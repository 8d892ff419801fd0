#include "app/win32/dpi_scaling_win32.h"

#include <utility>
#include <vector>

namespace kvui::win32 {

namespace {

// From the Windows 10 SDK; named here so that the program still starts on a
// Windows (or Wine) without them, where they are looked up and not found.
constexpr UINT kDpiChanged = 0x02E0;         // WM_DPICHANGED
constexpr DWORD kDialogScalingOff = 0x0001;  // DDC_DISABLE_ALL
constexpr UINT kDefaultDpi = 96;             // 100 %
constexpr wchar_t kStateProperty[] = L"KVuploader.DpiScaling";

// What a dialog keeps between changes: the DPI it is laid out for now, and
// the fonts made for it, which live as long as the window.
struct DpiState {
  UINT dpi = kDefaultDpi;
  std::vector<std::pair<HFONT, HFONT>> fonts;  // a font, and the one made from it
};

template <class Function>
Function user32Export(const char* name) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

UINT dpiOf(HWND window) {
  static const auto forWindow = user32Export<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (forWindow != nullptr && forWindow(window) != 0) {
    return forWindow(window);
  }
  HDC screen = ::GetDC(window);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(window, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

DpiState* stateOf(HWND dialog) {
  return static_cast<DpiState*>(::GetPropW(dialog, kStateProperty));
}

struct Scale {
  UINT to;
  UINT from;
  int operator()(int value) const {
    return ::MulDiv(value, static_cast<int>(to), static_cast<int>(from));
  }
};

// The font a window shows, made anew at the new size; one per font, shared
// by every window that showed it.
HFONT scaledFont(DpiState& state, HFONT font, Scale scale) {
  for (const auto& [from, made] : state.fonts) {
    if (from == font) {
      return made;
    }
  }
  LOGFONTW face{};
  if (font == nullptr || ::GetObjectW(font, sizeof face, &face) == 0) {
    return nullptr;
  }
  face.lfHeight = scale(face.lfHeight);
  HFONT made = ::CreateFontIndirectW(&face);
  state.fonts.emplace_back(font, made);
  return made;
}

bool isComboBox(HWND window) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  return ::lstrcmpiW(name, L"ComboBox") == 0;
}

void scaleControl(HWND dialog, HWND control, Scale scale, DpiState& state) {
  RECT frame{};
  ::GetWindowRect(control, &frame);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
  int height = frame.bottom - frame.top;
  if (isComboBox(control)) {
    // A combo box's height is that of its open list; its item heights are
    // its own, measured once when it was made.
    RECT open{};
    ::SendMessageW(control, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
    height = open.bottom - open.top;
    for (WPARAM which : {static_cast<WPARAM>(-1), WPARAM{0}}) {
      const auto item = static_cast<int>(::SendMessageW(control, CB_GETITEMHEIGHT, which, 0));
      if (item > 0) {
        ::SendMessageW(control, CB_SETITEMHEIGHT, which, scale(item));
      }
    }
  }
  ::SetWindowPos(control, nullptr, scale(frame.left), scale(frame.top),
                 scale(frame.right - frame.left), scale(height), SWP_NOZORDER | SWP_NOACTIVATE);
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  if (HFONT made = scaledFont(state, font, scale)) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
  }
}

// Windows suggests where the window goes; without a suggestion it keeps its
// top left corner.
RECT newFrame(HWND dialog, LPARAM suggested, Scale scale) {
  if (suggested != 0) {
    return *reinterpret_cast<const RECT*>(suggested);
  }
  RECT frame{};
  ::GetWindowRect(dialog, &frame);
  return {frame.left, frame.top, frame.left + scale(frame.right - frame.left),
          frame.top + scale(frame.bottom - frame.top)};
}

void rescale(HWND dialog, DpiState& state, UINT dpi, LPARAM suggested) {
  const Scale scale{dpi, state.dpi};
  // The fonts made for the old DPI go once the controls show new ones.
  std::vector<std::pair<HFONT, HFONT>> old = std::move(state.fonts);
  state.fonts.clear();
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    scaleControl(dialog, child, scale, state);
  }
  // The dialog's own font stays: the dialog manager made it and deletes it.
  for (const auto& [from, made] : old) {
    ::DeleteObject(made);
  }
  const RECT frame = newFrame(dialog, suggested, scale);
  ::SetWindowPos(dialog, nullptr, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  state.dpi = dpi;
  ::InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace

void startDpiScaling(HWND dialog) {
  using SetBehaviour = BOOL(WINAPI*)(HWND, DWORD, DWORD);
  static const auto setBehaviour = user32Export<SetBehaviour>("SetDialogDpiChangeBehavior");
  if (setBehaviour != nullptr) {
    setBehaviour(dialog, kDialogScalingOff, kDialogScalingOff);
  }
  auto* state = new DpiState{dpiOf(dialog), {}};
  ::SetPropW(dialog, kStateProperty, state);
}

bool handleDpiMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DpiState* state = stateOf(dialog);
  if (state == nullptr) {
    return false;
  }
  if (message == WM_NCDESTROY) {
    ::RemovePropW(dialog, kStateProperty);
    for (const auto& [from, made] : state->fonts) {
      ::DeleteObject(made);
    }
    delete state;
    return false;
  }
  if (message != kDpiChanged || HIWORD(wParam) == 0 || HIWORD(wParam) == state->dpi) {
    return false;
  }
  rescale(dialog, *state, HIWORD(wParam), lParam);
  return true;
}

}  // namespace kvui::win32
