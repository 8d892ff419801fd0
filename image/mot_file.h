#pragma once
// The firmware image, read as text lines of bytes. Lines end at LF, with one CR
// before it dropped; an empty line is a line; a last line without LF counts when
// it is not empty. The file is streamed, never loaded whole.
//
// DOS-era tools append an end-of-file mark, 0x1A, which a text-mode reader on
// Windows takes as the end: 0x1A bytes at the very end of the file (after the
// last line's end or on it) end the image; they are not part of any line.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// "character 13 is CR: a line end of CR alone (...)"
std::string loneCrText(size_t position);

class MotFile {
 public:
  // TooLong: a line passed kLineLimit; the reader is then inside that line and
  // of no use until it is rewound.
  enum class ReadResult { Line, End, Error, TooLong };
  enum class Accept { AnyFile, RegularFile };

  // No S-record is longer than 514 characters. Eight times that is room for
  // any image with comments or padding, and keeps the memory a line takes
  // bounded whatever the file holds (a binary file, /dev/zero).
  static constexpr size_t kLineLimit = 4096;

  MotFile() = default;
  ~MotFile() { close(); }
  MotFile(const MotFile&) = delete;
  MotFile& operator=(const MotFile&) = delete;

  // Opens for reading; other programs may go on reading and writing the file.
  // RegularFile refuses devices, FIFOs and folders, without waiting on them.
  bool open(const std::string& path, Accept accept = Accept::AnyFile);
  ReadResult readLine(std::string& line);
  bool rewind();
  void close();
  bool isOpen() const { return m_file != nullptr; }
  // True once the reader has passed an end-of-file mark at the end.
  bool sawEndMark() const { return m_endMark; }
  // Why the last open or read failed, in the OS's words.
  const std::string& errorText() const { return m_error; }
  // After TooLong: the line ran on past a CR, so the file ends its lines with
  // CR alone (errorText() says where).
  bool stoppedAtLoneCr() const { return m_loneCr; }

 private:
  bool refill();
  ReadResult tooLong(std::string_view line);
  bool atEnd();
  ReadResult finish(std::string& line, bool atFileEnd);

  std::FILE* m_file = nullptr;
  std::vector<char> m_buffer;
  size_t m_pos = 0;
  size_t m_len = 0;
  std::string m_error;
  bool m_loneCr = false;
  bool m_endMark = false;
};
