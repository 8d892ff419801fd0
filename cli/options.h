#pragma once
// The command line of kvuploader-cli, parsed without side effects so that the
// rules can be checked on their own.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvcli {

enum class Mode { Update, Check, ListPorts, Help, Version };

struct Options {
  Mode mode = Mode::Update;
  std::string image;
  std::string port;
  std::string logPath;  // the engine's default name when not given
  bool json = false;
  bool quiet = false;
};

struct ParsedOptions {
  std::optional<Options> options;  // empty on a usage error
  std::string error;               // what is wrong with the command line
  bool json = false;               // --json was asked for, even on a wrong line
};

// `args` without the program name.
ParsedOptions parseOptions(std::span<const std::string_view> args);

// The text of --help.
std::string usageText();
// One line for usage errors, pointing at --help.
std::string usageHint();
std::string versionText();

}  // namespace kvcli
