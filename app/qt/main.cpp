// kvuploader: updates the firmware of a Stellan-KQ device over a serial port.

#include <QApplication>

#include "app/logic/kvuploader_app.h"
#include "app/qt/qt_translations.h"
#include "platform/broken_pipe.h"

CKVuploaderApp theApp;

int main(int argc, char** argv) {
  kv::ignoreBrokenPipes();  // a closed terminal or pipe must not end an update
  QApplication application(argc, argv);
  kvui::installQtTranslations();  // without them Qt's dialogs are in English
  return theApp.InitInstance() ? QApplication::exec() : 0;
}
