#include "app/logic/failure_details.h"

#include "engine/protocol.h"
#include "platform/paths.h"

namespace {

constexpr char kConnectionLost[] =
    "機器との接続が切れました。ケーブルと機器の電源を確かめてください";

// What the OS said, as the user can act on it; never the OS's own words.
const char* portOpenProblem(kv::PortError error) {
  switch (error) {
    case kv::PortError::NotFound:
      return "このポートは見つかりません。機器の接続とポートの番号を確かめてください";
    case kv::PortError::Busy:
      return "ほかのプログラムが使用中です。そのプログラムを閉じてから、もう一度お試しください";
    case kv::PortError::AccessDenied:
      // Only a POSIX system says this; Windows reports a held port as busy.
      return "このポートを使う権限がありません。Linux では、ユーザーを dialout "
             "グループに加えてから、ログインし直してください";
    case kv::PortError::InvalidName:
      return "ポートの名前として使えません";
    case kv::PortError::Disconnected:
      return kConnectionLost;
    case kv::PortError::None:
    case kv::PortError::Io:
      break;
  }
  return "シリアルポートとして使えません";
}

// The port once, with the device it stands for where that tells more than
// the name (Windows opens COM3 as \\.\COM3).
std::string portLabel(const std::string& port, const std::string& device) {
  const bool sameName = device.size() >= port.size() &&
                        device.compare(device.size() - port.size(), port.size(), port) == 0;
  return device.empty() || sameName ? port : port + " (" + device + ")";
}

}  // namespace

std::string startFailureDetail(const UpdateRequest& request, const UpdateOutcome& outcome) {
  const std::string port = portLabel(request.port.value_or(std::string()), outcome.device);
  switch (outcome.start) {
    case StartOutcome::NoImage:
      if (!request.image) {
        return {};
      }
      if (!outcome.imageError.empty()) {
        return "MOTファイルを読み込めません: " + *request.image;
      }
      return "ログファイルを作成できません: " + kv::absolutePath(outcome.logPath);
    case StartOutcome::NoPortSelected:
      return "一覧から、機器をつないだCOMポートを選んでください";
    case StartOutcome::PortOpenFailed:
      return port + ": " + portOpenProblem(outcome.portFailure);
    case StartOutcome::CommandFailed:
      if (outcome.portFailure == kv::PortError::Disconnected) {
        return port + ": " + kConnectionLost;
      }
      return port + ": 機器から応答がありません。機器の電源と接続を確かめてください";
    case StartOutcome::Ready:
      break;
  }
  return {};
}

namespace {

std::string failureReason(const std::string& port, const std::string& image,
                          const UpdateOutcome& outcome) {
  if (outcome.portFailure == kv::PortError::Disconnected) {
    return portLabel(port, outcome.device) + ": " + kConnectionLost;
  }
  if (!outcome.imageError.empty()) {
    return "MOTファイルを読み込めません: " + image;
  }
  return {};
}

}  // namespace

std::string updateFailureDetail(const std::string& port, const std::string& image,
                                const UpdateOutcome& outcome) {
  std::string detail = failureReason(port, image, outcome);
  if (outcome.linesUnacknowledged > 0) {
    // The device's verdict is the result; these lines may be why it failed.
    detail += (detail.empty() ? "" : "\n") + std::string("機器から確認の来なかった行: ") +
              std::to_string(outcome.linesUnacknowledged) + " 行 (" +
              std::to_string(protocol::kMaxSendsPerLine) + " 回ずつ送信しました)";
  }
  return detail;
}
