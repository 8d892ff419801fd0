#pragma once
// The complete lines of a record from a position on. A last line without its
// LF is being written (or was cut): it waits for the next pass.

#include <cstdint>
#include <fstream>
#include <string>

#include "recorddb/forward_position.h"

namespace kv::recorddb {

// Longer than any line the program writes; a longer line is damaged.
inline constexpr size_t kLongestLine = 64 * 1024;

struct RecordLine {
  std::string text;       // without its LF
  ForwardPosition after;  // the position past it
  bool damaged = false;   // too long, or not a JSON object
  std::string id;         // its own or the derived one
  std::string json;       // the line as stored: with its "id"
  std::string time;       // when it was written, as it says
};

class RecordLines {
 public:
  RecordLines(const std::string& record, const ForwardPosition& from);
  bool next(RecordLine& line);
  // Off: the lines are only counted (their text, none of the rest).
  void setParsing(bool parsing) { m_parsing = parsing; }

 private:
  bool m_parsing = true;
  std::ifstream m_file;
  ForwardPosition m_position;
};

// The line's id, JSON with the id and own time filled in; damaged when it is
// not a JSON object.
void readLine(RecordLine& line);

}  // namespace kv::recorddb
