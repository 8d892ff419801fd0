#pragma once
// The standard boxes and dialogs, and the child windows, as each toolkit
// shows them (one implementation per toolkit, chosen by CMake). Texts UTF-8.

#include <optional>
#include <string>

#include "app/logic/dialog_window.h"

namespace kvui {

// The application's box: OK, exclamation icon, caption applicationTitle().
// `detail` is a second line naming the port or file concerned; may be empty.
// With `log` (a full path) the box offers to open that log in the system's
// viewer.
void appMessageBox(DialogWindow* owner, const std::string& text, const std::string& detail = {},
                   const std::string& log = {});
// The application's box asking Yes or No, under the same caption; No is the
// default button, and Esc or the close box answer No. True for Yes.
bool appQuestionBox(DialogWindow* owner, const std::string& text, const std::string& detail = {});
// A box with OK and no icon, under its own caption.
void plainMessageBox(DialogWindow* owner, const std::string& caption, const std::string& text);
// A modal open dialog for one existing file. `filter` is written as
// "description|pattern||"; `folder` (may be empty) is where it opens.
// nullopt when the user cancels.
std::optional<std::string> chooseFileToOpen(DialogWindow* owner, const char* filter,
                                            const std::string& folder = {});

// The user's own settings of the window program, kept between runs
// (QSettings on Linux, HKCU\Software\KVuploader on Windows); empty when unset.
std::string loadSetting(const std::string& key);
void saveSetting(const std::string& key, const std::string& value);

// The about box and the progress window, modal over `owner`; their results.
int runAboutBox(DialogWindow& owner);
int runProgressWindow(DialogWindow& owner);

}  // namespace kvui
