#pragma once
// Test classes register themselves here so that one program runs them all.

#include <QObject>
#include <functional>
#include <memory>

using GuiTestFactory = std::function<std::unique_ptr<QObject>()>;

struct GuiTestEntry {
  const char* name;
  GuiTestFactory factory;
};

int registerGuiTest(const char* name, GuiTestFactory factory);

#define KV_GUI_TEST(Class)                               \
  [[maybe_unused]] static const int kRegistered##Class = \
      registerGuiTest(#Class, [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); })
