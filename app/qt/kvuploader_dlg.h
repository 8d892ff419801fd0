#pragma once
// The main window on Qt: the firmware image, the COM port and the start of an
// update, as KVuploaderDlgLogic has them.

#include "app/logic/kvuploader_dlg_logic.h"
#include "app/qt/qt_dialog.h"

class QComboBox;

class CKVuploaderDlg : public kvui::QtDialog {
  Q_OBJECT

 public:
  explicit CKVuploaderDlg(QWidget* parent = nullptr);

  void setStartChoice(StartChoice choice) { m_logic.setStartChoice(std::move(choice)); }
  void OnBnClickedStart() { m_logic.OnBnClickedStart(); }
  void OnBnClickedOpen() { m_logic.OnBnClickedOpen(); }
  // As a toolkit that cannot refuse a drag hands a drop on.
  void OnDropFiles(const std::vector<std::string>& paths) { m_logic.OnDropFiles(paths); }

  QComboBox* m_comboComPort = nullptr;

 private:
  KVuploaderDlgLogic m_logic;
};
