#pragma once
// The command line's usage: what --help and --version print, and the usage
// errors of a line that cannot be run.

#include <string>

namespace texts::cli {

std::string usage();
// One line for usage errors, pointing at --help.
inline constexpr char kUsageHint[] = "Try 'kvuploader-cli --help' for more information.";
std::string version();

// Usage errors; `name`, `first`, `second`, `mode`: options as written.
std::string needsValue(const std::string& name);
std::string wholeNumber(const std::string& name, int low, int high, const std::string& given);
std::string rearmTakes(const std::string& given, int mostSeconds);
std::string unknownOption(const std::string& option);
std::string cannotBeCombined(const std::string& first, const std::string& second);
inline constexpr char kJsonNotWithCheck[] =
    "--json belongs to an update or a listing, not to --check";
inline constexpr char kHistoryFiltersAlone[] =
    "--since, --until, --result, --failed, --station NAME, --slot, --serial, --sha256, --host,\n"
    "  --summary and --csv belong to --history";
// --since or --until with a text that is no date or time.
std::string historyTimeTakes(const std::string& option, const std::string& given);
// `names`: the known results, in the order they are listed.
std::string unknownResult(const std::string& given, const std::string& names);
std::string sha256Takes(const std::string& given);
inline constexpr char kUntilNotAfterSince[] = "--until names a time before the end of --since";
std::string updateOptionsNotWith(const std::string& mode);
inline constexpr char kListPortsTakesNoImage[] = "--list-ports takes no image";
inline constexpr char kNoImage[] = "no image given (IMAGE.mot)";
inline constexpr char kMoreThanOneImage[] = "more than one image given";
inline constexpr char kStationOptionsAlone[] =
    "--retry, --max-fails, --rearm, --dashboard, --profile and --write-profile belong to "
    "--station";
inline constexpr char kStationNameAlone[] = "--station-name belongs to --station";
inline constexpr char kStationCopyAlone[] = "--station-copy belongs to a station's --station-slot";
inline constexpr char kStationNeedsSlots[] =
    "--station needs its slots: --port (once per slot) or --ports-from FILE";
inline constexpr char kStationLog[] =
    "--log names the log of one update; a station keeps its logs under --log-dir";
inline constexpr char kNotWithStation[] =
    "--status-lines, --force, --station-slot and --station-try do not go with --station";
inline constexpr char kHistoryTakesNoImage[] = "--history takes no image";
inline constexpr char kHistoryTakes[] =
    "--history takes --since, --until, --port, --result, --failed, --station, --slot, --serial,\n"
    "  --sha256, --host, --summary, --record FILE, --json or --csv";
inline constexpr char kPortRequired[] = "--port is required: a name such as COM3 or a device path";
inline constexpr char kBatchLog[] =
    "--log names the log of one port; with several, --log-dir names their folder";
inline constexpr char kStatusLinesOnePort[] = "--status-lines belongs to an update of one port";
inline constexpr char kStatusLinesWithJson[] = "--status-lines goes with --json";

}  // namespace texts::cli
