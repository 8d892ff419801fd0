// --result refuses a name that is not in the list of record results: every
// name the engine writes into the record must be in it, or a quality
// engineer could not ask for it.

#include <gtest/gtest.h>

#include "engine/history_query.h"
#include "engine/messages.h"

namespace {

TEST(RecordResultNames, HoldEveryNameTheEngineWrites) {
  for (const StartOutcome outcome : {StartOutcome::NoImage, StartOutcome::NoPortSelected,
                                     StartOutcome::PortOpenFailed, StartOutcome::CommandFailed}) {
    EXPECT_TRUE(isRecordResultName(outcomeName(outcome))) << outcomeName(outcome);
  }
  for (int code = -1; code <= 7; ++code) {
    const auto result = code == -1 ? UploadResult::WorkerNotStarted : *uploadResultFrom(code);
    for (const bool stopped : {false, true}) {
      EXPECT_TRUE(isRecordResultName(outcomeNameForResult(result, stopped)))
          << outcomeNameForResult(result, stopped);
    }
  }
  EXPECT_FALSE(isRecordResultName("transfer-failure"));
  EXPECT_FALSE(isRecordResultName("ready"));  // a start that went on is no result
}

}  // namespace
