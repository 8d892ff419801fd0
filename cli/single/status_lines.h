#pragma once
// How the batch hears from the process that updates one of its ports: with
// --status-lines that process prints "status STATE DONE TOTAL" on stdout
// whenever its state or its count of lines changes (at most ten times a
// second), then its --json object.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvcli {

enum class PortState { Starting, Handshake, Sending, Erasing, Verdict, Done, Failed };

struct PortStatus {
  PortState state = PortState::Starting;
  int32_t linesDone = 0;
  int32_t linesTotal = 0;
  bool operator==(const PortStatus&) const = default;
};

// "status sending 12 402\n"
std::string statusLine(const PortStatus& status);
// The status of a line as statusLine() writes it (without its LF); none for
// any other line.
std::optional<PortStatus> parseStatusLine(std::string_view line);
// For people: "sending", "waiting for the verdict", ...
const char* stateLabel(PortState state);

}  // namespace kvcli
