// Runs the window tests under one QApplication. With a class name as the first
// argument only that class runs (CTest registers one entry per class); the
// remaining arguments go to Qt Test.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "tests/app/gui_test_registry.h"

std::vector<GuiTestEntry>& guiTests() {
  static std::vector<GuiTestEntry> entries;
  return entries;
}

int registerGuiTest(const char* name, GuiTestFactory factory) {
  guiTests().push_back({name, std::move(factory)});
  return 0;
}

int main(int argc, char** argv) {
  // Settings, logs and caches of the tests stay out of the real user's home.
  const QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    qunsetenv(name);
  }
  QApplication application(argc, argv);
  // The window program records every update: the tests' records go to a
  // folder of their own, never the user's.
  QTemporaryDir state;
  qputenv("XDG_STATE_HOME", state.path().toUtf8());
  const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
  std::vector<char*> testArgs{argv[0]};
  for (int i = only ? 2 : 1; i < argc; ++i) {
    testArgs.push_back(argv[i]);
  }
  int failures = 0;
  bool ran = false;
  for (const GuiTestEntry& entry : guiTests()) {
    if (only && std::strcmp(only, entry.name) != 0) {
      continue;
    }
    ran = true;
    const auto test = entry.factory();
    failures += QTest::qExec(test.get(), static_cast<int>(testArgs.size()), testArgs.data());
  }
  return ran ? failures : 1;
}
