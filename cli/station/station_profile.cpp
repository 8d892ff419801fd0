/*
 * Applies a station profile to the command line's options, and produces the text of a new one.
 * Applying runs in a fixed order: the file is read and parsed, its keys are checked, conflicts
 * with the command line are refused, the values are merged into a copy, and the image is checked
 * against the merged locks. Both directions share one comparison of the image's facts with the
 * options. Each failure leaves a reason in the caller's error string and stops the work there.
 */
#include "cli/station/station_profile.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "cli/station/station_profile_keys.h"
#include "image/image_facts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "texts/cli_station.h"
#include "texts/en.h"

namespace kvcli {

namespace {

using nlohmann::json;

// A profile is a few hundred bytes; anything much larger is the wrong file.
constexpr size_t kMaxProfileBytes = 1 << 20;

bool readProfileFile(const std::string& path, std::string& text, std::string& error) {
  std::string why;
  std::FILE* file = kv::openRegularForReading(path, why);
  if (!file) {
    error = texts::cli::cannotReadProfile(path, why);
    return false;
  }
  // One byte more than the limit tells a file that just fits from one that is too large: 1048576
  // bytes pass, 1048577 are refused without reading the rest.
  std::vector<char> buffer(kMaxProfileBytes + 1);
  const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
  // The stream's error flag has to be read before fclose() ends the stream.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = texts::cli::cannotReadProfile(path, texts::cli::kReadingFailed);
    return false;
  }
  if (n > kMaxProfileBytes) {
    error = texts::cli::profileTooLarge(path);
    return false;
  }
  text.assign(buffer.data(), n);
  return true;
}

// nlohmann keeps the last of two equal keys without a word; in a locked
// profile the first "image" would then be a lie, so a repeated key is refused.
bool parseProfile(const std::string& text, json& document, std::string& why) {
  std::set<std::string> seen;
  std::string repeated;
  // Depth 1 is the top-level object's own keys; the same name inside a nested value is not
  // counted. Only the first repeat is kept, for the message.
  const json::parser_callback_t noteKeys = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1 && repeated.empty() &&
        !seen.insert(parsed.get<std::string>()).second) {
      repeated = parsed.get<std::string>();
    }
    // True keeps the value in the document; a repeat is noted here and refused after the parse.
    return true;
  };
  try {
    document = json::parse(text, noteKeys);
  } catch (const json::parse_error& fault) {
    const std::string what = fault.what();
    // The library's messages begin with a tag such as "[json.exception.parse_error.101] "; only
    // the text behind it is shown.
    const size_t tag = what.find("] ");
    why = texts::cli::notJson(tag == std::string::npos ? what : what.substr(tag + 2));
    return false;
  }
  if (!document.is_object()) {
    why = texts::cli::kNotJsonObject;
    return false;
  }
  if (!repeated.empty()) {
    why = texts::cli::keyTwice(repeated);
    return false;
  }
  return true;
}

// What a profile sets, its paths taken from the profile's folder.
bool readProfile(const std::string& path, ProfileValues& values, std::string& error) {
  std::string text;
  if (!readProfileFile(path, text, error)) {
    return false;
  }
  json document;
  std::string why;
  if (!parseProfile(text, document, why) || !readProfileKeys(document, path, values, why)) {
    error = texts::cli::profileFault(path, why);
    return false;
  }
  return true;
}

// Compares the text first, then the absolute forms, and asks about the files themselves last, so
// that two spellings of one path do not count as a conflict.
bool samePath(const std::string& a, const std::string& b) {
  return a == b || kv::absolutePath(a) == kv::absolutePath(b) || kv::sameFile(a, b);
}

// The first thing that the command line gave otherwise than the profile:
// the option's name and the profile's key; nothing when they agree.
std::optional<std::pair<const char*, const char*>> clash(const Options& line,
                                                         const ProfileValues& profile) {
  if (profile.image && !line.image.empty() && !samePath(line.image, *profile.image)) {
    return std::pair(texts::cli::kImageSetting, "image");
  }
  if (profile.header && !line.expectedHeader.empty() && line.expectedHeader != *profile.header) {
    return std::pair(texts::cli::kHeaderSetting, "header");
  }
  const bool lineSlots = !line.ports.empty() || !line.portsFrom.empty();
  // The ports are compared as a list, so the same ports in another order clash, since a slot's
  // number is its place in the list. Ports that came from a list file are compared in the same
  // way.
  if (profile.slots && lineSlots && line.ports != *profile.slots) {
    return std::pair(line.portsFrom.empty() ? "--port" : "--ports-from", "slots");
  }
  // Ports given without a list file clash here even when the profile's file names the same ones.
  if (profile.slotsFrom && lineSlots &&
      (line.portsFrom.empty() || !samePath(line.portsFrom, *profile.slotsFrom))) {
    return std::pair("--ports-from", "slotsFrom");
  }
  const bool lineRecord = line.noRecord || !line.recordPath.empty();
  // An empty profile record means that none is kept. It agrees with --no-record and clashes with a
  // path; two paths are compared only when both sides keep a record.
  if (profile.record && lineRecord &&
      (line.noRecord != profile.record->empty() ||
       (!line.noRecord && !samePath(line.recordPath, *profile.record)))) {
    return std::pair("--record/--no-record", "record");
  }
  if (profile.logDir && !line.logDir.empty() && !samePath(line.logDir, *profile.logDir)) {
    return std::pair("--log-dir", "logDir");
  }
  // Zero stands for not given, here and for the fails in a row, so the profile's count then
  // applies.
  if (profile.retries && line.retries != 0 && line.retries != *profile.retries) {
    return std::pair("--retry", "retries");
  }
  if (profile.maxFailsInARow && line.maxFailsInARow != 0 &&
      line.maxFailsInARow != *profile.maxFailsInARow) {
    return std::pair("--max-fails", "maxFailsInARow");
  }
  // A false flag cannot be told from an absent one, so the only clash is a command line that asks
  // for it against a profile that says false.
  if (profile.recordRequired && line.recordRequired && !*profile.recordRequired) {
    return std::pair("--record-required", "recordRequired");
  }
  // The outer optional says whether the profile has the key, the inner one holds the seconds. A
  // command line with 5 seconds therefore clashes with a profile of "unplug", whose inner value is
  // empty.
  if (profile.rearm && line.rearmAfterSeconds && line.rearmAfterSeconds != *profile.rearm) {
    return std::pair("--rearm", "rearm");
  }
  if (profile.stationName && !line.stationName.empty() &&
      line.stationName != *profile.stationName) {
    return std::pair("--station-name", "stationName");
  }
  if (profile.recordDb && !line.recordDb.empty() && line.recordDb != *profile.recordDb) {
    return std::pair("--record-db", "recordDb");
  }
  if (profile.dashboard && !line.dashboard.empty() && line.dashboard != *profile.dashboard) {
    return std::pair("--dashboard", "dashboard");
  }
  return std::nullopt;
}

