#include "app/logic/kvuploader_app.h"

#include <QApplication>
#include <string>
#include <vector>

#include "app/qt/kvuploader_dlg.h"
#include "app/qt/session_inhibitor_qt.h"
#include "app/qt/ui_support.h"
#include "engine/session_hold.h"
#include "texts/ja.h"

bool CKVuploaderApp::InitInstance() {
  QApplication::setWindowIcon(kvui::applicationIcon());
  installSessionHold(kvui::makeQtSessionInhibitor(), texts::ja::sessionHeldFor);
  CKVuploaderDlg dlg;
  dlg.setStartChoice(kvui::commandLineChoice());
  dlg.DoModal();
  return false;
}
