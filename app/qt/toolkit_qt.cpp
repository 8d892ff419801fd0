// The standard boxes, the open dialog and the child windows on Qt.

#include <QStringList>

#include "app/logic/toolkit.h"
#include "app/qt/about_dlg.h"
#include "app/qt/progres.h"
#include "app/qt/ui_support.h"

namespace kvui {
namespace {

QWidget* asWidget(DialogWindow* window) {
  // A cross-cast: DialogWindow is no QWidget, but a QtDialog derives from both. A null owner, or
  // one that is no widget, gives null, and the box then has no parent.
  return dynamic_cast<QWidget*>(window);
}

// "description|pattern|...||" as Qt writes it: "description (pattern);;...".
QString qtFilter(const char* filter) {
  // Skipping empty parts removes the closing "||". "All|*.*||" gives "All" and "*.*" and becomes
  // "All (*.*)"; "Image (*.mot)|*.mot||" shows its pattern already and keeps its description as it
  // is.
  const QStringList parts = QString::fromUtf8(filter).split(u'|', Qt::SkipEmptyParts);
  QStringList entries;
  // Steps over pairs; a last description without a pattern is left out.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    entries << (description.contains(parts[i + 1]) ? description
                                                   : description + " (" + parts[i + 1] + ")");
  }
  return entries.join(QStringLiteral(";;"));
}

// Leaves the question flag and the log at their defaults, so a caller that wants Yes and No or a
// log button sets them afterwards.
MessageBoxCall boxCall(DialogWindow* owner, const QString& caption, const std::string& text,
                       const std::string& detail, QMessageBox::Icon icon) {
  MessageBoxCall call;
  call.owner = asWidget(owner);
  call.caption = caption;
  call.text = QString::fromStdString(text);
  call.detail = QString::fromStdString(detail);
  call.icon = icon;
  return call;
}

}  // namespace

void appMessageBox(DialogWindow* owner, const std::string& text, const std::string& detail,
                   const std::string& log) {
  MessageBoxCall call = boxCall(owner, applicationTitle(), text, detail, QMessageBox::Warning);
  call.log = QString::fromStdString(log);
  showMessageBox(call);
}

bool appQuestionBox(DialogWindow* owner, const std::string& text, const std::string& detail) {
  MessageBoxCall call = boxCall(owner, applicationTitle(), text, detail, QMessageBox::Warning);
  call.question = true;
  return askQuestion(call);
}

void plainMessageBox(DialogWindow* owner, const std::string& caption, const std::string& text) {
  showMessageBox(
      boxCall(owner, QString::fromStdString(caption), text, std::string(), QMessageBox::NoIcon));
}

std::optional<std::string> chooseFileToOpen(DialogWindow* owner, const char* filter,
                                            const std::string& folder) {
  // The QString arguments select the Qt overload of the same name, not this function again.
  const std::optional<QString> path =
      chooseFileToOpen(asWidget(owner), qtFilter(filter), QString::fromStdString(folder));
  return path ? std::optional<std::string>(path->toStdString()) : std::nullopt;
}

std::string loadSetting(const std::string& key) {
  // A key that was never saved reads as an empty string, the same as a saved empty value.
  return userSettings()->value(QString::fromStdString(key)).toString().toStdString();
}

void saveSetting(const std::string& key, const std::string& value) {
  // The settings object lives to the end of this statement, and its destructor writes the change
  // out.
  userSettings()->setValue(QString::fromStdString(key), QString::fromStdString(value));
}

int runAboutBox(DialogWindow& owner) {
  CAboutDlg about(asWidget(&owner));
  return about.exec();
}

int runProgressWindow(DialogWindow& owner) {
  // Without a starter argument the window gets an empty one. DoModal() returns after the logic has
  // ended the window, and its result goes to the caller.
  PROGRES progress(asWidget(&owner));
  return progress.DoModal();
}

}  // namespace kvui
