#include "app/qt/ui_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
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

namespace {

// One showing of the box; true when its button asked for the log.
bool logAsked(const MessageBoxCall& call) {
  if (messageBoxHook()) {
    return messageBoxHook()(call);
  }
  QMessageBox box(call.owner);
  QAbstractButton* show = prepareMessageBox(box, call);
  box.exec();
  return show != nullptr && box.clickedButton() == show;
}

// How long xdg-open may take to hand the file on; one that is still running
// by then runs the viewer itself, which has the file.
constexpr int kViewerStartMs = 5000;

bool openWithXdgOpen(const QString& opener, const QString& path) {
  // Parented to the application: a viewer that outlives the wait must not be
  // killed with its process object.
  auto* process = new QProcess(QCoreApplication::instance());
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->start(opener, {path});
  if (!process->waitForStarted()) {
    process->deleteLater();
    return false;
  }
  QEventLoop loop;
  QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(kViewerStartMs, &loop, &QEventLoop::quit);
  if (process->state() != QProcess::NotRunning) {
    loop.exec();
  }
  if (process->state() != QProcess::NotRunning) {
    return true;
  }
  return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

}  // namespace

void showMessageBox(const MessageBoxCall& call) {
  MessageBoxCall shown = call;
  while (logAsked(shown)) {
    if (showFile(call.log)) {
      return;
    }
    shown.detail =
        call.detail + u'\n' + QString::fromUtf8(texts::ja::noViewerForLog(call.log.toStdString()));
  }
}

void setShowFileHook(ShowFileHook hook) {
  showFileHook() = std::move(hook);
}

bool showFile(const QString& path) {
  if (showFileHook()) {
    return showFileHook()(path);
  }
  // xdg-open's exit status says whether a viewer took the file; Qt's own
  // call only says that xdg-open was started.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!opener.isEmpty()) {
    return openWithXdgOpen(opener, path);
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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

void identifyApplication() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

StartChoice commandLineChoice() {
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments().mid(1)) {
    arguments.push_back(argument.toStdString());
  }
  return parseStartArguments(arguments);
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
