/*
 * Sets the application-wide icon first, then blocks in the main window until it closes.
 */
#include "kvuploader_app.h"

#include <QApplication>

#include "kvuploader_dlg.h"
#include "ui_support.h"

bool CKVuploaderApp::InitInstance() {
  QApplication::setWindowIcon(kvui::applicationIcon());
  CKVuploaderDlg dlg;
  dlg.DoModal();
  return false;
}
