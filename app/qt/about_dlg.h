#pragma once
// The about box on Qt: the program's name and version under its icon.

#include "app/qt/qt_dialog.h"

class CAboutDlg : public kvui::QtDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 private:
  kvui::DialogHandler m_logic;  // OK and Esc close it; nothing else
};
