/*
 * Translates between a profile's JSON and the station's settings. Reading walks the document's
 * keys, looks each one up in a table and lets the matching reader check and store the value; rules
 * that span several keys are tested once all are in. The first fault ends the reading with a
 * reason, and the values may be partly filled by then, so the caller must drop them. Writing
 * builds the same keys from the options, leaving out most settings that are empty.
 */
#include "cli/station/station_profile_keys.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "dashboard/listen_address.h"
#include "platform/paths.h"
#include "recorddb/record_db.h"
#include "texts/cli_station.h"
#include "texts/cli_usage.h"
#include "texts/record_db.h"

namespace kvcli {

namespace {

using nlohmann::json;

// In C++20 u8string() yields char8_t, which does not convert to std::string, so the bytes are
// copied across.
std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Each reader checks one key's value and stores it; `why` names the key.
struct KeyReader {
  std::filesystem::path folder;
  // Refers to the caller's string, so a reader must not outlive the call that made it.
  std::string& why;

  // Returns false so that a reader can set the reason and fail in one statement.
  bool wrong(const std::string& key, const std::string& wanted) {
    why = texts::cli::keyMustBe(key, wanted);
    return false;
  }
  bool text(const json& value, const std::string& key, std::optional<std::string>& out) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      return wrong(key, texts::cli::kNonEmptyString);
    }
    out = value.get<std::string>();
    return true;
  }
  // A profile is written next to what it names, so a relative path is read
  // from the profile's folder, whatever the working directory of the station.
  bool path(const json& value, const std::string& key, std::optional<std::string>& out) {
    if (!text(value, key, out)) {
      return false;
    }
    const std::filesystem::path given = kv::fsPath(*out);
    if (!given.is_absolute()) {
      // With the profile in /bench/a, "../image" becomes /bench/image. The path is tidied as text
      // only: the disk is not consulted and links are not resolved.
      out = utf8Of((folder / given).lexically_normal());
    }
    return true;
  }
  bool sha256(const json& value, const std::string& key, std::optional<std::string>& out) {
    const char* wanted = texts::cli::kSha256Wanted;
    if (!value.is_string() || value.get_ref<const std::string&>().size() != 64) {
      return wrong(key, wanted);
    }
    std::string digits = value.get<std::string>();
    for (char& digit : digits) {
      if (!std::isxdigit(static_cast<unsigned char>(digit))) {
        return wrong(key, wanted);
      }
      // Stored in lower case because the digest is later compared as plain text; a profile may
      // spell it in either case.
      digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
    }
    out = digits;
    return true;
  }
  bool slots(const json& value, const std::string& key,
             std::optional<std::vector<std::string>>& out) {
    const char* wanted = texts::cli::kSlotsWanted;
    if (!value.is_array() || value.empty()) {
      return wrong(key, wanted);
    }
    // Creates the list before filling it, so a bad entry further on leaves it set and incomplete
    // while the reader fails.
    out.emplace();
    for (const json& slot : value) {
      if (!slot.is_string() || slot.get_ref<const std::string&>().empty()) {
        return wrong(key, wanted);
      }
      out->push_back(slot.get<std::string>());
    }
    return true;
  }
  bool record(const json& value, const std::string& key, std::optional<std::string>& out) {
    if (value.is_boolean() && !value.get<bool>()) {
      // An empty string stands for "keep no record". It cannot be mistaken for a path, since
      // text() refuses empty strings; `true` is refused below.
      out = std::string();
      return true;
    }
    return value.is_string() ? path(value, key, out) : wrong(key, texts::cli::kRecordWanted);
  }
  // The command line's bounds for the same settings (--retry, --rearm auto=N).
  bool flag(const json& value, const std::string& key, std::optional<bool>& out) {
    if (!value.is_boolean()) {
      return wrong(key, texts::cli::kTrueOrFalseWanted);
    }
    out = value.get<bool>();
    return true;
  }
  bool count(const json& value, const std::string& key, std::optional<int>& out, int most) {
    // The range is tested as long long before the value is narrowed to int, where 4294967297 could
    // otherwise turn into 1. A number with a fraction part, even 3.0, is not an integer here and
    // is refused.
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > most) {
      return wrong(key, texts::cli::wholeNumberUpTo(most));
    }
    out = value.get<int>();
    return true;
  }
  // "8080" or "0.0.0.0:8080", or the port alone as a number.
  bool dashboard(const json& value, const std::string& key, std::optional<std::string>& out) {
    const std::string given = value.is_number_unsigned() ? std::to_string(value.get<unsigned>())
                              : value.is_string()        ? value.get<std::string>()
                                                         : std::string();
    if (!kvdash::parseListenAddress(given)) {
      return wrong(key, texts::cli::kDashboardWanted);
    }
    // Kept as text in both forms: the number 8080 is stored as "8080".
    out = given;
    return true;
  }
  bool rearm(const json& value, const std::string& key, std::optional<std::optional<int>>& out) {
    if (value == "unplug") {
      // Sets the outer optional and leaves the inner one empty: the key was given, and it asks for
      // no timer. An untouched `out` means that the profile does not say.
      out.emplace();
      return true;
    }
    std::optional<int> seconds;
    if (!value.is_number_integer() || !count(value, key, seconds, kMostRearmSeconds)) {
      // Replaces the reason that count() may have left, because "unplug" is allowed here as well
      // as a number.
      return wrong(key, texts::cli::rearmWanted(kMostRearmSeconds));
    }
    out = seconds;
    return true;
  }
};

