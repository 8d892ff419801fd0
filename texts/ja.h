#pragma once
// The window program's texts, in Japanese (UTF-8): the system's fixed messages
// exactly as its users have always read them, and the details under them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace texts::ja {

// Caption of the success box.
inline constexpr char kAppTitle[] = "Stellan-KQ F/Wアップローダー";

// A drop onto the main window that holds no image file.
inline constexpr char kDropNotAnImage[] =
    "MOTファイル (.mot, .s19, .srec) ではないため、選びませんでした";

// The button of a failure box that opens the log.
inline constexpr char kShowLog[] = "ログを表示";

// A start that failed.
inline constexpr char kNoMotFile[] = "MOTファイルが選択されていません";
inline constexpr char kPortNotOpened[] = "COMポートが開けません";
// The headlines of a start refused for a file other than a missing choice.
inline constexpr char kImageNotRead[] = "MOTファイルを読み込めません";
inline constexpr char kLogNotCreated[] = "ログファイルを作成できません";
inline constexpr char kRecordNotUsable[] = "更新記録のファイルを使えません";
inline constexpr char kCommandFailed[] = "コマンド送信エラー";

// How an update ended.
inline constexpr char kNotStored[] = "MOTデータ送信エラー タイムアウト";
inline constexpr char kUpdated[] = "更新が完了しました。再起動します。";
inline constexpr char kResetFailed[] = "!!reset送信エラー";
// "SUN", not "SUM": the text users and their manuals have always had.
inline constexpr char kSumError[] = "MOTデータ送信エラー [SUN ERROR]受信";
inline constexpr char kError[] = "MOTデータ送信エラー [ERROR]受信";
inline constexpr char kDownloadError[] = "MOTデータ送信エラー [DOWNLOAD ERROR]受信";
inline constexpr char kNoVerdict[] = "MOTデータ送信エラー DOWNLOAD SUCCESS受信不可";
inline constexpr char kEraseTimeout[] = "MOTデータ送信エラー Sect Erase処理\u3000タイムアウト";
inline constexpr char kWorkerNotStarted[] = "転送を開始できません";

// Why a port could not be used: what the OS said, as the user can act on it;
// never the OS's own words.
inline constexpr char kConnectionLost[] =
    "機器との接続が切れました。ケーブルと機器の電源を確かめてください";
inline constexpr char kPortNotFound[] =
    "このポートは見つかりません。機器の接続とポートの番号を確かめてください";
inline constexpr char kPortBusy[] =
    "ほかのプログラムが使用中です。そのプログラムを閉じてから、もう一度お試しください";
// Only a POSIX system says this; Windows reports a held port as busy.
inline constexpr char kPortAccessDenied[] =
    "このポートを使う権限がありません。Linux では、ユーザーを dialout "
    "グループに加えてから、ログインし直してください";
inline constexpr char kPortInvalidName[] = "ポートの名前として使えません";
inline constexpr char kPortUnusable[] = "シリアルポートとして使えません";
inline constexpr char kNoAnswer[] = "機器から応答がありません。機器の電源と接続を確かめてください";
inline constexpr char kChoosePort[] = "一覧から、機器をつないだCOMポートを選んでください";
// A serial device listed after the COM names: what it is ("/dev/ttyUSB0
// (FT232R USB UART, FTDI)") and its serial number, when it has one.
std::string devicePortNote(const std::string& described, const std::string& serialNumber);
// Shown to whoever tries to log off or shut down while an update runs.
std::string sessionHeldFor(const std::string& port);

// "<port>: <problem>"
std::string onPort(const std::string& portLabel, const std::string& problem);
std::string cannotReadImage(const std::string& image);
// Why the image could not be opened, or the log created, as the file shows it.
inline constexpr char kImageMissing[] = "MOTファイルが見つかりません";
inline constexpr char kImageNotAFile[] = "MOTファイルではありません (フォルダーか装置です)";
inline constexpr char kImageHeld[] = "MOTファイルを読み込めません。ほかのプログラムが使用中です";
inline constexpr char kImageNotReadable[] =
    "MOTファイルを読み込めません。読む権限を確かめてください";
inline constexpr char kLogHeld[] = "ログファイルを作成できません。ほかのプログラムが使用中です";
inline constexpr char kLogIsAFolder[] =
    "ログファイルを作成できません。同じ名前のフォルダーがあります";
inline constexpr char kLogIsTheImage[] =
    "ログファイルを作成できません。MOTファイルと同じファイルです";
inline constexpr char kLogNotWritable[] =
    "ログファイルを作成できません。フォルダーに書き込めません";
// "<problem>: <path>"
std::string fileProblem(const char* problem, const std::string& path);
// Lines sent `sends` times each without an acknowledgement.
std::string unacknowledgedLines(int32_t lines, int sends);

// What the image check before Start found, by kind.
inline constexpr char kNotARecord[] = "Sレコードではありません";
inline constexpr char kChecksum[] = "チェックサムが合いません";
inline constexpr char kEmptyLine[] = "空の行です";
inline constexpr char kLoneCr[] = "行の途中に CR があります";
inline constexpr char kAfterTermination[] = "終了レコードの後にレコードがあります";
inline constexpr char kCountMismatch[] = "レコード数 (S5/S6) が合いません";
inline constexpr char kNoTermination[] = "終了レコード (S7/S8/S9) がありません";
inline constexpr char kNoRecords[] = "レコードがありません";
inline constexpr char kLineTooLong[] = "行が長すぎます";
inline constexpr char kLongLine[] = "行が 254 文字を超えています";
inline constexpr char kLateHeader[] = "ヘッダーレコード (S0) が途中にあります";
inline constexpr char kMixedDataTypes[] = "種類の違うデータレコードが混じっています";
inline constexpr char kOtherTermination[] = "終了レコードの種類がデータレコードと合いません";
// "MOTファイルの12行目: チェックサムが合いません"; a file without lines has
// no line to name (`line` 0).
std::string imageFinding(int64_t line, const std::string& reason);
std::string imageRefused(const std::string& finding);
std::string imageQuestion(const std::string& finding);
std::string moreFindings(size_t count);

// "Show log" found no program that opens the log.
std::string noViewerForLog(const std::string& absoluteLogPath);

// Where the log is, and why it is not in the working folder.
std::string logAt(const std::string& absoluteLogPath);
std::string logFellBack(const std::string& absoluteUsualPath);

// Where an update ended in the image: the line the device refused or the
// transfer ended at, and the lines sent before the device's verdict.
std::string stoppedAtLine(int32_t line, int32_t total);
std::string verdictAfterLines(int32_t sent, int32_t total);

// Where a transfer stopped when the device went silent or away.
std::string stoppedAfterAllLines(int32_t total, bool connectionLost);
std::string connectionLostAtLine(int32_t line);
std::string silentFromLine(int32_t line);
std::string unconfirmedLines(int32_t lines, int32_t total);

// What the main window shows while the opening commands wait for the device.
std::string erasing(long long waitedSeconds, long long limitSeconds);
std::string waitingForAnswer(long long waitedSeconds, long long limitSeconds);

}  // namespace texts::ja
