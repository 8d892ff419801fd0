#pragma once
// The keys of a station's profile, read from and written to its JSON.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/single/options.h"

namespace kvcli {

// What a profile sets; a key that it leaves out stays empty.
struct ProfileValues {
  std::optional<std::string> image;  // always there once read
  std::optional<std::string> sha256;
  std::optional<std::string> header;
  std::optional<std::vector<std::string>> slots;
  std::optional<std::string> slotsFrom;
  std::optional<std::string> record;  // empty: no record ("record": false)
  std::optional<std::string> logDir;
  std::optional<int> retries;
  std::optional<int> maxFailsInARow;
  std::optional<bool> recordRequired;
  std::optional<std::optional<int>> rearm;  // the inner none: on unplug or Enter
  std::optional<std::string> stationName;
  std::optional<std::string> recordDb;
  std::optional<std::string> dashboard;  // as --dashboard takes it
};

// The keys of `document` into `values`, relative paths taken from `folder`.
// False with `why` (a phrase that follows the profile's name) for a key that
// is unknown, of the wrong type, or missing.
bool readProfileKeys(const nlohmann::json& document, const std::string& folder,
                     ProfileValues& values, std::string& why);

// The profile of `options` with the image's `sha256`, as indented JSON.
bool writeProfileKeys(const Options& options, const std::string& sha256, std::string& text,
                      std::string& error);

}  // namespace kvcli
