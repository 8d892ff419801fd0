#pragma once
// The firmware image, read as text lines of bytes. Lines end at LF, with one CR
// before it dropped; an empty line is a line; a last line without LF counts when
// it is not empty. The file is streamed, never loaded whole.

#include <cstdio>
#include <string>
#include <vector>

class MotFile {
 public:
  enum class ReadResult { Line, End, Error };

  MotFile() = default;
  ~MotFile() { close(); }
  MotFile(const MotFile&) = delete;
  MotFile& operator=(const MotFile&) = delete;

  // Opens for reading; other programs may go on reading and writing the file.
  bool open(const std::string& path);
  ReadResult readLine(std::string& line);
  bool rewind();
  void close();
  bool isOpen() const { return m_file != nullptr; }
  // Why the last open or read failed, in the OS's words.
  const std::string& errorText() const { return m_error; }

 private:
  bool refill();

  std::FILE* m_file = nullptr;
  std::vector<char> m_buffer;
  size_t m_pos = 0;
  size_t m_len = 0;
  std::string m_error;
};
