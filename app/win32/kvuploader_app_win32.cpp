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
#include "texts/app_usage.h"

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

// To the console or file the program was started from; a program started
// from the desktop has none, and shows the text in a box instead.
void printText(const std::string& text, bool error) {
  const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  HANDLE out = GetStdHandle(which);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = GetStdHandle(which);
  }
  const std::wstring wide = kv::widen(text);
  DWORD mode = 0;
  DWORD written = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    MessageBoxW(nullptr, wide.c_str(), L"kvuploader", MB_OK | (error ? MB_ICONEXCLAMATION : 0));
  } else if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

// --help, --version and a line that cannot be run end here, without a window.
bool answeredByText(const StartChoice& choice) {
  switch (choice.ask) {
    case StartChoice::Ask::Window:
      return false;
    case StartChoice::Ask::Help:
      printText(texts::app::usage(), false);
      return true;
    case StartChoice::Ask::Version:
      printText(texts::app::version(), false);
      return true;
    case StartChoice::Ask::UsageError:
      printText(choice.usageError + "\n" + texts::app::kUsageHint + "\n", true);
      return true;
  }
  return false;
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
  if (const StartChoice choice = parseStartArguments(commandLineArguments());
      answeredByText(choice)) {
    return choice.ask == StartChoice::Ask::UsageError ? 1 : 0;
  }
  theApp.InitInstance();
  return 0;
}
