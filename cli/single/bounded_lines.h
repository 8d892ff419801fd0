#pragma once
// Lines of a file read as a stream: the memory held is the same whatever the
// size of the file, and a line longer than the bound is given as too long
// (and passed over) instead of being held whole.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace kvcli {

class BoundedLines {
 public:
  // Fills `buffer` with up to `size` bytes; 0 at the end.
  using Source = std::function<size_t(char* buffer, size_t size)>;

  BoundedLines(Source source, size_t maxLine);
  // The next line, without its LF; false at the end. A line longer than
  // maxLine comes back empty with `tooLong` set.
  bool next(std::string_view& line, bool& tooLong);
  // The number of the line that next() gave last, from 1.
  size_t number() const { return m_number; }

 private:
  bool fill();
  bool skipRestOfLine();

  Source m_source;
  size_t m_maxLine;
  std::vector<char> m_buffer;
  size_t m_begin = 0;
  size_t m_end = 0;
  bool m_ended = false;
  size_t m_number = 0;
};

}  // namespace kvcli
