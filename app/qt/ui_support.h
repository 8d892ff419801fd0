#pragma once
// The Qt side of the standard boxes, the file-open dialog and the
// application icon. The
// boxes and the dialog go through hooks, so that tests can answer them in place
// of a user.

#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kvui {

struct MessageBoxCall {
  QWidget* owner = nullptr;
  QString caption;
  QString text;
  QString detail;  // a second, smaller line: the port or file concerned; may be empty
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};
using MessageBoxHook = std::function<void(const MessageBoxCall& call)>;

// An empty hook puts the real boxes back.
void setMessageBoxHook(MessageBoxHook hook);
// A modal box with one OK button.
void showMessageBox(const MessageBoxCall& call);
// The program file's name without its extension ("kvuploader").
QString applicationTitle();

using OpenFileHook = std::function<std::optional<QString>(QWidget* owner, const QString& filter)>;

// An empty hook puts the real dialog back.
void setOpenFileHook(OpenFileHook hook);
// A modal open dialog for one existing file; nullopt when the user cancels.
std::optional<QString> chooseFileToOpen(QWidget* owner, const QString& filter);

// Icon 128 with its 16, 32 and 48 px pictures.
QIcon applicationIcon();

}  // namespace kvui
