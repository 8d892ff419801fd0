#pragma once
// The outcome of one run of the command line: its exit status and the record
// that --json prints.

#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/update_cause.h"
#include "platform/json_text.h"

namespace kvcli {

namespace exitstatus {
inline constexpr int kUpdated = 0;
inline constexpr int kUsage = 1;
inline constexpr int kNoImage = 2;  // image or log cannot be opened
inline constexpr int kPortOpen = 3;
inline constexpr int kNoAnswer = 4;          // an opening command got no answer
inline constexpr int kWorkerNotStarted = 5;  // no thread could be made for the transfer
// The port leads to another device than the one chosen by its identity.
inline constexpr int kIdentityChanged = 6;
// --sync-record could not forward the whole record.
inline constexpr int kRecordNotForwarded = 7;
inline constexpr int kResultBase = 10;  // + the worker's result, 0 and 2 to 7
inline constexpr int kCheckFaults = 20;
inline constexpr int kStopped = 130;     // as a shell reports a program ended by SIGINT
inline constexpr int kSignalBase = 128;  // + SIGTERM or SIGHUP, when one stopped the update
}  // namespace exitstatus

int exitStatusFor(StartOutcome outcome);
int exitStatusForResult(UploadResult result, bool stoppedByUser);

struct UpdateReport {
  std::string outcome;        // "updated", "port-open-failed", ...: see outcomeName()
  std::optional<int> result;  // the worker's result; none when the start failed
  int exitStatus = 0;
  std::string message;  // the system's text for the outcome
  std::string detail;   // what failed, naming the file or port; empty on success
  // The same facts for programs: why (none for a refused command line), the
  // image's line where it stopped, and the detail without the port it may
  // begin with, for a view that names the port already (the detail itself
  // when it names none first).
  std::optional<UpdateCause> cause;
  std::optional<int> failingLine;
  std::string reason;
  std::string image;
  std::string port;
  std::string device;  // what the port name resolved to
  int linesSent = 0;
  int linesTotal = 0;
  double seconds = 0;
  std::optional<std::string> log;  // the kept log's path
  // What did not stop the update but the user should hear (a log that could
  // not be kept, a slow adapter, a record that could not be written): printed
  // on stderr as they happen, and in the JSON object when there are some.
  std::vector<std::string> warnings;
  // The update's line of the record could not be written: why (also one of
  // the warnings), so that a program that runs this one sees it as a fact.
  std::string recordError;
};

using ::outcomeName;
using ::outcomeNameForResult;

// The record of a command line that was refused: outcome "usage-error".
UpdateReport usageErrorReport(const std::string& error);

// The --json object, and it on one line ending in LF.
kv::JsonValue reportJson(const UpdateReport& report);
std::string toJson(const UpdateReport& report);
// The object toJson() wrote back as a record; none when it is not one.
std::optional<UpdateReport> parseReport(std::string_view json);

}  // namespace kvcli
