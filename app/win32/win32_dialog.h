#pragma once
// A window of the Win32 toolkit: a modal dialog made by the dialog manager
// from its layout in app/res/, which offers the dialog logic its controls, timers
// and system-menu item and hands it the buttons, keys and ticks.

#include <windows.h>

#include <deque>

#include "app/logic/dialog_window.h"
#include "app/res/dialog_templates.h"
#include "app/win32/drop_down_win32.h"

namespace kvui {

// The control id of the line that waitBusy() shows; no template uses it.
inline constexpr int kBusyStatusId = 0x7FF0;

class Win32Dialog final : public DialogWindow {
 public:
  Win32Dialog(const res::DialogTemplate& layout, DialogHandler& logic);
  Win32Dialog(const Win32Dialog&) = delete;
  Win32Dialog& operator=(const Win32Dialog&) = delete;
  ~Win32Dialog() override;

  // Runs the window modally over `owner` (disabled meanwhile); its result.
  int runModal(HWND owner);
  HWND hwnd() const { return m_hwnd; }

  std::string controlText(int id) const override;
  void setControlText(int id, const std::string& text) override;
  void addComboEntry(int id, const std::string& text) override;
  int comboSelection(int id) const override;
  void setComboSelection(int id, int index) override;
  std::string comboEntry(int id, int index) const override;
  void setFocus(int id) override;
  void markComboEntry(int id, int index, const std::string& note) override;
  void clearComboMarks(int id) override;
  void removeComboEntriesFrom(int id, int index) override;
  void setProgressRange(int id, int low, int high) override;
  void setProgressPosition(int id, int position) override;
  void setTimer(unsigned timerId, unsigned periodMs) override;
  void killTimer(unsigned timerId) override;
  void setApplicationIcon() override;
  void addSystemMenuItem(unsigned commandId, const std::string& text) override;
  void setHelpCommand(unsigned commandId) override;
  void waitBusy(const std::function<bool()>& done,
                const std::function<std::string()>& status) override;
  void acceptDroppedFiles() override;
  void post(std::function<void()> call) override;
  void endDialog(int result) override;

 private:
  static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
  BOOL initDialog();
  void fitLabels();
  void setUpDropDowns();
  void dropFiles(HDROP drop);
  // A close the window refuses (its close box is greyed).
  bool closeDisabled(WPARAM command) const;
  HWND item(int id) const { return GetDlgItem(m_hwnd, id); }

  const res::DialogTemplate& m_layout;
  DialogHandler& m_logic;
  HWND m_hwnd = nullptr;
  HICON m_largeIcon = nullptr;
  HICON m_smallIcon = nullptr;
  std::deque<std::function<void()>> m_posted;
  unsigned m_helpCommand = 0;  // what F1 gives; 0 for nothing
  bool m_busy = false;         // in waitBusy: the busy cursor over the window
  win32::DropDownNotes m_dropDownNotes;
};

// The window behind a DialogWindow of this toolkit; null for none.
HWND hwndOf(DialogWindow* window);

}  // namespace kvui
