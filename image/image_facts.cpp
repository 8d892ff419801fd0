/*
 * Reads a file once in 64 KiB chunks: each chunk goes to the hash as raw bytes and is then split
 * at LF into lines that are parsed as S-records. A line that does not parse still counts as a line
 * but gives no header or address. When a read fails, the error text stands beside what was
 * gathered up to then.
 */
#include "image/image_facts.h"

#include <cstdio>
#include <vector>

#include "image/sha256.h"
#include "image/srecord.h"
#include "platform/files.h"

namespace kv::image {

namespace {

// The header's bytes as text: the printable ones as they are, others as '.',
// so that a header holding a zero or a line end still fits on one line.
std::string headerText(const std::vector<uint8_t>& data) {
  std::string text;
  for (const uint8_t byte : data) {
    text += byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
  }
  return text;
}

void takeLine(std::string& line, ImageFacts& facts, bool& headerSeen) {
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  ++facts.lines;
  const srec::ParseResult parsed = srec::parseSRecord(line);
  if (!parsed.ok()) {
    return;
  }
  const srec::Record& record = parsed.record;
  if (record.type == 0 && !headerSeen) {
    headerSeen = true;
    facts.header = headerText(record.data);
  } else if (srec::isDataRecord(record.type) && !record.data.empty()) {
    // Inclusive: 16 bytes at 0x1000 end at 0x100F. The test for empty data keeps size() - 1 from
    // wrapping, and the parser has refused data past the 32-bit range.
    const uint32_t last = record.address + static_cast<uint32_t>(record.data.size() - 1);
    if (!facts.firstAddress || record.address < *facts.firstAddress) {
      facts.firstAddress = record.address;
    }
    if (!facts.lastAddress || last > *facts.lastAddress) {
      facts.lastAddress = last;
    }
  }
}

}  // namespace

ImageFacts readImageFacts(const std::string& path) {
  ImageFacts facts;
  std::FILE* file = openRegularForReading(path, facts.error);
  if (!file) {
    return facts;
  }
  Sha256 hash;
  std::vector<char> buffer(1 << 16);
  std::string line;
  bool headerSeen = false;
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    hash.update(buffer.data(), n);
    facts.size += n;
    for (size_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        takeLine(line, facts, headerSeen);
        line.clear();
      } else if (line.size() <= srec::kMaxLineLength) {
        // Storing stops at 515 characters, one more than a record can have, which is enough for
        // the parser to refuse the line while memory stays bounded.
        line += buffer[i];
      }
    }
    if (n < buffer.size()) {
      break;
    }
  }
  if (std::ferror(file)) {
    facts.error = "reading it failed";
  }
  std::fclose(file);
  // A last line without LF still counts; after a final LF nothing is left here.
  if (!line.empty()) {
    takeLine(line, facts, headerSeen);
  }
  facts.sha256 = hash.hex();
  return facts;
}

}  // namespace kv::image
