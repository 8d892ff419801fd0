#pragma once
// How far a record has been forwarded, kept beside it in <record>.forwarded
// so that a restarted program goes on from there. Replaced whole (a new file
// renamed over the old), so that a crash leaves the old position or the new
// one, never half of one. A position that no longer fits the record (the file
// was replaced or cut) counts as none: going through it again from the start
// only finds lines the database already holds.

#include <cstdint>
#include <string>

namespace kv::recorddb {

struct ForwardPosition {
  uint64_t offset = 0;  // the first byte not yet forwarded, at the start of a line
  size_t lines = 0;     // lines before it, for naming a line by its number
};

std::string positionPath(const std::string& record);
ForwardPosition loadPosition(const std::string& record);
bool savePosition(const std::string& record, const ForwardPosition& position, std::string& error);

}  // namespace kv::recorddb
