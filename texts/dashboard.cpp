#include "texts/dashboard.h"

namespace texts::dashboard {

const std::vector<PageText>& pageTexts() {
  static const std::vector<PageText> texts = {
      {"title", "書き込みステーション", "Update station"},
      {"image", "イメージ", "Image"},
      {"header", "ヘッダ", "Header"},
      {"passed", "合格", "passed"},
      {"failed", "不合格", "failed"},
      {"passRate", "合格率", "pass rate"},
      {"boardsPerHour", "枚/時", "boards/h"},
      {"running", "稼働時間", "running for"},
      {"slot", "スロット", "Slot"},
      {"waiting", "ボード待ち", "waiting for a board"},
      {"settling", "ボードを確認中", "board found, starting"},
      {"waitingForAdapter", "アダプタ待ち", "waiting for the adapter"},
      {"held", "不合格が続いたため停止中：Enter で再開",
       "held after FAILs in a row: Enter re-arms"},
      {"updating", "書き込み中", "updating"},
      {"retryWait", "再試行を待っています", "waiting to try again"},
      {"try", "試行", "try"},
      {"unplug", "ボードを外してください", "remove the board"},
      {"pass", "PASS", "PASS"},
      {"fail", "FAIL", "FAIL"},
      {"line", "行", "line"},
      {"counts", "合格 {p} / 不合格 {f}", "{p} PASS / {f} FAIL"},
      {"recent", "最近の結果", "Recent results"},
      {"time", "時刻", "Time"},
      {"result", "結果", "Result"},
      {"log", "ログ", "Log"},
      {"noResults", "まだ結果はありません", "no results yet"},
      {"offline", "ステーションとの接続が切れました。再接続しています…",
       "lost the station; connecting again..."},
      {"cause.no-answer", "デバイスが応答しません", "the device did not answer"},
      {"cause.port-open-failed", "ポートを開けません", "the port could not be opened"},
      {"cause.transfer-failed", "書き込みに失敗しました", "the update failed"},
      {"cause.image-or-log-unavailable", "イメージまたはログを開けません",
       "the image or the log could not be opened"},
      {"cause.identity-changed", "別のデバイスに変わりました", "another device on the port"},
      {"cause.stopped", "中止されました", "stopped"},
      {"cause.process-failed", "書き込みプロセスが異常終了しました",
       "the update's process ended without a result"},
      {"cause.no-verdict", "結果が得られませんでした", "no verdict"},
  };
  return texts;
}

std::string notServed(const std::string& address, const std::string& why) {
  return "cannot serve the dashboard on " + address + ": " + why;
}

std::string badAddress(const std::string& given) {
  return "--dashboard takes [ADDRESS:]PORT (a port up to 65535; 0: any free one), not " + given;
}

}  // namespace texts::dashboard
