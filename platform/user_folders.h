#pragma once
// The folders a program keeps its own files in for the user who runs it.

#include <string>

namespace kv {

// Where the program keeps what it writes for itself, such as a log that the
// working folder cannot take: $XDG_STATE_HOME/kvuploader (by default
// ~/.local/state/kvuploader) on POSIX, %LOCALAPPDATA%\KVuploader on Windows.
// Empty when the system names no such place. Not created here.
std::string userStateFolder();

}  // namespace kv
