#pragma once
// The Qt side of the standard boxes, the file-open dialog and the
// application icon. The
// boxes and the dialog go through hooks, so that tests can answer them in place
// of a user.

#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/logic/start_choice.h"

class QAbstractButton;
class QWidget;

namespace kvui {

struct MessageBoxCall {
  QWidget* owner = nullptr;
  QString caption;
  QString text;
  QString detail;  // a second, smaller line: the port or file concerned; may be empty
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool question = false;  // Yes and No, No the default; otherwise OK alone
  QString log;            // a log the box offers to show; may be empty
};
// A box's answer: true when the user asked for the log.
using MessageBoxHook = std::function<bool(const MessageBoxCall& call)>;
using QuestionHook = std::function<bool(const MessageBoxCall& call)>;

// An empty hook puts the real boxes back.
void setMessageBoxHook(MessageBoxHook hook);
void setQuestionHook(QuestionHook hook);
// Sets up `box` as the call says: texts, width, buttons (OK, or Yes and No
// with No the default), and the button that shows the log, which it returns
// (null when there is none).
QAbstractButton* prepareMessageBox(QMessageBox& box, const MessageBoxCall& call);
// A modal box with one OK button, and a button that shows the call's log in
// the system's viewer when it names one. When no viewer opens the log, the
// box comes back saying so, with the log's path, so that the user is never
// left without either.
void showMessageBox(const MessageBoxCall& call);
// A modal box with Yes and No; true for Yes. Esc and the close box say No.
bool askQuestion(const MessageBoxCall& call);
// Opens `path` in the viewer the desktop has for it (xdg-open); false when
// none took it. An empty hook puts the desktop back.
using ShowFileHook = std::function<bool(const QString& path)>;
void setShowFileHook(ShowFileHook hook);
bool showFile(const QString& path);

// The program file's name without its extension ("kvuploader").
QString applicationTitle();

// Before the first window: the names that tie the windows to the menu
// entry (the desktop file's name, and the window class it names as its
// StartupWMClass), whatever the program file is called.
inline constexpr char kDesktopFileName[] = "org.kvuploader.KVuploader";
inline constexpr char kWindowClass[] = "kvuploader";
void identifyApplication();
// The command line as the window program reads it, Qt's own options taken out.
StartChoice commandLineChoice();

using OpenFileHook = std::function<std::optional<QString>(QWidget* owner, const QString& filter,
                                                          const QString& folder)>;

// An empty hook puts the real dialog back.
void setOpenFileHook(OpenFileHook hook);
// A modal open dialog for one existing file, opened in `folder` when it is
// not empty; nullopt when the user cancels.
std::optional<QString> chooseFileToOpen(QWidget* owner, const QString& filter,
                                        const QString& folder = {});

// The user's settings of the program (~/.config/KVuploader/kvuploader.conf);
// a test puts them into a file of its own with setSettingsFile(), an empty
// path puts the user's back.
std::unique_ptr<QSettings> userSettings();
void setSettingsFile(const QString& path);

// Icon 128 with its 16, 32 and 48 px pictures.
QIcon applicationIcon();

}  // namespace kvui
