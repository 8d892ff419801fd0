#include "app/logic/kvuploader_app.h"

#include <QApplication>
#include <string>
#include <vector>

#include "app/qt/kvuploader_dlg.h"
#include "app/qt/ui_support.h"

bool CKVuploaderApp::InitInstance() {
  QApplication::setWindowIcon(kvui::applicationIcon());
  CKVuploaderDlg dlg;
  dlg.setStartChoice(kvui::commandLineChoice());
  dlg.DoModal();
  return false;
}
