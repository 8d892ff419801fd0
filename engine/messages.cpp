#include "engine/messages.h"

const char* startFailureMessage(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::Ready:
      return nullptr;
    case StartOutcome::NoImage:
      return "MOTファイルが選択されていません";
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return "COMポートが開けません";
    case StartOutcome::CommandFailed:
      return "コマンド送信エラー";
  }
  return nullptr;
}

const char* resultMessage(UploadResult result) {
  switch (result) {
    case UploadResult::NotStored:
      return "MOTデータ送信エラー タイムアウト";
    case UploadResult::Updated:
      return "更新が完了しました。再起動します。";
    case UploadResult::ResetFailed:
      return "!!reset送信エラー";
    case UploadResult::SumError:
      // "SUN", not "SUM": the text users and their manuals have always had.
      return "MOTデータ送信エラー [SUN ERROR]受信";
    case UploadResult::Error:
      return "MOTデータ送信エラー [ERROR]受信";
    case UploadResult::DownloadError:
      return "MOTデータ送信エラー [DOWNLOAD ERROR]受信";
    case UploadResult::NoVerdict:
      return "MOTデータ送信エラー DOWNLOAD SUCCESS受信不可";
    case UploadResult::EraseTimeout:
      return "MOTデータ送信エラー Sect Erase処理\u3000タイムアウト";
    case UploadResult::WorkerNotStarted:
      return "転送を開始できません";
  }
  return nullptr;
}

const char* resultMessage(int result) {
  const auto named = uploadResultFrom(result);
  return named ? resultMessage(*named) : nullptr;
}

const char* outcomeName(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::Ready:
      return "ready";
    case StartOutcome::NoImage:
      return "image-or-log-unavailable";
    case StartOutcome::NoPortSelected:
    case StartOutcome::PortOpenFailed:
      return "port-open-failed";
    case StartOutcome::CommandFailed:
      return "no-answer";
  }
  return "unknown";
}

const char* outcomeNameForResult(UploadResult result, bool stoppedByUser) {
  switch (endingOf(result)) {
    case UploadEnding::Updated:
      return "updated";
    case UploadEnding::NotStarted:
      return "worker-not-started";
    case UploadEnding::Failed:
      break;
  }
  return stoppedByUser ? "stopped" : "transfer-failed";
}

std::string portLabel(const std::string& port, const std::string& device) {
  const bool isPath = device.find_first_of("/\\") != std::string::npos;
  return !isPath || device == port ? port : port + " (" + device + ")";
}
