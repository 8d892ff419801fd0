#include "ui_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace {

kvui::MessageBoxHook& messageBoxHook() {
  static kvui::MessageBoxHook hook;
  return hook;
}

// The box's texts, and the box as wide as its caption and its longest line
// need: Japanese lines wrap anywhere, and a box sized for its buttons alone
// cuts the caption and leaves lone characters on a line. A long path still
// wraps, past about half a screen.
void fitText(QMessageBox& box, const kvui::MessageBoxCall& call) {
  if (!call.detail.isEmpty()) {
    box.setInformativeText(call.detail);
  }
  const QFontMetrics metrics(box.font());
  // The title bar's own buttons and icon take room from the caption.
  int wanted = metrics.horizontalAdvance(call.caption) + 12 * metrics.averageCharWidth();
  for (const QString& line : (call.text + u'\n' + call.detail).split(u'\n')) {
    wanted = std::max(wanted, metrics.horizontalAdvance(line) + metrics.averageCharWidth());
  }
  wanted = std::min(wanted, 80 * metrics.averageCharWidth());
  box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel "
                                   "{ min-width: %1px; }")
                        .arg(wanted));
}

kvui::QuestionHook& questionHook() {
  static kvui::QuestionHook hook;
  return hook;
}

kvui::ShowFileHook& showFileHook() {
  static kvui::ShowFileHook hook;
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

void setQuestionHook(QuestionHook hook) {
  questionHook() = std::move(hook);
}

void showMessageBox(const MessageBoxCall& call) {
  if (messageBoxHook()) {
    messageBoxHook()(call);
    return;
  }
  QMessageBox box(call.icon, call.caption, call.text, QMessageBox::Ok, call.owner);
  fitText(box, call);
  QAbstractButton* show = nullptr;
  if (!call.log.isEmpty()) {
    show = box.addButton(QStringLiteral("ログを表示"), QMessageBox::ActionRole);
  }
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  if (show != nullptr && box.clickedButton() == show) {
    showFile(call.log);
  }
}

void setShowFileHook(ShowFileHook hook) {
  showFileHook() = std::move(hook);
}

void showFile(const QString& path) {
  if (showFileHook()) {
    showFileHook()(path);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool askQuestion(const MessageBoxCall& call) {
  if (questionHook()) {
    return questionHook()(call);
  }
  QMessageBox box(call.icon, call.caption, call.text, QMessageBox::Yes | QMessageBox::No,
                  call.owner);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  fitText(box, call);
  return box.exec() == QMessageBox::Yes;
}

namespace {

QString& settingsFile() {
  static QString path;
  return path;
}

}  // namespace

std::unique_ptr<QSettings> userSettings() {
  if (!settingsFile().isEmpty()) {
    return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QStringLiteral("KVuploader"), QStringLiteral("kvuploader"));
}

void setSettingsFile(const QString& path) {
  settingsFile() = path;
}

QString applicationTitle() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void setOpenFileHook(OpenFileHook hook) {
  openFileHook() = std::move(hook);
}

std::optional<QString> chooseFileToOpen(QWidget* owner, const QString& filter,
                                        const QString& folder) {
  if (openFileHook()) {
    return openFileHook()(owner, filter, folder);
  }
  // No file name: the dialog opens in the folder, or where it likes. It does
  // not change the working directory, where the log goes.
  const QString path = QFileDialog::getOpenFileName(owner, QString(), folder, filter);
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
