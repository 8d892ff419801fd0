#pragma once
// For the POSIX sources of this folder only: how files we write are opened.

#include <string>

namespace kv {

// Opens `path` with `flags` (O_WRONLY or O_RDWR, ...) without following a
// final link (ELOOP), creating it with O_EXCL when it is not there, so that
// no link slipped in between the two opens is followed either. -1 with errno.
int openNoFollow(const std::string& path, int flags);

}  // namespace kv
