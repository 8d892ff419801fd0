#pragma once
// What the dialog logic asks of a window, and what a window hands on to its
// logic: the small part of a dialog framework that the three windows use.
// Texts are UTF-8; ids are the template's control ids.

#include <functional>
#include <string>
#include <vector>

namespace kvui {

class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  virtual std::string controlText(int id) const = 0;
  virtual void setControlText(int id, const std::string& text) = 0;

  // Appends an entry at the end of a list (sorted style or not).
  virtual void addComboEntry(int id, const std::string& text) = 0;
  // The selected entry's index; -1 for none.
  virtual int comboSelection(int id) const = 0;
  // An index outside the list leaves no entry selected.
  virtual void setComboSelection(int id, int index) = 0;
  virtual std::string comboEntry(int id, int index) const = 0;
  // Marks an entry as one that exists, with a note for people (the device
  // behind a port) shown in the open list; the entry's text stays as it is.
  virtual void markComboEntry(int id, int index, const std::string& note) = 0;
  // Takes every entry's mark and note away.
  virtual void clearComboMarks(int id) = 0;
  // Removes the entries from `index` to the end.
  virtual void removeComboEntriesFrom(int id, int index) = 0;

  // Moves the keyboard focus to a control; a push button that gets it takes
  // Enter from the default button.
  virtual void setFocus(int id) = 0;

  virtual void setProgressRange(int id, int low, int high) = 0;
  virtual void setProgressPosition(int id, int position) = 0;

  // A repeating timer delivered to the logic's OnTimer with `timerId`.
  virtual void setTimer(unsigned timerId, unsigned periodMs) = 0;
  virtual void killTimer(unsigned timerId) = 0;

  // The application icon as the window's large and small icon.
  virtual void setApplicationIcon() = 0;
  // A separator and an item at the end of the system menu, or wherever this
  // toolkit offers the window's own commands; it reaches OnSysCommand.
  virtual void addSystemMenuItem(unsigned commandId, const std::string& text) = 0;
  // The help key (F1) gives the command too.
  virtual void setHelpCommand(unsigned commandId) = 0;
  // Until `done` returns true: keeps the window painted, shows the busy
  // cursor and drops what the user does (clicks, keys, the close box), so
  // that nothing acts meanwhile. `done` is asked every few milliseconds.
  // `status` (may be empty) gives a line shown along the window's foot
  // meanwhile, asked as often, so that a long wait never looks hung.
  virtual void waitBusy(const std::function<bool()>& done,
                        const std::function<std::string()>& status) = 0;
  // Files dropped onto the window from a file manager reach OnDropFiles.
  virtual void acceptDroppedFiles() = 0;
  // Runs `call` once from the window's message loop, after what runs now.
  virtual void post(std::function<void()> call) = 0;
  // Ends the modal run with `result`.
  virtual void endDialog(int result) = 0;
};

// Runs `task` on a worker thread while `window` waits busy (waitBusy), and
// returns when it has ended; where no thread can be made, runs it here.
void runWhileBusy(DialogWindow& window, std::function<void()> task,
                  const std::function<std::string()>& status = {});

// The behaviour of one window, driven by the window's toolkit.
class DialogHandler {
 public:
  virtual ~DialogHandler() = default;

  // The toolkit hands over the window before anything else is called.
  void attach(DialogWindow& window) { m_window = &window; }
  DialogWindow& window() const { return *m_window; }

  // The window exists and its controls do not yet.
  virtual void OnCreate() {}
  // True: the first control in tab order gets the focus.
  virtual bool OnInitDialog() { return true; }
  // A button, or Enter (1) and Esc or the close box (2). By default 1 and 2
  // end the window with their id.
  virtual void OnCommand(int id);
  virtual void OnTimer(unsigned /*timerId*/) {}
  // A drop-down list is about to open.
  virtual void OnDropDown(int /*id*/) {}
  // Files dropped onto the window (full paths, UTF-8), once it accepts them.
  virtual void OnDropFiles(const std::vector<std::string>& /*paths*/) {}
  // Asked while files are dragged over the window: whether a drop of them
  // would be taken, so that the drag shows it before the button is let go.
  virtual bool acceptsDrop(const std::vector<std::string>& /*paths*/) const { return false; }
  // False: the command is not ours and goes to the toolkit.
  virtual bool OnSysCommand(unsigned /*commandId*/) { return false; }

 private:
  DialogWindow* m_window = nullptr;
};

}  // namespace kvui
