/*
 * Runs whole command lines through parseOptions and checks what comes out: filled-in options for a
 * valid line, or no options and an error text for a wrong one. The tests are mostly tables, with
 * one row per command line, so a new rule is usually a new row. The station's longer command lines
 * are checked field by field in a test of their own. Nothing here opens a file, a port or a
 * database; the names given need not exist.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cli/single/options.h"
#include "engine/history_time.h"

namespace kvcli {
namespace {

// The arguments come without the program's name in front. They are views of string literals, so
// they stay valid however long the result is kept.
ParsedOptions parse(std::vector<std::string_view> args) {
  return parseOptions(args);
}

// What a command line must parse to. Each row gives all the fields, so it also pins the defaults:
// the log is KVuploader_Log.txt wherever no --log is given.
struct Accepted {
  std::vector<std::string_view> args;
  Mode mode;
  std::string image;
  std::string port;
  std::string log;
  bool json;
  bool quiet;
};

// Values may follow an option as the next argument or after "=". After "--" a leading dash no
// longer makes an option, so -odd-name.mot is the image. In the help row the port stands before -h
// and is kept, while the image after it stays empty. In the history row the port field stays empty
// because --port went into the filter.
TEST(Options, AcceptedCommandLines) {
  const Accepted cases[] = {
      {{"--port", "COM3", "a.mot"},
       Mode::Update,
       "a.mot",
       "COM3",
       "KVuploader_Log.txt",
       false,
       false},
      {{"a.mot", "--port=/dev/ttyUSB0", "--log", "u1.txt", "--json", "-q"},
       Mode::Update,
       "a.mot",
       "/dev/ttyUSB0",
       "u1.txt",
       true,
       true},
      {{"--port", "COM1", "--log=x/y.log", "--quiet", "--", "-odd-name.mot"},
       Mode::Update,
       "-odd-name.mot",
       "COM1",
       "x/y.log",
       false,
       true},
      {{"--check", "b.mot"}, Mode::Check, "b.mot", "", "KVuploader_Log.txt", false, false},
      {{"--list-ports"}, Mode::ListPorts, "", "", "KVuploader_Log.txt", false, false},
      {{"--list-ports", "--json"}, Mode::ListPorts, "", "", "KVuploader_Log.txt", true, false},
      // --port filters the history; it names no port to update.
      {{"--history", "--port", "COM3", "--json"},
       Mode::History,
       "",
       "",
       "KVuploader_Log.txt",
       true,
       false},
      {{"--version"}, Mode::Version, "", "", "KVuploader_Log.txt", false, false},
      // Help wins over a missing port or image.
      {{"--port", "COM1", "-h", "a.mot"},
       Mode::Help,
       "",
       "COM1",
       "KVuploader_Log.txt",
       false,
       false},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedOptions parsed = parse(c.args);
    // The checks below dereference the options, so a refused line must end the test here, with its
    // error shown.
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->mode, c.mode);
    EXPECT_EQ(parsed.options->image, c.image);
    EXPECT_EQ(parsed.options->port, c.port);
    EXPECT_EQ(parsed.options->logPath, c.log);
    EXPECT_EQ(parsed.options->json, c.json);
    EXPECT_EQ(parsed.options->quiet, c.quiet);
  }
  // The database: forwarded to by an update, a batch or a station; --sync-record a mode.
  const std::pair<std::vector<std::string_view>, Mode> database[] = {
      {{"--record-db=service=l3", "--port", "COM1", "a.mot"}, Mode::Update},
      {{"--station", "--record-db", "service=l3", "--port", "COM1", "a.mot"}, Mode::Update},
      {{"--sync-record", "service=l3", "--record", "copied.jsonl", "--json"}, Mode::SyncRecord},
  };
  // The value itself holds an equals sign: --record-db=service=l3 must be split at the first one
  // only, giving service=l3. --record-db and --sync-record both store it in recordDb, and the mode
  // tells them apart.
  for (const auto& [args, mode] : database) {
    const ParsedOptions parsed = parse(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->mode, mode);
    EXPECT_EQ(parsed.options->recordDb, "service=l3");
  }
  const ParsedOptions history = parse({"--history", "--port", "COM3", "--since=2026-12-01"});
  ASSERT_TRUE(history.options) << history.error;
  // The filter has its own port field, apart from the one that names a port to update.
  EXPECT_EQ(history.options->history.port, "COM3");
  // The expected start is worked out by parseTimeSpan rather than written as a fixed moment, so
  // the check does not depend on the machine's time zone.
  EXPECT_EQ(history.options->history.since,
            parseTimeSpan("2026-12-01", std::chrono::system_clock::now())->begin);
}

// Each row pairs a command line with a piece of the message it must give. Only that piece is
// compared, so the rest of the wording may change. A missing value and an empty one, --port and
// --port=, give the same message. A value may start with a dash: the -1 after --retry is read as
// its value and refused as such, not as an unknown option.
TEST(Options, UsageErrorsSayWhatIsWrong) {
  // Order counts for help: --bogus before --help is still an error, though help excuses a missing
  // port or image. Several rows differ from a valid line by one thing only, such as --retry
  // without --station, so that the message can come from one rule alone; keep new rows like that.
  const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
      {{"a.mot"}, "--port is required"},
      {{"--port", "COM1"}, "no image"},
      {{"--port", "COM1", "a.mot", "b.mot"}, "more than one image"},
      {{"--port"}, "--port needs a value"},
      {{"--port=", "a.mot"}, "--port needs a value"},
      {{"--bogus", "--help"}, "unknown option --bogus"},
      {{"--frobnicate", "a.mot"}, "unknown option --frobnicate"},
      {{"--check"}, "no image"},
      {{"--check", "a.mot", "--port", "COM1"}, "not to --check"},
      {{"--list-ports", "a.mot"}, "takes no image"},
      {{"--check", "a.mot", "--list-ports"}, "cannot be combined"},
      {{}, "no image"},
      {{"--history", "--json", "--csv"}, "cannot be combined"},
      {{"--history", "a.mot"}, "takes no image"},
      {{"--history", "--quiet"}, "--history takes"},
      {{"--since", "2026-12-01", "--port", "COM1", "a.mot"}, "belong to --history"},
      {{"--record", "r.jsonl", "--no-record", "--port", "COM1", "a.mot"}, "cannot be combined"},
      {{"--check", "--json", "a.mot"}, "not to --check"},
      // The station's.
      {{"--station", "a.mot"}, "--station needs its slots"},
      {{"--station", "--port", "COM1"}, "no image"},
      {{"--station", "--port", "COM1", "--log", "l.txt", "a.mot"}, "--log-dir"},
      {{"--station", "--port", "COM1", "--retry", "x", "a.mot"}, "--retry takes a whole number"},
      {{"--station", "--port", "COM1", "--retry", "-1", "a.mot"}, "--retry takes"},
      {{"--station", "--port", "COM1", "--rearm", "never", "a.mot"}, "--rearm takes auto"},
      {{"--station", "--port", "COM1", "--rearm", "auto=x", "a.mot"}, "--rearm takes auto"},
      {{"--station", "--port", "COM1", "--force", "a.mot"}, "do not go with --station"},
      {{"--port", "COM1", "--retry", "2", "a.mot"}, "belong to --station"},
      {{"--port", "COM1", "--rearm", "auto", "a.mot"}, "belong to --station"},
      {{"--port", "COM1", "--station-name", "x", "a.mot"}, "belongs to --station"},
      {{"--port", "COM1", "--dashboard", "8080", "a.mot"}, "belong to --station"},
      {{"--station", "--port", "COM1", "--dashboard", "http://x", "a.mot"},
       "--dashboard takes [ADDRESS:]PORT"},
      {{"--station", "--port", "COM1", "--dashboard=70000", "a.mot"}, "--dashboard takes"},
      {{"--port", "COM1", "--station-copy", "c.mot", "a.mot"}, "belongs to a station's"},
      {{"--station", "--port", "COM1", "--station-copy", "c.mot", "a.mot"}, "do not go with"},
      {{"--station", "--check", "a.mot"}, "not to --check"},
      // The record's database.
      {{"--record-db", "service=l3", "--no-record", "--port", "COM1", "a.mot"},
       "cannot be combined with --no-record"},
      {{"--record-db", "service=l3", "--check", "a.mot"}, "not to --check"},
      {{"--sync-record", "service=l3", "a.mot"}, "--sync-record CONNINFO takes"},
      {{"--sync-record", "service=l3", "--port", "COM1"}, "--sync-record CONNINFO takes"},
      {{"--sync-record", "service=l3", "--record-db", "service=l4"},
       "--sync-record CONNINFO takes"},
      {{"--sync-record", "service=l3", "--history"}, "cannot be combined"},
      {{"--sync-record"}, "--sync-record needs a value"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ParsedOptions parsed = parse(args);
    // A refused line must give no options at all, so a caller cannot go on with half-filled ones.
    EXPECT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(message), std::string::npos) << parsed.error;
  }
}

TEST(Options, StationCommandLines) {
  // Uses most of the station's options at once, to show that they go together. --port may be
  // repeated here, and each one adds a slot.
  const ParsedOptions full = parse({"--station",
                                    "--port",
                                    "COM1",
                                    "--port",
                                    "usb:0403:6001",
                                    "--retry",
                                    "2",
                                    "--rearm",
                                    "auto=7",
                                    "--station-name",
                                    "bench-3",
                                    "--record",
                                    "r.jsonl",
                                    "--log-dir",
                                    "logs",
                                    "--json",
                                    "--dashboard",
                                    "0.0.0.0:8080",
                                    "--record-required",
                                    "--",
                                    "a.mot"});
  ASSERT_TRUE(full.options) << full.error;
  EXPECT_TRUE(full.options->recordRequired);
  EXPECT_TRUE(full.options->station);
  // Several ports make a batch only without --station; the two flags are not set together.
  EXPECT_FALSE(full.options->batch);
  // The ports keep the order in which they were given, and a usb: name is kept whole, with its
  // colons.
  EXPECT_EQ(full.options->ports, (std::vector<std::string>{"COM1", "usb:0403:6001"}));
  EXPECT_EQ(full.options->retries, 2);
  // The number after "auto=" is the wait in seconds; "auto" alone takes kDefaultRearmSeconds, as
  // the next command line shows.
  EXPECT_EQ(full.options->rearmAfterSeconds, 7);
  EXPECT_EQ(full.options->stationName, "bench-3");
  EXPECT_EQ(full.options->dashboard, "0.0.0.0:8080");
  EXPECT_EQ(full.options->image, "a.mot");

  const ParsedOptions rearm =
      parse({"--station", "--ports-from", "p.txt", "--rearm=auto", "a.mot"});
  ASSERT_TRUE(rearm.options) << rearm.error;
  EXPECT_EQ(rearm.options->rearmAfterSeconds, kDefaultRearmSeconds);
  // Without --retry, a failed board gets no further try.
  EXPECT_EQ(rearm.options->retries, 0);
  // After "--" a name is an image, even one spelt as an option of --history.
  const ParsedOptions named = parse({"--station", "--port", "COM1", "--", "--history"});
  ASSERT_TRUE(named.options) << named.error;
  // Had "--history" been read as an option, this line would have had no image and a second mode.
  EXPECT_EQ(named.options->image, "--history");

  // The profile may give the image and the slots.
  const ParsedOptions profile = parse({"--station", "--profile", "station.json"});
  ASSERT_TRUE(profile.options) << profile.error;
  EXPECT_EQ(profile.options->profilePath, "station.json");

  // The station's process for one board says which slot and try it is.
  const ParsedOptions child =
      parse({"--port", "COM1", "--json", "--status-lines", "--station-name", "b", "--station-slot",
             "2", "--station-try", "3", "--station-copy", "copy/a.mot", "a.mot"});
  ASSERT_TRUE(child.options) << child.error;
  // Two names are kept apart: imageSource gives the file to read, and image stays the name the
  // user gave. Code that opens the file must go through imageSource, or it would pass over the
  // copy.
  EXPECT_EQ(imageSource(*child.options), "copy/a.mot");  // read from the copy
  EXPECT_EQ(child.options->image, "a.mot");              // named as given
  // It works on one board as a plain update, so it must not take itself for a station and start
  // processes of its own.
  EXPECT_FALSE(child.options->station);
  EXPECT_EQ(child.options->slot, 2);
  EXPECT_EQ(child.options->tryNumber, 3);
}

}  // namespace
}  // namespace kvcli
