#include "messages.h"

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

const char* resultMessage(int result) {
  switch (result) {
    case 0:
      return "MOTデータ送信エラー タイムアウト";
    case 1:
      return "更新が完了しました。再起動します。";
    case 2:
      return "!!reset送信エラー";
    case 3:
      return "MOTデータ送信エラー [SUN ERROR]受信";
    case 4:
      return "MOTデータ送信エラー [ERROR]受信";
    case 5:
      return "MOTデータ送信エラー [DOWNLOAD ERROR]受信";
    case 6:
      return "MOTデータ送信エラー DOWNLOAD SUCCESS受信不可";
    case 7:
      return "MOTデータ送信エラー Sect Erase処理\u3000タイムアウト";
    default:
      return nullptr;
  }
}
