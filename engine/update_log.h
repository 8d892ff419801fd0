#pragma once
// The update log: a trace of every exchange with the device, written byte for
// byte. Each write is one entry with nothing added; an LF is stored as CR LF, a
// CR as it is. Writes are buffered; flush() hands them to the disk in one
// write, which the engine does at the end of every exchange.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kDefaultLogName[] = "KVuploader_Log.txt";

class UpdateLog {
 public:
  UpdateLog() = default;
  ~UpdateLog() { close(); }
  UpdateLog(const UpdateLog&) = delete;
  UpdateLog& operator=(const UpdateLog&) = delete;

  // Creates the file anew (truncating an old one), held exclusively. A
  // non-empty old file is the log of a failed update (a success removes its
  // log): it is first kept under backupLogPath(), replacing the one kept
  // before, unless it holds only its start entry (the start never reached
  // the device). A failure to keep it does not stop the creation; see keepError().
  bool create(const std::string& path);
  // One entry. A failed write is remembered, never fatal: the update goes on.
  void write(std::string_view text);
  void writeText(const char* text) { write(std::string_view(text)); }
  // Hands what was written since the last flush to the file.
  void flush();
  void close();
  bool isOpen() const { return m_file != nullptr; }
  // True when any write or the close failed since create() (disk full, ...).
  bool writeFailed() const { return m_writeFailed; }
  const std::string& errorText() const { return m_error; }
  // Why the previous log could not be kept by the create() of the log now
  // open (or of the one that could not be created); empty when it was kept
  // or there was none.
  const std::string& keepError() const { return m_keepError; }

 private:
  // Keeps the first failure's reason (errno as the failed call left it).
  void noteFailure();

  std::FILE* m_file = nullptr;
  bool m_writeFailed = false;
  std::string m_error;
  std::string m_keepError;
};

// Where the previous log is kept: "KVuploader_Log.txt" -> "KVuploader_Log.1.txt",
// "dir/trace" -> "dir/trace.1".
std::string backupLogPath(const std::string& path);

// Where a log goes that the working folder cannot take: in the user's own
// folder (created here), one name for each of a few instances at once; empty
// when there is no such folder.
std::vector<std::string> userLogPaths();
