/*
 * Turns the command-line options that select history records into the HistoryQuery held in
 * Options. findHistoryOption() looks an argument up in one table, and applyHistoryOption() checks
 * its value and stores it. finishHistoryQuery() compares the two time limits, so it belongs after
 * the last option. Errors are returned as message strings, an empty one meaning success.
 */
#include "cli/single/history_options.h"

#include <chrono>
#include <iterator>

#include "engine/history_time.h"
#include "platform/clock.h"
#include "texts/cli_usage.h"

namespace kvcli {

namespace {

using Kind = HistoryOptionKind;

constexpr HistoryOption kOptions[] = {
    {"--since", true, Kind::Since},     {"--until", true, Kind::Until},
    {"--result", true, Kind::Result},   {"--failed", false, Kind::Failed},
    {"--station", true, Kind::Station}, {"--slot", true, Kind::Slot},
    {"--serial", true, Kind::Serial},   {"--sha256", true, Kind::Sha256},
    {"--host", true, Kind::Host},       {"--summary", false, Kind::Summary},
    {"--csv", false, Kind::Csv}};

std::string resultNames() {
  std::string names;
  for (const std::string_view name : kRecordResultNames) {
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return names;
}

// "today" is the clock's: tests run it in virtual time.
std::string setTime(const std::string& option, const std::string& value, Options& options) {
  const std::chrono::system_clock::time_point now{
      std::chrono::seconds(kv::clock().calendarSeconds())};
  // A value stands for a span of time: --since takes its begin and --until its end, so the same
  // value given to both covers the whole span.
  const auto span = parseTimeSpan(value, now);
  if (!span) {
    return texts::cli::historyTimeTakes(option, value);
  }
  (option == "--since" ? options.history.since : options.history.until) =
      option == "--since" ? span->begin : span->end;
  return {};
}

std::string setSha256(const std::string& value, Options& options) {
  std::string lower;
  for (const char c : value) {
    // Capital digits are lowered, so "AB12" is stored as "ab12".
    const char l = c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c;
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) {
      return texts::cli::sha256Takes(value);
    }
    lower += l;
  }
  // A SHA-256 has 64 hex digits; fewer are taken as a prefix.
  if (lower.size() > 64) {
    return texts::cli::sha256Takes(value);
  }
  options.history.sha256Prefix = lower;
  return {};
}

std::string setSlot(const std::string& value, Options& options) {
  constexpr int kMostSlot = 999;  // as --station-slot takes it
  // At most three digits keep the number within 999 and std::stoi from throwing. Anything else
  // becomes 0, which the check below refuses together with a typed 0.
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const int slot = digits ? std::stoi(value) : 0;
  if (slot < 1) {
    return texts::cli::wholeNumber("--slot", 1, kMostSlot, value);
  }
  options.history.slot = slot;
  return {};
}

}  // namespace

// Matches "--since" and "--since=x", but not "--sincere" or, as it takes no value, "--failed=x".
// The pointer is into the static table and stays valid.
const HistoryOption* findHistoryOption(std::string_view arg, bool historyLine) {
  for (const HistoryOption& option : kOptions) {
    const std::string_view name = option.name;
    const bool bare = arg == name;
    const bool withValue = option.takesValue && arg.size() > name.size() &&
                           arg.substr(0, name.size()) == name && arg[name.size()] == '=';
    // Only the bare form is ambiguous; "--station=x" is taken as the filter on any command line.
    if (bare && option.kind == Kind::Station && !historyLine) {
      return nullptr;  // the production station
    }
    if (bare || withValue) {
      return &option;
    }
  }
  return nullptr;
}

// Options without a value ignore the argument.
std::string applyHistoryOption(const HistoryOption& option, const std::string& value,
                               Options& options) {
  HistoryQuery& query = options.history;
  switch (option.kind) {
    case Kind::Since:
    case Kind::Until:
      return setTime(option.name, value, options);
    case Kind::Result:
      if (!isRecordResultName(value)) {
        return texts::cli::unknownResult(value, resultNames());
      }
      // Results add up when the option is repeated, while a repeated single value replaces the
      // earlier one.
      query.results.push_back(value);
      return {};
    case Kind::Failed:
      query.failedOnly = true;
      return {};
    case Kind::Station:
      query.station = value;
      return {};
    case Kind::Slot:
      return setSlot(value, options);
    case Kind::Serial:
      query.serial = value;
      return {};
    case Kind::Sha256:
      return setSha256(value, options);
    case Kind::Host:
      query.host = value;
      return {};
    case Kind::Summary:
      query.summary = true;
      return {};
    case Kind::Csv:
      options.csv = true;
      return {};
  }
  return {};
}

std::string finishHistoryQuery(const Options& options) {
  const HistoryQuery& query = options.history;
  // Equal limits are refused too; with only one limit set there is nothing to compare.
  if (query.since && query.until && *query.until <= *query.since) {
    return texts::cli::kUntilNotAfterSince;
  }
  return {};
}

}  // namespace kvcli
