// kvuploader: updates the firmware of a Stellan-KQ device over a serial port.

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "app/logic/kvuploader_app.h"
#include "app/logic/start_choice.h"
#include "app/qt/qt_translations.h"
#include "app/qt/ui_support.h"
#include "platform/broken_pipe.h"
#include "texts/app_usage.h"

CKVuploaderApp theApp;

namespace {

std::vector<std::string> argumentsOf(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

// --help, --version and a line that cannot be run end here; none needs a window.
bool answeredByText(const StartChoice& choice) {
  switch (choice.ask) {
    case StartChoice::Ask::Window:
      return false;
    case StartChoice::Ask::Help:
      std::cout << texts::app::usage() << std::flush;
      return true;
    case StartChoice::Ask::Version:
      std::cout << texts::app::version() << std::flush;
      return true;
    case StartChoice::Ask::UsageError:
      std::cerr << choice.usageError << '\n' << texts::app::kUsageHint << std::endl;
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  kv::ignoreBrokenPipes();  // a closed terminal or pipe must not end an update
  // Before the toolkit: it would want a display only to print a text.
  StartChoice asked;
  asked.ask = textAsked(argumentsOf(argc, argv));
  if (answeredByText(asked)) {
    return 0;
  }
  QApplication application(argc, argv);
  kvui::identifyApplication();    // before the first window
  kvui::installQtTranslations();  // without them Qt's dialogs are in English
  // Qt has taken its own options out by now; what is left is ours.
  if (const StartChoice choice = kvui::commandLineChoice(); answeredByText(choice)) {
    return choice.ask == StartChoice::Ask::UsageError ? 1 : 0;
  }
  return theApp.InitInstance() ? QApplication::exec() : 0;
}
