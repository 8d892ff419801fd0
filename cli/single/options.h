#pragma once
// The command line of kvuploader-cli, parsed without side effects so that the
// rules can be checked on their own.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/history_query.h"

namespace kvcli {

enum class Mode { Update, Check, ListPorts, History, SyncRecord, Help, Version };

struct Options {
  Mode mode = Mode::Update;
  std::string image;
  std::string port;
  std::string logPath;    // the engine's default name when not given
  bool logNamed = false;  // --log given: no other place is tried for the log
  bool json = false;
  bool quiet = false;
  bool force = false;  // send an image that the check before sending refuses
  // The update record: --record FILE, else the per-user default; --no-record: none.
  std::string recordPath;
  bool noRecord = false;
  // The database the record's lines are forwarded to (--record-db, or the
  // database of --sync-record): a libpq connection string or URI.
  std::string recordDb;
  // --history's filters and form.
  HistoryQuery history;
  bool csv = false;

  // Several devices at once (the batch): every --port in order, or the
  // ports of --ports-from; their logs under --log-dir.
  std::vector<std::string> ports;
  std::string portsFrom;
  std::string logDir;
  bool batch = false;  // more than one --port, or --ports-from or --log-dir given
  // With --json: "status STATE DONE TOTAL" lines before the object, for the
  // batch that runs this process for one of its ports.
  bool statusLines = false;

  // The station (--station): the ports above are its slots, each updated
  // again and again as boards are plugged in, until the operator stops it.
  bool station = false;
  int retries = 0;                       // --retry N: tries after a curable failure
  int maxFailsInARow = 0;                // --max-fails N: a slot held after N FAILs; 0: never
  bool recordRequired = false;           // --record-required: no board starts while a line fails
  std::optional<int> rearmAfterSeconds;  // --rearm auto[=N]; none: re-arm on unplug or Enter
  std::string stationName;               // --station-name; the host's name when empty
  std::string expectedHeader;            // the S0 text the image must carry; empty: any
  std::string imageSha256;               // the image's hash as locked by a profile; empty: none
  std::string dashboard;                 // --dashboard [ADDRESS:]PORT; empty: none
  std::string profilePath;               // --profile FILE
  std::string writeProfilePath;          // --write-profile FILE
  // How the station tells the process that updates one board which slot and
  // try it is, for the record (--station-slot N --station-try N).
  int slot = 0;
  int tryNumber = 0;
  // --station-copy FILE: the station's private copy of the image, whose
  // SHA-256 it checked, read in its place; the record and messages still
  // name the image.
  std::string imageCopy;
};

// The file the image's bytes are read from.
inline const std::string& imageSource(const Options& options) {
  return options.imageCopy.empty() ? options.image : options.imageCopy;
}

// --rearm auto without a number of seconds.
inline constexpr int kDefaultRearmSeconds = 5;
// The bounds of --retry and --rearm auto=N, which a profile keeps too.
inline constexpr int kMostRetries = 99;
inline constexpr int kMostRearmSeconds = 3600;
inline constexpr int kMostFailsInARow = 999;

struct ParsedOptions {
  std::optional<Options> options;  // empty on a usage error
  std::string error;               // what is wrong with the command line
  bool json = false;               // --json was asked for, even on a wrong line
};

// `args` without the program name.
ParsedOptions parseOptions(std::span<const std::string_view> args);

}  // namespace kvcli