// Overwrites only what the profile sets. It compares nothing, so clash() must have run on the
// options before it.
void take(const ProfileValues& profile, Options& options) {
  const auto set = [](const auto& value, auto& into) {
    if (value) {
      into = *value;
    }
  };
  set(profile.image, options.image);
  set(profile.sha256, options.imageSha256);
  set(profile.header, options.expectedHeader);
  set(profile.slots, options.ports);
  set(profile.slotsFrom, options.portsFrom);
  set(profile.logDir, options.logDir);
  set(profile.retries, options.retries);
  set(profile.maxFailsInARow, options.maxFailsInARow);
  set(profile.recordRequired, options.recordRequired);
  set(profile.rearm, options.rearmAfterSeconds);
  set(profile.stationName, options.stationName);
  set(profile.recordDb, options.recordDb);
  set(profile.dashboard, options.dashboard);
  // One key drives two options, which have to change together: an empty record sets noRecord and
  // clears the path.
  if (profile.record) {
    options.noRecord = profile.record->empty();
    options.recordPath = *profile.record;
  }
  // The single port follows the first slot, so that the two never name different ports after a
  // merge.
  if (!options.ports.empty()) {
    options.port = options.ports.front();
  }
}

// Why the image's facts are not those that `options` lock; empty when they are.
std::string lockedImageDiffers(const Options& options, const kv::image::ImageFacts& facts) {
  if (!facts.error.empty()) {
    return texts::en::cannotReadImage(options.image, facts.error);
  }
  // A lock that is empty in the options is not checked, which lets the same function serve options
  // that have no SHA-256 or header yet.
  if (!options.imageSha256.empty() && facts.sha256 != options.imageSha256) {
    return texts::cli::imageShaChanged(options.image, facts.sha256, options.imageSha256);
  }
  if (!options.expectedHeader.empty() && facts.header != options.expectedHeader) {
    return texts::cli::imageHeaderDiffers(options.image, facts.header, options.expectedHeader);
  }
  return {};
}

}  // namespace

// Works on a copy and assigns it as the last step, so `options` is unchanged whenever this returns
// false.
bool applyStationProfile(const std::string& path, Options& options, std::string& error) {
  ProfileValues profile;
  if (!readProfile(path, profile, error)) {
    return false;
  }
  // The image can be dereferenced unchecked because readProfileKeys() refuses a profile without
  // one.
  if (!kv::isRegularFile(*profile.image)) {
    std::error_code fsError;
    // Tells a path that exists but is no regular file, such as a folder, from one that is missing.
    // With an error code, exists() reports a failure as false instead of throwing.
    const bool there = std::filesystem::exists(kv::fsPath(*profile.image), fsError);
    error = texts::cli::profileImageMissing(*profile.image, path, there);
    return false;
  }
  if (const auto given = clash(options, profile)) {
    error = texts::cli::differsFromProfile(given->first, given->second, path);
    return false;
  }
  Options merged = options;
  take(profile, merged);
  // The check needs the merged options, since the image's path and its locks come from the
  // profile.
  if (!stationImageUnchanged(merged, error)) {
    return false;
  }
  options = std::move(merged);
  return true;
}

bool stationProfileText(const Options& options, std::string& text, std::string& error) {
  if (options.image.empty()) {
    error = texts::cli::kNoImageToLock;
    return false;
  }
  const kv::image::ImageFacts facts = kv::image::readImageFacts(options.image);
  // The SHA-256 written below comes from this same reading of the image, so the profile locks the
  // content that was compared here.
  error = lockedImageDiffers(options, facts);
  if (!error.empty()) {
    return false;
  }
  return writeProfileKeys(options, facts.sha256, text, error);
}

bool stationImageUnchanged(const Options& options, std::string& error) {
  error = lockedImageDiffers(options, kv::image::readImageFacts(options.image));
  return error.empty();
}

}  // namespace kvcli
