// kvuploader: updates the firmware of a Stellan-KQ device over a serial port.

#include <QApplication>

#include "kvuploader_app.h"

CKVuploaderApp theApp;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return theApp.InitInstance() ? QApplication::exec() : 0;
}
