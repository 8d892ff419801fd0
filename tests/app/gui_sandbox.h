#pragma once
// What every window test needs: a temporary folder that holds the log and the
// image, a job without a chosen file, and hooks that answer the file dialog and
// record the message boxes in place of a user.

#include <QByteArray>
#include <QJsonObject>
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
  // A file of these bytes in the folder; its path.
  QString writeFile(const QString& name, const QByteArray& bytes) const;
  QString logPath() const;
  // The user's own folders ($HOME, $XDG_STATE_HOME, $XDG_CONFIG_HOME) lie in
  // the sandbox; the log falls back to this one.
  QString userLogFolder() const;
  // A port directory entry COMn leading to `target`; the sandbox's port
  // directory starts empty and no sysfs device shows, so these are the only
  // ports that exist.
  void addPort(int n, const QString& target) const;
  void removePort(int n) const;
  // A path in the sandbox's folder.
  QString pathOf(const QString& name) const;
  bool logExists() const;
  QByteArray logBytes() const;
  // The lines of the user's record of updates, which the window program writes.
  std::vector<QJsonObject> recordLines() const;

  // What the next file dialogs answer: a path, or nullopt for Cancel.
  std::optional<QString> m_openAnswer;
  int m_openDialogs = 0;
  QString m_openFilter;
  QString m_openFolder;  // where the last dialog opened
  QWidget* m_openOwner = nullptr;

  // Every box shown, and what to do while one is up (the window is still open).
  // Questions are among them; m_questionAnswer answers them (Yes: true).
  std::vector<kvui::MessageBoxCall> m_messages;
  bool m_questionAnswer = false;
  // How many of the next boxes that offer the log answer "show the log".
  int m_showLogPresses = 0;
  // The files a box's "show the log" tried to open, and whether a viewer takes them.
  std::vector<QString> m_shownFiles;
  bool m_viewerOpens = true;
  std::function<void(const kvui::MessageBoxCall&)> m_onMessage;

 private:
  QTemporaryDir m_dir;
  QByteArray m_oldPorts;
  std::vector<std::pair<const char*, QByteArray>> m_oldEnvironment;
};

}  // namespace kvtest

namespace kvtest {

// A window's control by its template id.
template <class Widget>
Widget* controlById(const QWidget& window, int id) {
  return window.findChild<Widget*>(QString::number(id));
}

}  // namespace kvtest
