// kvuploader on Windows: the main window as the whole program.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/logic/kvuploader_app.h"
#include "app/logic/kvuploader_dlg_logic.h"
#include "app/win32/session_block_win32.h"
#include "app/win32/win32_dialog.h"
#include "engine/session_hold.h"
#include "platform/win32_text.h"
#include "texts/ja.h"

CKVuploaderApp theApp;

namespace {

// The arguments after the program's name, split as the C runtime would.
std::vector<std::string> commandLineArguments() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) {
    arguments.push_back(kv::narrow(words[i]));
  }
  LocalFree(words);
  return arguments;
}

}  // namespace

bool CKVuploaderApp::InitInstance() {
  // All the classic common controls, the progress bar among them.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  installSessionHold(kvui::win32::makeWindowSessionInhibitor(), texts::ja::sessionHeldFor);
  KVuploaderDlgLogic logic;
  logic.setStartChoice(parseStartArguments(commandLineArguments()));
  kvui::Win32Dialog dlg(res::mainDialog(), logic);
  dlg.runModal(nullptr);
  return false;
}

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  theApp.InitInstance();
  return 0;
}
