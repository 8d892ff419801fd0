#pragma once
// The application object: runs the main window as the whole program.

class CKVuploaderApp {
 public:
  // Runs the main window modally; returns false, so the program ends with it.
  bool InitInstance();
};
