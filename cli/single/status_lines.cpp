#include "cli/single/status_lines.h"

#include <algorithm>
#include <charconv>

#include "texts/cli.h"

namespace kvcli {

namespace {

struct StateName {
  PortState state;
  const char* word;   // on the status line
  const char* label;  // for people
};

constexpr StateName kStates[] = {
    {PortState::Starting, "starting", texts::cli::kStarting},
    {PortState::Handshake, "handshake", texts::cli::kHandshake},
    {PortState::Sending, "sending", texts::cli::kSending},
    {PortState::Erasing, "erasing", texts::cli::kErasing},
    {PortState::Verdict, "verdict", texts::cli::kWaitingForVerdict},
    {PortState::Done, "done", texts::cli::kDone},
    {PortState::Failed, "failed", texts::cli::kFailed},
};

const StateName& nameOf(PortState state) {
  for (const StateName& name : kStates) {
    if (name.state == state) {
      return name;
    }
  }
  return kStates[0];
}

// The next space-separated word of `line`, taken off its front.
std::string_view nextWord(std::string_view& line) {
  const size_t end = std::min(line.find(' '), line.size());
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return word;
}

std::optional<int32_t> number(std::string_view word) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || word.empty() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string statusLine(const PortStatus& status) {
  return std::string("status ") + nameOf(status.state).word + " " +
         std::to_string(status.linesDone) + " " + std::to_string(status.linesTotal) + "\n";
}

std::optional<PortStatus> parseStatusLine(std::string_view line) {
  if (nextWord(line) != "status") {
    return std::nullopt;
  }
  const std::string_view word = nextWord(line);
  const auto done = number(nextWord(line));
  const auto total = number(nextWord(line));
  if (!done || !total || !line.empty()) {
    return std::nullopt;
  }
  for (const StateName& name : kStates) {
    if (word == name.word) {
      return PortStatus{name.state, *done, *total};
    }
  }
  return std::nullopt;
}

const char* stateLabel(PortState state) {
  return nameOf(state).label;
}

}  // namespace kvcli
