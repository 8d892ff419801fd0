/*
 * Builds the main window, gives it the choice parsed from the command line before the modal run,
 * and returns false so that main() starts no second event loop.
 */
#include "app/logic/kvuploader_app.h"

#include <QApplication>
#include <string>
#include <vector>

#include "app/qt/kvuploader_dlg.h"
#include "app/qt/ui_support.h"

bool CKVuploaderApp::InitInstance() {
  QApplication::setWindowIcon(kvui::applicationIcon());
  CKVuploaderDlg dlg;
  // Qt has taken its own options out already.
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    arguments.push_back(argument.toStdString());
  }
  dlg.setStartChoice(parseStartArguments(arguments));
  dlg.DoModal();
  return false;
}
