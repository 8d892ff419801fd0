// Why an update ended, computed from the outcome's facts, and the names
// that scripts and the record read for it.

#include "engine/update_cause.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/update_session.h"

namespace {

using Facts = std::function<void(UpdateOutcome&)>;

// `start` is the one field set here; the rest stays as a fresh UpdateOutcome has it until `facts`
// adds to it. A row without `facts` therefore shows what causeOf makes of the start result alone.
UpdateOutcome startFailed(StartOutcome start, const Facts& facts = {}) {
  UpdateOutcome outcome;
  outcome.start = start;
  // The default `{}` is an empty std::function, which tests false; calling it unchecked would
  // throw std::bad_function_call.
  if (facts) {
    facts(outcome);
  }
  return outcome;
}

// A transfer that sent 7 of 10 lines before it ended with `result`.
UpdateOutcome transferEnded(UploadResult result, const Facts& facts = {}) {
  UpdateOutcome outcome;
  outcome.result = result;
  // Rows that end without success expect this 7 as their failing line: it is the count of lines
  // sent, not that count plus one, and not the total of 10.
  outcome.linesSent = 7;
  outcome.linesTotal = 10;
  // Words that say something else: the cause must not follow them.
  outcome.transferError = "the device stopped answering for 60 s";
  // Runs last, so a row can undo what was set above, as the final row of the table does when it
  // resets `result`.
  if (facts) {
    facts(outcome);
  }
  return outcome;
}

// Sets the cut alone. A stop flag or port failure that goes with it is set by the row itself, so
// that a cut can also be tested without them.
void cutBy(UpdateOutcome& outcome, TransferCut cut) {
  outcome.transferCut = cut;
}

// Each row is one outcome with the cause and failing line expected of it. Several rows differ from
// a neighbour by a single fact, which pins the order in which causeOf weighs the facts; a change
// of that order shows up as a failing row.
TEST(UpdateCause, FollowsTheFactsOfEachStartResultAndCut) {
  using kv::PortError;
  struct Case {
    const char* what;
    UpdateOutcome outcome;
    UpdateCause cause;
    // Empty means that failingLineOf must give no line at all, as for a start that got no further
    // than its port or for a finished update.
    std::optional<int> failingLine;
  };
  const Case cases[] = {
      {"no image chosen", startFailed(StartOutcome::NoImage), UpdateCause::NoImageChosen, {}},
      {"image refused at its line",
       startFailed(StartOutcome::NoImage,
                   [](UpdateOutcome& o) {
                     o.imageRefused = true;
                     // The one failed start that has a failing line: 12 comes from the refusal,
                     // since no line was sent.
                     o.refusedAtLine = 12;
                   }),
       UpdateCause::ImageRefused, 12},
      {"image unreadable",
       startFailed(StartOutcome::NoImage,
                   [](UpdateOutcome& o) { o.fileAtFault = FileAtFault::Image; }),
       UpdateCause::ImageUnreadable,
       {}},
      {"log",
       startFailed(StartOutcome::NoImage,
                   [](UpdateOutcome& o) { o.fileAtFault = FileAtFault::Log; }),
       UpdateCause::LogUnavailable,
       {}},
      {"record",
       startFailed(StartOutcome::NoImage,
                   [](UpdateOutcome& o) { o.fileAtFault = FileAtFault::Record; }),
       UpdateCause::RecordUnusable,
       {}},
      {"no port", startFailed(StartOutcome::NoPortSelected), UpdateCause::NoPortChosen, {}},
      {"selector matched none",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) {
                     // With this text set, NotFound becomes PortUnresolved; the "not found" row
                     // has the same port failure without it and stays PortNotFound.
                     o.identityError = "no device matches usb:dead:beef";
                     o.portFailure = PortError::NotFound;
                   }),
       UpdateCause::PortUnresolved,
       {}},
      {"another device",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) {
                     // Takes precedence over the identity error beside it, so the cause is
                     // DeviceChanged and not PortUnresolved.
                     o.identityChanged = true;
                     o.identityError = "changed";
                   }),
       UpdateCause::DeviceChanged,
       {}},
      {"not found",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) { o.portFailure = PortError::NotFound; }),
       UpdateCause::PortNotFound,
       {}},
      {"busy",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) { o.portFailure = PortError::Busy; }),
       UpdateCause::PortBusy,
       {}},
      {"denied",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) { o.portFailure = PortError::AccessDenied; }),
       UpdateCause::PortDenied,
       {}},
      {"bad name",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) { o.portFailure = PortError::InvalidName; }),
       UpdateCause::PortNameInvalid,
       {}},
      {"settings refused",
       startFailed(StartOutcome::PortOpenFailed,
                   [](UpdateOutcome& o) { o.portFailure = PortError::Io; }),
       UpdateCause::PortOpenFailed,
       {}},
      {"opening commands unanswered",
       startFailed(StartOutcome::CommandFailed),
       UpdateCause::NoAnswer,
       {}},
      {"hung up at the opening commands",
       startFailed(StartOutcome::CommandFailed,
                   [](UpdateOutcome& o) { o.portFailure = PortError::Disconnected; }),
       UpdateCause::PortLost,
       {}},
      {"updated", transferEnded(UploadResult::Updated), UpdateCause::None, {}},
      {"worker not started", transferEnded(UploadResult::WorkerNotStarted),
       UpdateCause::WorkerNotStarted, 7},
      {"no result stored", transferEnded(UploadResult::NotStored), UpdateCause::NoResult, 7},
      {"restart unanswered", transferEnded(UploadResult::ResetFailed), UpdateCause::ResetUnanswered,
       7},
      {"SUM ERROR", transferEnded(UploadResult::SumError), UpdateCause::SumError, 7},
      {"ERROR", transferEnded(UploadResult::Error), UpdateCause::DeviceError, 7},
      {"DOWNLOAD ERROR", transferEnded(UploadResult::DownloadError), UpdateCause::DownloadError, 7},
      {"erase", transferEnded(UploadResult::EraseTimeout), UpdateCause::EraseTimeout, 7},
      {"no verdict, no cut", transferEnded(UploadResult::NoVerdict), UpdateCause::NoVerdict, 7},
      {"hung up awaiting the verdict",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) { o.portFailure = PortError::Disconnected; }),
       UpdateCause::PortLost, 7},
      {"silent",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) { cutBy(o, TransferCut::DeviceSilent); }),
       UpdateCause::DeviceSilent, 7},
      {"port gone",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) {
                       cutBy(o, TransferCut::PortLost);
                       // Disconnected is what makes this PortLost: the next row has the same cut
                       // without it and is PortFailed, while "hung up awaiting the verdict" has it
                       // without a cut and is PortLost too.
                       o.portFailure = PortError::Disconnected;
                     }),
       UpdateCause::PortLost, 7},
      {"port failed otherwise",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) { cutBy(o, TransferCut::PortLost); }),
       UpdateCause::PortFailed, 7},
      {"image changed",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) { cutBy(o, TransferCut::ImageChanged); }),
       UpdateCause::ImageChanged, 7},
      {"image read failed",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) { cutBy(o, TransferCut::ImageUnreadable); }),
       UpdateCause::ImageUnreadable, 7},
      {"stopped by the user",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) {
                       cutBy(o, TransferCut::StoppedByUser);
                       o.stoppedByUser = true;
                     }),
       UpdateCause::Stopped, 7},
      {"stopped by a signal",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) {
                       cutBy(o, TransferCut::StoppedByUser);
                       o.stoppedByUser = true;
                       // The signal's name is the only difference from the row before, and it
                       // alone turns Stopped into StoppedBySignal.
                       o.stopSignal = "SIGTERM";
                     }),
       UpdateCause::StoppedBySignal, 7},
      {"stopped at once, no result stored",
       transferEnded(UploadResult::NoVerdict,
                     [](UpdateOutcome& o) {
                       // Leaves neither a result nor a cut, so the stop flag alone has to lead to
                       // Stopped. The failing line is still 7, as it doesn't depend on a result.
                       o.result.reset();
                       o.stoppedByUser = true;
                     }),
       UpdateCause::Stopped, 7},
  };
  for (const Case& c : cases) {
    // Compares names rather than enum values, so a failure prints readable words; the std::string
    // makes it a comparison of text, not of pointers. EXPECT lets the remaining rows run after a
    // mismatch.
    EXPECT_EQ(causeName(causeOf(c.outcome)), std::string(causeName(c.cause))) << c.what;
    EXPECT_EQ(failingLineOf(c.outcome), c.failingLine) << c.what;
  }
}

