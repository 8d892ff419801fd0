#pragma once
// The texts the user sees for the outcome of a start or of an update (UTF-8).

enum class StartOutcome {
  Ready,           // handshake done: the transfer can begin
  NoImage,         // no file chosen, image unreadable, or log not creatable
  NoPortSelected,  // no entry of the port list selected
  PortOpenFailed,
  CommandFailed,  // "at\r" or "!!download2cf\r" got no answer
};

// Message for a failed start; nullptr for Ready.
const char* startFailureMessage(StartOutcome outcome);
// Message for a worker result; nullptr for a value that has none.
const char* resultMessage(int result);
// Caption of the success box.
inline constexpr char kAppTitle[] = "Stellan-KQ F/Wアップローダー";
