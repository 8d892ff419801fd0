#pragma once
// The main window's behaviour, whatever toolkit draws it: the firmware image,
// the COM port and the start of an update.

#include <optional>
#include <string>

#include "app/logic/dialog_window.h"
#include "engine/messages.h"

class KVuploaderDlgLogic : public kvui::DialogHandler {
 public:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnSysCommand(unsigned commandId) override;

  // true: from the controls into the members; false: the members into the controls.
  void UpdateData(bool saveAndValidate);
  void OnBnClickedClose();
  void OnBnClickedStart();
  void OnBnClickedOpen();

  bool m_bFileChosen = false;    // the last Open's answer
  std::string m_strMotPathText;  // shown in the path box
  int m_nComIndex = -1;          // the port list's selection as last exchanged; -1 for none

 private:
  std::optional<std::string> m_image;  // the confirmed image; none after a cancelled Open
};
