// Any line through the S-record parser: a refusal names its fault, and a line
// it accepts is a record that writes back as the same line (hex in upper
// case), parses back to the same record, and is refused once its checksum is
// wrong.

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "image/srecord.h"

namespace srec = kv::srec;

namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

bool sameRecord(const srec::Record& a, const srec::Record& b) {
  return a.type == b.type && a.address == b.address && a.data == b.data;
}

void checkRefusal(std::string_view line, const srec::ParseResult& parsed) {
  if (parsed.description.empty() || std::string_view(srec::faultName(parsed.fault)) == "unknown") {
    std::abort();
  }
  if (line.size() > srec::kMaxLineLength && parsed.fault != srec::Fault::tooLong) {
    std::abort();
  }
}

void checkAccepted(std::string_view line, const srec::ParseResult& parsed) {
  const srec::Record& record = parsed.record;
  if (srec::addressSize(record.type) == 0 || line.size() > srec::kMaxLineLength) {
    std::abort();
  }
  const std::string written = srec::formatSRecord(record.type, record.address, record.data);
  if (written != upper(line)) {
    std::abort();
  }
  const srec::ParseResult again = srec::parseSRecord(written);
  if (!again.ok() || !sameRecord(again.record, record)) {
    std::abort();
  }
  // Any other last digit is a checksum that does not add up.
  std::string broken = written;
  broken.back() = broken.back() == '0' ? '1' : '0';
  if (srec::parseSRecord(broken).fault != srec::Fault::checksum) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const srec::ParseResult parsed = srec::parseSRecord(line);
  if (parsed.ok() != (parsed.fault == srec::Fault::none)) {
    std::abort();
  }
  if (parsed.ok()) {
    checkAccepted(line, parsed);
  } else {
    checkRefusal(line, parsed);
  }
  return 0;
}
