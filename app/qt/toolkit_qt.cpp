// The standard boxes, the open dialog and the child windows on Qt.

#include <QStringList>

#include "app/logic/toolkit.h"
#include "app/qt/about_dlg.h"
#include "app/qt/progres.h"
#include "app/qt/ui_support.h"

namespace kvui {
namespace {

QWidget* asWidget(DialogWindow* window) {
  return dynamic_cast<QWidget*>(window);
}

// "description|pattern|...||" as Qt writes it: "description (pattern);;...".
QString qtFilter(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split(u'|', Qt::SkipEmptyParts);
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    entries << (description.contains(parts[i + 1]) ? description
                                                   : description + " (" + parts[i + 1] + ")");
  }
  return entries.join(QStringLiteral(";;"));
}

}  // namespace

void appMessageBox(DialogWindow* owner, const std::string& text, const std::string& detail) {
  showMessageBox({asWidget(owner), applicationTitle(), QString::fromStdString(text),
                  QString::fromStdString(detail), QMessageBox::Warning});
}

void plainMessageBox(DialogWindow* owner, const std::string& caption, const std::string& text) {
  showMessageBox({asWidget(owner), QString::fromStdString(caption), QString::fromStdString(text),
                  QString(), QMessageBox::NoIcon});
}

std::optional<std::string> chooseFileToOpen(DialogWindow* owner, const char* filter) {
  const std::optional<QString> path = chooseFileToOpen(asWidget(owner), qtFilter(filter));
  return path ? std::optional<std::string>(path->toStdString()) : std::nullopt;
}

int runAboutBox(DialogWindow& owner) {
  CAboutDlg about(asWidget(&owner));
  return about.exec();
}

int runProgressWindow(DialogWindow& owner) {
  PROGRES progress(asWidget(&owner));
  return progress.DoModal();
}

}  // namespace kvui
