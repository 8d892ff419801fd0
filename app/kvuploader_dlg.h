#pragma once
// The main window: the firmware image, the COM port and the start of an update.

#include <QDialog>
#include <QIcon>
#include <QString>
#include <optional>
#include <string>

#include "dialog_builder.h"

class QComboBox;
class QLineEdit;

class CKVuploaderDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CKVuploaderDlg(QWidget* parent = nullptr);

  // Sets the window up and runs it modally; returns how it was closed.
  int DoModal();
  bool OnInitDialog();
  // true: from the controls into the members; false: the members into the controls.
  void UpdateData(bool saveAndValidate);
  // A command of the system menu (or of the context menu that stands in for
  // it); false when it is not ours.
  bool OnSysCommand(unsigned commandId);
  void OnBnClickedClose();
  void OnBnClickedStart();
  void OnBnClickedOpen();

  bool m_bFileChosen = false;  // the last Open's answer
  QIcon m_hIcon;
  QString m_strMotPathText;  // shown in the path box
  QComboBox* m_comboComPort = nullptr;
  int m_nComIndex = -1;  // the port list's selection as last exchanged; -1 for none

 protected:
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void addAboutItem();
  // The image of the last Open; none when its dialog was cancelled.
  std::optional<std::string> m_image;

  kvui::DialogControls m_controls;
  QLineEdit* m_editMotPath = nullptr;
};
