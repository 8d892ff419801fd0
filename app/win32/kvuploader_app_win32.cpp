// kvuploader on Windows: the main window as the whole program.

#include <windows.h>

#include <commctrl.h>

#include "app/logic/kvuploader_app.h"
#include "app/logic/kvuploader_dlg_logic.h"
#include "app/win32/win32_dialog.h"

CKVuploaderApp theApp;

bool CKVuploaderApp::InitInstance() {
  // All the classic common controls, the progress bar among them.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  KVuploaderDlgLogic logic;
  kvui::Win32Dialog dlg(res::mainDialog(), logic);
  dlg.runModal(nullptr);
  return false;
}

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  theApp.InitInstance();
  return 0;
}
