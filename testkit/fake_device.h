#pragma once
// A device for transfer tests: acknowledges every image line with '.', answers
// "at\r" and "!!reset\r" with "OK\r\n", and gives its verdict after the
// termination record. Replies to single sends can be replaced.

#include <map>
#include <string>

#include "testkit/scripted_port.h"

namespace kvtest {

struct FakeDevice {
  std::chrono::milliseconds ackDelay{1};
  std::map<int, std::string> replyToSend;  // n-th image line written (1-based) -> reply
  std::string verdict = "DOWNLOAD SUCCESS\r\n";
  std::chrono::milliseconds verdictDelay{800};  // after the last line's ack
  bool answerAttention = true;
  bool answerReset = true;
  int imageSends = 0;

  void operator()(const std::string& written, ScriptedPort& port) {
    if (written == "at\r") {
      if (answerAttention) {
        port.arrive("OK\r\n", std::chrono::milliseconds(1));
      }
      return;
    }
    if (written == "!!reset\r") {
      if (answerReset) {
        port.arrive("OK\r\n", std::chrono::milliseconds(1));
      }
      return;
    }
    ++imageSends;
    auto it = replyToSend.find(imageSends);
    port.arrive(it != replyToSend.end() ? it->second : ".", ackDelay);
    if (written.rfind("S9", 0) == 0 || written.rfind("S8", 0) == 0 || written.rfind("S7", 0) == 0) {
      if (!verdict.empty()) {
        port.arrive(verdict, ackDelay + verdictDelay);  // behind the ack
      }
    }
  }
};

}  // namespace kvtest
