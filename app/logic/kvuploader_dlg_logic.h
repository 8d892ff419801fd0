#pragma once
// The main window's behaviour, whatever toolkit draws it: the firmware image,
// the COM port and the start of an update.

#include <optional>
#include <string>
#include <vector>

#include "app/logic/device_port_list.h"
#include "app/logic/dialog_window.h"
#include "app/logic/start_choice.h"
#include "app/res/resource.h"
#include "engine/messages.h"
#include "platform/serial_port.h"

struct UpdateRequest;

class KVuploaderDlgLogic : public kvui::DialogHandler {
 public:
  // Before the window is set up: the file and port it opens with.
  void setStartChoice(StartChoice choice) { m_startChoice = std::move(choice); }

  bool OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnSysCommand(unsigned commandId) override;
  // The port list is read again each time it opens: an adapter plugged in
  // since shows up, one pulled out no longer does.
  void OnDropDown(int id) override;
  // The first image dropped (.mot, .s19, .srec) is chosen as Open would
  // choose it; a drop without one is answered with a box.
  void OnDropFiles(const std::vector<std::string>& paths) override;
  bool acceptsDrop(const std::vector<std::string>& paths) const override;

  // true: from the controls into the members; false: the members into the controls.
  void UpdateData(bool saveAndValidate);
  void OnBnClickedClose();
  void OnBnClickedStart();
  void OnBnClickedOpen();

  bool m_bFileChosen = false;    // the last Open's answer
  std::string m_strMotPathText;  // shown in the path box
  int m_nComIndex = -1;          // the port list's selection as last exchanged; -1 for none

 private:
  void runStart();
  void choosePortAtStart(const std::vector<int>& existing);
  // A file the user confirmed (Open, the command line, a drop).
  void chooseImage(const std::string& path);
  // The image check before a start; false when the start must not go on.
  bool imageMayBeSent(const UpdateRequest& request);

  std::optional<std::string> m_image;
  DevicePortList m_devicePorts{IDC_COMBO_COMPORT, kv::kPortNameCount};  // after COM1 to COM256
  std::string m_usualLog;
  StartChoice m_startChoice;
  bool m_starting =
      false;  // from Start until its progress window has ended  // the working folder's log, tried
              // first at every start  // the confirmed image; none after a cancelled Open
};
