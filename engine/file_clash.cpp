#include "engine/file_clash.h"

#include "engine/update_log.h"
#include "platform/files.h"
#include "platform/serial_port.h"
#include "texts/en.h"

namespace {

// A file that the update must leave alone, as a reason names it.
struct Other {
  std::string path;
  std::string name;  // "the image fw.mot"
};

std::vector<Other> filesLeftAlone(const UpdateFiles& files) {
  std::vector<Other> others;
  if (files.image) {
    others.push_back({*files.image, texts::en::theImage(*files.image)});
  }
  if (files.port) {
    // Only a name that leads to a device is compared; nothing is opened.
    if (const std::string device = kv::resolvePortName(*files.port); !device.empty()) {
      others.push_back({device, texts::en::thePortsDevice(*files.port)});
    }
  }
  for (const std::string& profile : files.profiles) {
    others.push_back({profile, texts::en::theProfile(profile)});
  }
  return others;
}

}  // namespace

std::optional<FileClash> findFileClash(const UpdateFiles& files) {
  using Refused = FileClash::Refused;
  std::vector<Other> others = filesLeftAlone(files);
  for (const Other& other : others) {
    if (files.log && kv::sameFile(*files.log, other.path)) {
      return FileClash{Refused::Log, texts::en::isItself(other.name)};
    }
    if (files.record && kv::sameFile(*files.record, other.path)) {
      return FileClash{Refused::Record, texts::en::isItself(other.name)};
    }
  }
  if (!files.log) {
    return std::nullopt;
  }
  if (files.record && kv::sameFile(*files.log, *files.record)) {
    return FileClash{Refused::Log, texts::en::isItself(texts::en::theRecord(*files.record))};
  }
  // A failed update's log is moved to its kept name, over whatever is there.
  if (files.record) {
    others.push_back({*files.record, texts::en::theRecord(*files.record)});
  }
  const std::string kept = backupLogPath(*files.log);
  for (const Other& other : others) {
    if (kv::sameFile(kept, other.path)) {
      return FileClash{Refused::Log, texts::en::keptOver(kept, other.name)};
    }
  }
  return std::nullopt;
}