using ReadKey = std::function<bool(KeyReader&, const json&, const std::string&, ProfileValues&)>;

// The one list of keys that reading accepts; the message for an unknown key is built from it too.
// A new key needs an entry here and a field in ProfileValues, and also its place in
// writeProfileKeys() and in the profile's clash() and take().
const std::pair<const char*, ReadKey> kKeys[] = {
    {"image", [](auto& r, auto& v, auto& k, auto& p) { return r.path(v, k, p.image); }},
    {"sha256", [](auto& r, auto& v, auto& k, auto& p) { return r.sha256(v, k, p.sha256); }},
    {"header", [](auto& r, auto& v, auto& k, auto& p) { return r.text(v, k, p.header); }},
    {"slots", [](auto& r, auto& v, auto& k, auto& p) { return r.slots(v, k, p.slots); }},
    {"slotsFrom", [](auto& r, auto& v, auto& k, auto& p) { return r.path(v, k, p.slotsFrom); }},
    {"record", [](auto& r, auto& v, auto& k, auto& p) { return r.record(v, k, p.record); }},
    {"logDir", [](auto& r, auto& v, auto& k, auto& p) { return r.path(v, k, p.logDir); }},
    {"retries",
     [](auto& r, auto& v, auto& k, auto& p) { return r.count(v, k, p.retries, kMostRetries); }},
    {"maxFailsInARow", [](auto& r, auto& v, auto& k,
                          auto& p) { return r.count(v, k, p.maxFailsInARow, kMostFailsInARow); }},
    {"recordRequired",
     [](auto& r, auto& v, auto& k, auto& p) { return r.flag(v, k, p.recordRequired); }},
    {"rearm", [](auto& r, auto& v, auto& k, auto& p) { return r.rearm(v, k, p.rearm); }},
    {"stationName", [](auto& r, auto& v, auto& k, auto& p) { return r.text(v, k, p.stationName); }},
    {"recordDb", [](auto& r, auto& v, auto& k, auto& p) { return r.text(v, k, p.recordDb); }},
    {"dashboard",
     [](auto& r, auto& v, auto& k, auto& p) { return r.dashboard(v, k, p.dashboard); }},
};

std::string knownKeys() {
  std::string names;
  for (const auto& [name, read] : kKeys) {
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return names;
}

}  // namespace

