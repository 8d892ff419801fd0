// kvuploader: updates the firmware of a Stellan-KQ device over a serial port.

#include <QApplication>

#include "broken_pipe.h"
#include "kvuploader_app.h"
#include "qt_translations.h"

CKVuploaderApp theApp;

int main(int argc, char** argv) {
  kv::ignoreBrokenPipes();  // a closed terminal or pipe must not end an update
  QApplication application(argc, argv);
  kvui::installQtTranslations();  // without them Qt's dialogs are in English
  return theApp.InitInstance() ? QApplication::exec() : 0;
}
