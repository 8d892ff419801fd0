/*
 * Composes the window's Japanese messages that carry a number, a path, a port or a finding. Fixed
 * headlines come from the header; the functions join them, or words of their own, with the values
 * in Japanese word order, so a value often stands in the middle of a sentence. Counts and line
 * numbers are printed as given, without range checks.
 */
#include "texts/ja.h"

namespace texts::ja {

std::string onPort(const std::string& portLabel, const std::string& problem) {
  return portLabel + ": " + problem;
}

std::string devicePortNote(const std::string& described, const std::string& serialNumber) {
  return serialNumber.empty() ? described : described + " シリアル番号 " + serialNumber;
}

std::string sessionHeldFor(const std::string& port) {
  return port + " の機器のファームウェアを更新中です。中断すると機器が使えなくなります";
}

std::string cannotReadImage(const std::string& image) {
  return std::string(kImageNotRead) + ": " + image;
}

// `problem` must point to a text, since a std::string cannot be built from null. The explicit
// std::string is also what lets + join the parts: two character pointers cannot be added.
std::string fileProblem(const char* problem, const std::string& path) {
  return std::string(problem) + ": " + path;
}

std::string unacknowledgedLines(int32_t lines, int sends) {
  return "機器から確認の来なかった行: " + std::to_string(lines) + " 行 (" + std::to_string(sends) +
         " 回ずつ送信しました)";
}

std::string imageFinding(int64_t line, const std::string& reason) {
  if (line == 0) {
    return "MOTファイルに" + reason;
  }
  return "MOTファイルの" + std::to_string(line) + "行目: " + reason;
}

std::string imageRefused(const std::string& finding) {
  return finding + "。何も送信していません";
}

// Takes the whole text of imageFinding() and asks whether to send anyway; imageRefused() closes
// the same finding with the statement that nothing was sent.
std::string imageQuestion(const std::string& finding) {
  return finding + "。このまま送信しますか?";
}

std::string moreFindings(size_t count) {
  return "ほか " + std::to_string(count) + " 件";
}

std::string noViewerForLog(const std::string& absoluteLogPath) {
  return "ログを開くプログラムが見つかりません。ログはここにあります: " + absoluteLogPath;
}

std::string logAt(const std::string& absoluteLogPath) {
  return "ログ: " + absoluteLogPath;
}

std::string logFellBack(const std::string& absoluteUsualPath) {
  return "(作業フォルダーの " + absoluteUsualPath +
         " には書けないため、ユーザーのフォルダーに書きました)";
}

std::string stoppedAtLine(int32_t line, int32_t total) {
  return "止まった行: MOTファイルの" + std::to_string(line) + "行目 (全 " + std::to_string(total) +
         " 行)";
}

std::string verdictAfterLines(int32_t sent, int32_t total) {
  return "MOTファイルの " + std::to_string(sent) + " 行 (全 " + std::to_string(total) +
         " 行) を送った後の、機器の判定です";
}

// Both endings attach directly to 機器, so each has to begin with its own particle: との for a lost
// connection, から for a verdict that did not come.
std::string stoppedAfterAllLines(int32_t total, bool connectionLost) {
  return "全 " + std::to_string(total) + " 行を送った後、機器" +
         (connectionLost ? "との接続が切れました" : "から DOWNLOAD SUCCESS が届きませんでした");
}

std::string connectionLostAtLine(int32_t line) {
  return std::to_string(line) + " 行目の送信中に、機器との接続が切れました";
}

std::string silentFromLine(int32_t line) {
  return std::to_string(line) + " 行目から、機器が応答しなくなりました";
}

std::string unconfirmedLines(int32_t lines, int32_t total) {
  return "機器が受け取りを確認していない行: " + std::to_string(lines) + " 行 (全 " +
         std::to_string(total) + " 行のうち)";
}

std::string erasing(long long waitedSeconds, long long limitSeconds) {
  return "機器がフラッシュを消去しています… " + std::to_string(waitedSeconds) +
         " 秒 (無応答なら最長 " + std::to_string(limitSeconds) + " 秒)";
}

std::string waitingForAnswer(long long waitedSeconds, long long limitSeconds) {
  return "機器の応答を待っています… " + std::to_string(waitedSeconds) + " 秒 (応答がなければ最長 " +
         std::to_string(limitSeconds) + " 秒)";
}

}  // namespace texts::ja