// Walks the enum by number, which needs its values to run without gaps from 0 to kLastUpdateCause.
// A cause added beyond that constant would go unchecked here until the constant is moved.
TEST(UpdateCause, EveryCauseHasOneNameThatLeadsBackToIt) {
  std::set<std::string> names;
  for (int value = 0; value <= static_cast<int>(kLastUpdateCause); ++value) {
    const auto cause = static_cast<UpdateCause>(value);
    const std::string name = causeName(cause);
    EXPECT_NE(name, "unknown") << value;
    // Lower-case letters and hyphens only. An empty name would pass this line, but it can't pass
    // both the round trip below and the last loop, which wants "" to lead to no cause.
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << name;
    // `second` is false when the set already holds the name, that is, when two causes share it.
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    // An empty optional equals no cause, so a name that isn't recognised fails here as well as one
    // that leads to another cause.
    EXPECT_EQ(causeFromName(name), cause) << name;
  }
  // Pins one spelling literally, since the loop above would accept a renamed cause as long as both
  // directions agreed.
  EXPECT_EQ(std::string(causeName(UpdateCause::DeviceSilent)), "device-silent");
  // Names match exactly: other case, a space for the hyphen, or the "unknown" placeholder must
  // give no cause.
  for (const char* other : {"", "Device-Silent", "device silent", "unknown"}) {
    EXPECT_FALSE(causeFromName(other)) << other;
  }
}

}  // namespace
