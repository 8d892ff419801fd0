/*
 * Holds the bilingual word list of the station's web page and builds two messages about a
 * dashboard address that cannot be used. The list is one table, made at the first request and then
 * handed out by reference; its words are found by key. Nothing here picks a language, fills in the
 * {n}, {p} and {f} marks or checks for a missing or repeated key, so that rests with whoever reads
 * the table. The messages join their arguments as they come.
 */
#include "texts/dashboard.h"

namespace texts::dashboard {

// The reference stays good until the program's static objects are destroyed, so callers can keep
// it rather than copy the rows. The views in each row point at string literals, which live as long
// as the program. A key added here must be spelled exactly as the reader asks for it, since only
// the characters tie the two together.
const std::vector<PageText>& pageTexts() {
  // Built once, on the first call; C++ makes other threads wait if they arrive meanwhile. Each row
  // is key, Japanese, English, and since all three are string views, swapped columns still
  // compile. A mark in braces has to appear in both languages: with 12 for {p} and 3 for {f}, the
  // English "counts" reads "12 PASS / 3 FAIL".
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
      {"cause", "原因", "Cause"},
      {"atLine", "{n} 行目", "line {n}"},
      {"silentFromLine", "{n} 行目から応答なし", "no answer from line {n}"},
      {"noUsbIdentity", "USB の情報なし", "no USB identity"},
      // One for each name of the engine's causes (a test holds them to it).
      {"cause.none", "更新が完了しました", "updated"},
      {"cause.no-image-chosen", "MOTファイルが選択されていません", "no image was chosen"},
      {"cause.image-refused", "MOTファイルに誤りがあります。何も送信していません",
       "the image has a fault: nothing was sent"},
      {"cause.image-unreadable", "MOTファイルを読み込めません", "the image could not be read"},
      {"cause.log-unavailable", "ログファイルを作成できません", "the log could not be written"},
      {"cause.record-unusable", "更新記録のファイルを使えません", "the record cannot be written"},
      {"cause.no-port-chosen", "ポートが選択されていません", "no port was chosen"},
      {"cause.port-unresolved", "指定された機器のポートを特定できません",
       "no single port matches the device named"},
      {"cause.device-changed", "ポートの機器が別の機器に変わりました",
       "another device is on the port"},
      {"cause.port-not-found", "ポートが見つかりません", "the port does not exist"},
      {"cause.port-busy", "ポートはほかのプログラムが使用中です", "another program holds the port"},
      {"cause.port-denied", "ポートを使う権限がありません", "no permission to open the port"},
      {"cause.port-name-invalid", "ポートの名前として使えません", "not a name of a port"},
      {"cause.port-open-failed", "ポートを開けません", "the port could not be opened"},
      {"cause.no-answer", "機器から応答がありません", "the device did not answer"},
      {"cause.port-lost", "機器との接続が切れました", "the connection to the device was lost"},
      {"cause.port-failed", "ポートでエラーが起きました", "the port failed"},
      {"cause.worker-not-started", "転送を開始できません", "the transfer could not start"},
      {"cause.no-result", "転送の結果が得られませんでした", "the transfer left no result"},
      {"cause.device-silent", "機器が応答しなくなりました", "the device stopped answering"},
      {"cause.sum-error", "機器から SUM ERROR を受信しました", "the device answered SUM ERROR"},
      {"cause.device-error", "機器から ERROR を受信しました", "the device answered ERROR"},
      {"cause.download-error", "機器から DOWNLOAD ERROR を受信しました",
       "the device answered DOWNLOAD ERROR"},
      {"cause.erase-timeout", "フラッシュの消去がタイムアウトしました",
       "the flash erase timed out"},
      {"cause.no-verdict", "DOWNLOAD SUCCESS を受信できませんでした", "no DOWNLOAD SUCCESS came"},
      {"cause.image-changed", "送信中に MOTファイルが変更されました",
       "the image changed while it was sent"},
      {"cause.reset-unanswered", "書き込み後の再起動に応答がありません",
       "the restart after the update got no answer"},
      {"cause.stopped", "中止されました", "stopped"},
      {"cause.stopped-by-signal", "シグナルで中止されました", "stopped by a signal"},
      {"cause.process-failed", "書き込みプロセスが結果を返さずに終了しました",
       "the update's process ended without a result"},
      {"cause.process-ended", "書き込みプロセスがシグナルで終了しました",
       "a signal ended the update's process"},
      // A try's end named by its outcome only, for a result without a cause.
      {"cause.transfer-failed", "書き込みに失敗しました", "the update failed"},
      {"cause.image-or-log-unavailable", "MOTファイルまたはログファイルを開けません",
       "the image or the log could not be opened"},
      {"cause.identity-changed", "ポートの機器が別の機器に変わりました",
       "another device is on the port"},
  };
  return texts;
}

// An empty `why` would leave the text ending in a colon and a space, so the caller gives a reason,
// such as kPortInUse.
std::string notServed(const std::string& address, const std::string& why) {
  return "cannot serve the dashboard on " + address + ": " + why;
}

// The argument is repeated as typed, without quotes: localhost:70000 gives a message ending in
// "not localhost:70000". 65535 is the largest port number that fits the 16 bits TCP has for it.
std::string badAddress(const std::string& given) {
  return "--dashboard takes [ADDRESS:]PORT (a port up to 65535; 0: any free one), not " + given;
}

}  // namespace texts::dashboard
