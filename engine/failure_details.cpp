#include "engine/failure_details.h"

#include "engine/messages.h"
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

namespace en {

namespace {

std::string portOpenDetail(const std::string& port, const UpdateOutcome& outcome) {
  if (outcome.device.empty()) {
    return "cannot open the port " + port + ": " + outcome.portError;
  }
  // The OS's message begins with the device path.
  return "cannot open the port " + (outcome.device == port ? "" : port + " -> ") +
         outcome.portError;
}

}  // namespace

std::string startFailureDetail(const UpdateOutcome& outcome, const std::string& port,
                               const std::string& image, const std::string& logPath) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      if (!outcome.imageError.empty()) {
        return "cannot read the image " + image + ": " + outcome.imageError;
      }
      return "cannot create the log " + logPath + ": " + outcome.logError;
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      if (outcome.identityChanged) {
        return "the device behind " + port + " changed: " + outcome.identityError;
      }
      if (!outcome.identityError.empty()) {
        return "cannot choose the port: " + outcome.identityError;
      }
      return portOpenDetail(port, outcome);
    case StartOutcome::CommandFailed:
      return "no answer from the device on " + portLabel(port, outcome.device) +
             " to the opening commands \"at\" and \"!!download2cf\"";
    case StartOutcome::Ready:
      break;
  }
  return {};
}

std::string resultDetail(UploadResult result, const UpdateOutcome& outcome, const std::string& port,
                         const std::string& image) {
  const std::string label = portLabel(port, outcome.device);
  const std::string line = "line " + std::to_string(outcome.linesSent) + " of " + image;
  if (!outcome.transferError.empty()) {
    return label + ": " + outcome.transferError + " at " + line;
  }
  switch (result) {
    case UploadResult::WorkerNotStarted:
      return "the upload worker could not be started";
    case UploadResult::NotStored:
      return label + ": the upload worker ended without a result";
    case UploadResult::Updated:
      return {};
    case UploadResult::ResetFailed:
      return label +
             ": the device took the image, but the restart (\"at\", \"!!reset\") got no answer";
    case UploadResult::SumError:
      return label + ": the device reported SUM ERROR for " + line;
    case UploadResult::Error:
      return label + ": the device reported ERROR for " + line;
    case UploadResult::DownloadError:
      return label + ": the device reported DOWNLOAD ERROR after " + line;
    case UploadResult::NoVerdict:
      return label + ": no DOWNLOAD SUCCESS or DOWNLOAD ERROR came after " + line;
    case UploadResult::EraseTimeout:
      return label + ": the device began a sector erase at " + line + " and did not end it";
  }
  return {};
}

std::string portFailed(const std::string& why) {
  return "the port failed: " + why;
}

std::string deviceSilentFor(int64_t seconds) {
  return "the device stopped answering for " + std::to_string(seconds) + " s";
}

std::string imageReadFailed(const std::string& why) {
  return "reading the image failed: " + why;
}

}  // namespace en
