#pragma once
// Asks the user for the firmware image (.mot). Made for one click of Open.

#include <string>

#include "app/logic/dialog_window.h"

class CMotFileChooser {
 public:
  // The filter of the open dialog: one entry, the image files.
  static constexpr char kFilter[] = "mot Files (*.mot)|*.mot||";

  // `folder`: where the dialog opens; empty leaves it to the dialog.
  explicit CMotFileChooser(kvui::DialogWindow* owner, std::string folder = {})
      : m_owner(owner), m_folder(std::move(folder)) {}

  // Runs the open dialog modally. `chosen` becomes true and m_strPathName the
  // full path when the user confirms a file; on cancel `chosen` is false and
  // m_strPathName stays empty.
  void Choose(bool* chosen);

  std::string m_strPathName;  // UTF-8

 private:
  kvui::DialogWindow* m_owner;
  std::string m_folder;
};
