#pragma once
// The files of one update must be different files: the log is truncated and
// its previous copy is moved aside, the record is appended to. A log or a
// record that is the image, the port's device, the other one, a station
// profile or the name the previous log is kept under would destroy that file
// (or talk to the device), so such an update is refused before anything is
// opened. Files are compared by what they are, not by how they are spelt.

#include <optional>
#include <string>
#include <vector>

struct UpdateFiles {
  std::optional<std::string> image;
  std::optional<std::string> port;    // as the user named it
  std::optional<std::string> log;     // none: no log here (a station's own checks)
  std::optional<std::string> record;  // none: no record is written
  std::vector<std::string> profiles;  // a station's profiles, read or written
};

// Which of the files written is refused, and why (naming both files).
struct FileClash {
  enum class Refused { Log, Record } refused = Refused::Log;
  std::string reason;  // "it is the image fw.mot itself"
};

std::optional<FileClash> findFileClash(const UpdateFiles& files);
