#pragma once
// A window of the Qt toolkit: built from its layout in app/res/, it offers the
// dialog logic the controls, timers and system-menu item it asks for, and
// hands the buttons, keys and ticks on to that logic.

#include <QDialog>
#include <map>

#include "app/logic/dialog_window.h"
#include "app/qt/dialog_builder.h"

class QTimer;

namespace kvui {

// The object name of the line that waitBusy() shows.
inline constexpr char kBusyStatusName[] = "busyStatus";

class QtDialog : public QDialog, public DialogWindow {
  Q_OBJECT

 public:
  // `handler` may still be under construction: it is first used after this
  // window is built.
  QtDialog(QWidget* parent, const res::DialogTemplate& layout, DialogHandler& handler);

  // Creates, sets up and runs the window modally; returns how it ended.
  int DoModal();
  bool OnInitDialog();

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

 public slots:
  // Enter without a default button, Esc and the close box go to the logic as
  // the commands OK and Cancel.
  void accept() override;
  void reject() override;

 protected:
  const DialogControls& controls() const { return m_controls; }
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  DialogHandler& logic();

  DialogHandler& m_logic;
  DialogControls m_controls;
  std::map<unsigned, QTimer*> m_timers;
};

}  // namespace kvui
