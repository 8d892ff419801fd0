#pragma once
// Asks the user for the firmware image (.mot). Made for one click of Open.

#include <string>

#include "app/logic/dialog_window.h"

class CMotFileChooser {
 public:
  // The filter of the open dialog: one entry, the image files.
  static constexpr char kFilter[] = "mot Files (*.mot)|*.mot||";

  explicit CMotFileChooser(kvui::DialogWindow* owner) : m_owner(owner) {}

  // Runs the open dialog modally. `chosen` becomes true and m_strPathName the
  // full path when the user confirms a file; on cancel `chosen` is false and
  // m_strPathName stays empty.
  void Choose(bool* chosen);

  std::string m_strPathName;  // UTF-8

 private:
  kvui::DialogWindow* m_owner;
};
