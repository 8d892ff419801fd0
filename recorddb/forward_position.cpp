#include "recorddb/forward_position.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/random_id.h"

namespace kv::recorddb {

namespace {

// A position inside the record that ends a line.
bool fits(const std::string& record, uint64_t offset) {
  if (offset == 0) {
    return true;
  }
  std::ifstream file(record, std::ios::binary);
  char before = 0;
  return file.seekg(static_cast<std::streamoff>(offset - 1)) && file.get(before) && before == '\n';
}

}  // namespace

std::string positionPath(const std::string& record) {
  return record + ".forwarded";
}

ForwardPosition loadPosition(const std::string& record) {
  std::ifstream file(positionPath(record));
  ForwardPosition position;
  if (!(file >> position.offset >> position.lines) || !fits(record, position.offset)) {
    return {};
  }
  return position;
}

bool savePosition(const std::string& record, const ForwardPosition& position, std::string& error) {
  const std::string path = positionPath(record);
  // Two forwarders of one record each write their own new file. Not synced
  // to disk: a position lost to a power cut only sends lines again, and the
  // database keeps each once.
  const std::string fresh = path + "." + kv::randomUuid() + ".new";
  {
    std::ofstream file(fresh, std::ios::trunc);
    file << position.offset << ' ' << position.lines << '\n';
    file.flush();
    if (!file) {
      error = fresh + ": " + std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(fresh, ignored);
      return false;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(fresh, path, renameError);
  if (renameError) {
    error = path + ": " + renameError.message();
    std::filesystem::remove(fresh, renameError);
    return false;
  }
  return true;
}

}  // namespace kv::recorddb
