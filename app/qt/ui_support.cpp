#include "app/qt/ui_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

kvui::MessageBoxHook& messageBoxHook() {
  static kvui::MessageBoxHook hook;
  return hook;
}

kvui::OpenFileHook& openFileHook() {
  static kvui::OpenFileHook hook;
  return hook;
}

}  // namespace

// The resources live in the static library; a program that links it only gets
// them registered when asked to (outside any namespace, as Qt requires).
static void registerIconResources() {
  Q_INIT_RESOURCE(kvuploader);
}

namespace kvui {

void setMessageBoxHook(MessageBoxHook hook) {
  messageBoxHook() = std::move(hook);
}

void showMessageBox(const MessageBoxCall& call) {
  if (messageBoxHook()) {
    messageBoxHook()(call);
    return;
  }
  QMessageBox box(call.icon, call.caption, call.text, QMessageBox::Ok, call.owner);
  if (!call.detail.isEmpty()) {
    box.setInformativeText(call.detail);
  }
  box.exec();
}

QString applicationTitle() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void setOpenFileHook(OpenFileHook hook) {
  openFileHook() = std::move(hook);
}

std::optional<QString> chooseFileToOpen(QWidget* owner, const QString& filter) {
  if (openFileHook()) {
    return openFileHook()(owner, filter);
  }
  // No start folder and no file name: the dialog opens where it likes. It does
  // not change the working directory, where the log goes.
  const QString path = QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return QDir::toNativeSeparators(path);
}

QIcon applicationIcon() {
  static const bool registered = [] {
    registerIconResources();
    return true;
  }();
  Q_UNUSED(registered);
  QIcon icon;
  for (int size : {16, 32, 48}) {
    icon.addFile(QStringLiteral(":/kvuploader/icons/kvuploader-%1.png").arg(size),
                 QSize(size, size));
  }
  return icon;
}

}  // namespace kvui
