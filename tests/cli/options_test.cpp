#include <gtest/gtest.h>

#include <vector>

#include "cli/options.h"

namespace kvcli {
namespace {

ParsedOptions parse(std::vector<std::string_view> args) {
  return parseOptions(args);
}

struct Accepted {
  std::vector<std::string_view> args;
  Mode mode;
  std::string image;
  std::string port;
  std::string log;
  bool json;
  bool quiet;
};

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
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->mode, c.mode);
    EXPECT_EQ(parsed.options->image, c.image);
    EXPECT_EQ(parsed.options->port, c.port);
    EXPECT_EQ(parsed.options->logPath, c.log);
    EXPECT_EQ(parsed.options->json, c.json);
    EXPECT_EQ(parsed.options->quiet, c.quiet);
  }
  const ParsedOptions history = parse({"--history", "--port", "COM3", "--since=2026-12-01"});
  ASSERT_TRUE(history.options) << history.error;
  EXPECT_EQ(history.options->historyPort, "COM3");
  EXPECT_EQ(history.options->since, "2026-12-01");
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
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
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ParsedOptions parsed = parse(args);
    EXPECT_FALSE(parsed.options);
    EXPECT_NE(parsed.error.find(message), std::string::npos) << parsed.error;
  }
}

}  // namespace
}  // namespace kvcli
