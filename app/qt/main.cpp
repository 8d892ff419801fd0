// kvuploader: updates the firmware of a Stellan-KQ device over a serial port.

#include <QApplication>

#include "app/logic/kvuploader_app.h"
#include "app/qt/qt_translations.h"

CKVuploaderApp theApp;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  kvui::installQtTranslations();  // without them Qt's dialogs are in English
  return theApp.InitInstance() ? QApplication::exec() : 0;
}
