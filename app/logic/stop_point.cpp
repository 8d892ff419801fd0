#include "app/logic/stop_point.h"

#include <algorithm>
#include <string_view>

namespace {

// What the transfer says when the device stops answering its lines; any
// other reason (the image, a stop) is not the device's.
constexpr std::string_view kSilence = "the device stopped answering";

bool deviceStopped(const UpdateOutcome& outcome) {
  if (outcome.portFailure == kv::PortError::Disconnected) {
    return true;
  }
  return outcome.result == UploadResult::NoVerdict && !outcome.stoppedByUser &&
         (outcome.transferError.empty() || outcome.transferError.starts_with(kSilence));
}

}  // namespace

std::string stopPointDetail(const UpdateOutcome& outcome, int32_t acknowledged) {
  if (!deviceStopped(outcome) || outcome.linesTotal <= 0) {
    return {};
  }
  const bool gone = outcome.portFailure == kv::PortError::Disconnected;
  const std::string total = std::to_string(outcome.linesTotal);
  const int32_t taken = std::clamp(acknowledged, int32_t{0}, outcome.linesSent);
  std::string text;
  if (taken >= outcome.linesTotal) {
    text = "全 " + total + " 行を送った後、機器" +
           (gone ? "との接続が切れました" : "から DOWNLOAD SUCCESS が届きませんでした");
  } else if (gone) {
    text = std::to_string(outcome.linesSent) + " 行目の送信中に、機器との接続が切れました";
  } else {
    // The transfer goes on past a line sent ten times in vain; the device
    // fell silent at the first line it did not take.
    text = std::to_string(taken + 1) + " 行目から、機器が応答しなくなりました";
  }
  const int32_t unacknowledged = outcome.linesTotal - taken;
  return text + "\n機器が受け取りを確認していない行: " + std::to_string(unacknowledged) +
         " 行 (全 " + total + " 行のうち)";
}
