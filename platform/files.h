#pragma once
// File access that differs between platforms: paths are UTF-8 everywhere in the
// program and become wide paths on Windows; the log is held exclusively.

#include <cstdio>
#include <string>

namespace kv {

// Opens an existing file for reading bytes; nullptr on failure, `error` says why.
std::FILE* openForReading(const std::string& path, std::string& error);
// The same for a plain file only: a device (/dev/zero), a FIFO or a folder is
// refused, and the open never waits (a FIFO without a writer).
std::FILE* openRegularForReading(const std::string& path, std::string& error);
// Creates or truncates `path` for writing and holds it exclusively, so that a
// second program (or a second instance) cannot open it while it is open. An
// existing file is truncated only once the lock is ours. A final symbolic
// link is refused, never followed, and a new file is created exclusively.
std::FILE* createExclusive(const std::string& path, std::string& error);
bool removeFile(const std::string& path, std::string& error);
// Renames `from` to `to`, replacing a file `to` that exists.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);
// The size of a plain file (following links); -1 for a device, folder or nothing.
long long fileSize(const std::string& path);
// True while another program holds `path` open the way createExclusive() does.
bool heldByAnotherProgram(const std::string& path);
// The characters that end a folder's name in a path.
extern const char kPathSeparators[];
// True for a plain file (following links); false for a device, folder or nothing.
bool isRegularFile(const std::string& path);
// False when `path` clearly cannot take a log: a link is there, another
// program holds it, or this user may not write it or its folder. A look
// only: the creation may still fail.
bool looksWritableForUs(const std::string& path);
// True when `path` itself is a symbolic link (on Windows, a reparse point).
bool isSymbolicLink(const std::string& path);
// True when both paths name one existing file, whatever the names (links,
// "./", another spelling), or name one place where neither exists yet.
// Nothing is opened that could be a device.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace kv
