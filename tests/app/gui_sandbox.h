#pragma once
// What every window test needs: a temporary folder that holds the log and the
// image, a job without a chosen file, and hooks that answer the file dialog and
// record the message boxes in place of a user.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include "app/qt/ui_support.h"

namespace kvtest {

class GuiSandbox {
 public:
  GuiSandbox();
  ~GuiSandbox();
  GuiSandbox(const GuiSandbox&) = delete;
  GuiSandbox& operator=(const GuiSandbox&) = delete;

  // An image of `lines` S-records in the folder; its path.
  QString writeImage(int lines, const QString& name = QStringLiteral("fw.mot")) const;
  QString logPath() const;
  // A port directory entry COMn leading to `target`; the sandbox's port
  // directory starts empty and no sysfs device shows, so these are the only
  // ports that exist.
  void addPort(int n, const QString& target) const;
  bool logExists() const;
  QByteArray logBytes() const;

  // What the next file dialogs answer: a path, or nullopt for Cancel.
  std::optional<QString> m_openAnswer;
  int m_openDialogs = 0;
  QString m_openFilter;
  QWidget* m_openOwner = nullptr;

  // Every box shown, and what to do while one is up (the window is still open).
  std::vector<kvui::MessageBoxCall> m_messages;
  std::function<void(const kvui::MessageBoxCall&)> m_onMessage;

 private:
  QTemporaryDir m_dir;
  QByteArray m_oldPorts;
};

}  // namespace kvtest

namespace kvtest {

// A window's control by its template id.
template <class Widget>
Widget* controlById(const QWidget& window, int id) {
  return window.findChild<Widget*>(QString::number(id));
}

}  // namespace kvtest
