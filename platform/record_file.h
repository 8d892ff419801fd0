#pragma once
// What the update record needs of the system: a line added to a file that
// several programs add to at once, the per-user place for it, and who and
// where the update ran. One source per platform (record_file_posix.cpp,
// record_file_win32.cpp).

#include <string>

namespace kv {

// Adds `line` (which ends in LF) at the end of `path`, creating the file and
// its folders when missing. The whole line goes in under an exclusive lock
// and is on disk before this returns, so that programs adding to one file at
// once never mix or lose a line; nothing before it is ever changed. False
// with `error` naming the reason when the line could not be added.
bool appendLineDurably(const std::string& path, const std::string& line, std::string& error);

// $XDG_STATE_HOME/kvuploader/updates.jsonl (else ~/.local/state/...) on
// POSIX, %LOCALAPPDATA%\KVuploader\updates.jsonl on Windows; empty when there
// is no such place (no home).
std::string defaultRecordPath();

std::string hostName();
std::string userName();

}  // namespace kv