bool readProfileKeys(const json& document, const std::string& profilePath, ProfileValues& values,
                     std::string& why) {
  // The path is made absolute first: the parent of a bare "bench.json" would be empty, and
  // relative paths in the profile would then depend on the working directory.
  KeyReader reader{kv::fsPath(kv::absolutePath(profilePath)).parent_path(), why};
  // The json type keeps its keys sorted, so with several faults the one reported is the first by
  // key name, not by position in the file.
  for (const auto& item : document.items()) {
    const std::string& key = item.key();
    const json& value = item.value();
    const auto known = std::find_if(std::begin(kKeys), std::end(kKeys),
                                    [&](const auto& entry) { return key == entry.first; });
    if (known == std::end(kKeys)) {
      why = texts::cli::unknownKey(key, knownKeys());
      return false;
    }
    if (!known->second(reader, value, key, values)) {
      return false;
    }
  }
  // Callers dereference the image without a test, relying on this. When both keys are missing, the
  // image is the one named.
  if (!values.image || !values.sha256) {
    why = texts::cli::keyMissing(values.image ? "sha256" : "image");
    return false;
  }
  // Either key alone defines the slots; with both there would be two lists and no rule for which
  // one counts.
  if (values.slots && values.slotsFrom) {
    why = texts::cli::cannotBeCombined("\"slots\"", "\"slotsFrom\"");
    return false;
  }
  return true;
}

bool writeProfileKeys(const Options& options, const std::string& sha256, std::string& text,
                      std::string& error) {
  // The ordered type keeps the keys in the order they are set below, so the file reads in that
  // order instead of alphabetically.
  nlohmann::ordered_json profile;
  profile["image"] = kv::absolutePath(options.image);
  profile["sha256"] = sha256;
  if (!options.expectedHeader.empty()) {
    profile["header"] = options.expectedHeader;
  }
  // A port list stays the file the line keeps, though its ports have been
  // read into `ports` by now.
  if (!options.portsFrom.empty()) {
    profile["slotsFrom"] = kv::absolutePath(options.portsFrom);
  } else if (!options.ports.empty()) {
    profile["slots"] = options.ports;
  }
  // With neither a path nor --no-record the key is left out, and the command line decides when the
  // profile is used.
  if (options.noRecord) {
    profile["record"] = false;
  } else if (!options.recordPath.empty()) {
    profile["record"] = kv::absolutePath(options.recordPath);
  }
  if (!options.logDir.empty()) {
    profile["logDir"] = kv::absolutePath(options.logDir);
  }
  // These three are written even when 0 or false, so they are locked as well: a profile with 0
  // retries refuses a later command line that asks for 3.
  profile["retries"] = options.retries;
  profile["maxFailsInARow"] = options.maxFailsInARow;
  profile["recordRequired"] = options.recordRequired;
  using Value = nlohmann::ordered_json;
  // The counterpart of KeyReader::rearm(): the seconds as a number, or "unplug" when no timer is
  // set.
  profile["rearm"] =
      options.rearmAfterSeconds ? Value(*options.rearmAfterSeconds) : Value("unplug");
  if (!options.stationName.empty()) {
    profile["stationName"] = options.stationName;
  }
  // A profile is read by whoever runs the bench: the password stays with
  // libpq's own files (~/.pgpass, a service file).
  if (kv::recorddb::holdsPassword(options.recordDb)) {
    // The whole profile is refused, rather than written without its database, and `text` stays as
    // it was.
    error = texts::recorddb::kPasswordNotInProfile;
    return false;
  }
  if (!options.recordDb.empty()) {
    profile["recordDb"] = options.recordDb;
  }
  if (!options.dashboard.empty()) {
    profile["dashboard"] = options.dashboard;
  }
  // dump() throws a type_error for a string that is not valid UTF-8, which a path or a port name
  // taken from the system may be.
  try {
    text = profile.dump(2) + "\n";
  } catch (const json::type_error&) {
    error = texts::cli::kProfileNotUtf8;
    return false;
  }
  return true;
}

}  // namespace kvcli
