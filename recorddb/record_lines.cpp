/*
 * Reads a record file line by line and prepares each line for the database, with its id and time.
 * next() moves its position past every complete line, damaged or not, so reading can resume at
 * line.after.
 */
#include "recorddb/record_lines.h"
#include "platform/json_text.h"

#include <nlohmann/json.hpp>

#include "engine/record_id.h"

namespace kv::recorddb {

RecordLines::RecordLines(const std::string& record, const ForwardPosition& from)
    : m_file(record, std::ios::binary), m_position(from) {
  m_file.seekg(static_cast<std::streamoff>(from.offset));
}

bool RecordLines::next(RecordLine& line) {
  if (!m_file || !std::getline(m_file, line.text) || m_file.eof()) {
    return false;  // the end, or a line still without its LF
  }
  // The 1 is the LF that getline dropped: 120 bytes read at offset 0 give offset 121. Binary mode
  // keeps this count equal to the bytes on disk.
  m_position.offset += line.text.size() + 1;
  ++m_position.lines;
  line.after = m_position;
  line.damaged = line.text.size() > kLongestLine;
  if (!line.damaged && m_parsing) {
    readLine(line);
  }
  return true;
}

void readLine(RecordLine& line) {
  using json = nlohmann::json;
  json object = json::parse(line.text, nullptr, false);
  if (!object.is_object()) {
    line.damaged = true;
    return;
  }
  const auto own = object.find("id");
  line.id = recordLineId(line.text,
                         own != object.end() && own->is_string() ? own->get<std::string>() : "");
  const auto time = object.find(object.contains("event") ? "time" : "end");
  line.time = time != object.end() && time->is_string() ? time->get<std::string>() : "";
  // A line that already holds its id goes on byte for byte; only the others are written anew.
  if (own == object.end() || !own->is_string() || own->get<std::string>() != line.id) {
    object["id"] = line.id;
    line.json = kv::dumpJson(object);
  } else {
    line.json = line.text;
  }
}

}  // namespace kv::recorddb
