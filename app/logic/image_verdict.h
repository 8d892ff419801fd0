#pragma once
// The image looked over before Start touches the device, with the same check
// the command line makes: the device erases as it takes the lines, so a file
// refused halfway leaves it without firmware.

#include <optional>
#include <string>

struct ImageVerdict {
  enum class Action {
    Send,    // nothing found, or the file cannot be read (the start says why)
    Refuse,  // a fault the device would stop at
    Ask,     // odd but sendable: the user decides, No being the safe answer
  };
  Action action = Action::Send;
  std::string message;           // Japanese, naming the line; empty for Send
  std::string detail;            // the findings as the check words them, with the file
  std::string fault;             // of a refusal, the first fault as the check words it
  std::optional<int> faultLine;  // of a refusal, the first fault's line when it has one
};

ImageVerdict checkImageBeforeStart(const std::string& path);
