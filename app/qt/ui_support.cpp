#include "app/qt/ui_support.h"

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

#include "texts/ja.h"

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
  const int character = metrics.averageCharWidth();
  const auto widest = [&metrics, character](const QString& text) {
    int width = 0;
    for (const QString& line : text.split(u'\n')) {
      width = std::max(width, metrics.horizontalAdvance(line) + 2 * character);
    }
    return width;
  };
  // The title bar's own buttons and icon take room from the caption. The
  // message is one short sentence and keeps its line; a long path in the
  // detail may wrap.
  const int wanted = std::max({metrics.horizontalAdvance(call.caption) + 12 * character,
                               widest(call.text), std::min(widest(call.detail), 90 * character)});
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

QAbstractButton* prepareMessageBox(QMessageBox& box, const MessageBoxCall& call) {
  box.setIcon(call.icon);
  box.setWindowTitle(call.caption);
  box.setText(call.text);
  fitText(box, call);
  const QMessageBox::StandardButton safe = call.question ? QMessageBox::No : QMessageBox::Ok;
  box.setStandardButtons(call.question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  QAbstractButton* show = nullptr;
  if (!call.log.isEmpty()) {
    show = box.addButton(QString::fromUtf8(texts::ja::kShowLog), QMessageBox::ActionRole);
  }
  box.setDefaultButton(safe);
  box.setEscapeButton(safe);
  return show;
}

void showMessageBox(const MessageBoxCall& call) {
  if (messageBoxHook()) {
    messageBoxHook()(call);
    return;
  }
  QMessageBox box(call.owner);
  QAbstractButton* show = prepareMessageBox(box, call);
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
  QMessageBox box(call.owner);
  prepareMessageBox(box, call);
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
