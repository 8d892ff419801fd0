#include "app/logic/stop_point.h"

#include <algorithm>

#include "texts/en.h"
#include "texts/ja.h"

namespace {

bool deviceStopped(const UpdateOutcome& outcome) {
  if (outcome.portFailure == kv::PortError::Disconnected) {
    return true;
  }
  return outcome.result == UploadResult::NoVerdict && !outcome.stoppedByUser &&
         (outcome.transferError.empty() ||
          // Any other reason (the image, a stop) is not the device's.
          outcome.transferError.starts_with(texts::en::kDeviceSilent));
}

}  // namespace

std::string stopPointDetail(const UpdateOutcome& outcome, int32_t acknowledged) {
  if (!deviceStopped(outcome) || outcome.linesTotal <= 0) {
    return {};
  }
  const bool gone = outcome.portFailure == kv::PortError::Disconnected;
  const int32_t taken = std::clamp(acknowledged, int32_t{0}, outcome.linesSent);
  std::string text;
  if (taken >= outcome.linesTotal) {
    text = texts::ja::stoppedAfterAllLines(outcome.linesTotal, gone);
  } else if (gone) {
    text = texts::ja::connectionLostAtLine(outcome.linesSent);
  } else {
    // The transfer goes on past a line sent ten times in vain; the device
    // fell silent at the first line it did not take.
    text = texts::ja::silentFromLine(taken + 1);
  }
  const int32_t unacknowledged = outcome.linesTotal - taken;
  return text + "\n" + texts::ja::unconfirmedLines(unacknowledged, outcome.linesTotal);
}
