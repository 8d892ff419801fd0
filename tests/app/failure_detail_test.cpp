// The second line of the failure boxes where the fixed message would point
// the user the wrong way: a log that cannot be created, a device that went
// away during the transfer.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include "app/logic/stop_point.h"
#include "app/qt/kvuploader_dlg.h"
#include "engine/failure_details.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/app/scripted_device.h"

#include "platform/files.h"

using kvtest::controlById;

namespace {

// Open with an image of `lines` lines, the port list's first entry, Start.
void startFromTheWindow(kvtest::GuiSandbox& sandbox, int lines) {
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  sandbox.m_openAnswer = sandbox.writeImage(lines);
  QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
  dlg.m_comboComPort->setCurrentIndex(0);
  QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);
}

// A whole update from the window against a device that plays `script`.
void updateAgainst(kvtest::GuiSandbox& sandbox, const kvtest::DeviceScript& script) {
  kvtest::ScopedVirtualClock clock;
  kvtest::ScriptedDevice device(*clock, script);
  startFromTheWindow(sandbox, script.imageLines);
}

kvtest::DeviceScript hangingUpAtLine3Of5() {
  kvtest::DeviceScript script;
  script.imageLines = 5;
  script.hangUpAtLine = 3;
  return script;
}

}  // namespace

class FailureDetailTest : public QObject {
  Q_OBJECT

 private slots:
  // The fixed message still says no file was chosen; the detail must not name
  // the image, which is fine, but the log.
  void logThatCannotBeCreatedIsNamed() {
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::ScriptedDevice device(*clock, {});
    QVERIFY(QDir().mkpath(sandbox.logPath()));  // a folder where the log should go
    // ... and a file where the user's folder would be, so that no place is left.
    QVERIFY(!sandbox.writeFile(QStringLiteral("state"), "not a folder").isEmpty());
    startFromTheWindow(sandbox, 2);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text, QStringLiteral("MOTファイルが選択されていません"));
    QCOMPARE(sandbox.m_messages[0].detail,
             QStringLiteral("ログファイルを作成できません。同じ名前のフォルダーがあります: ") +
                 sandbox.logPath());
    QVERIFY(device.openedNames().empty());
  }

  // A file was chosen: the fixed message stays, and the detail says what
  // stood in the way, with the file.
  void fileThatCannotBeOpenedIsExplained() {
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::ScriptedDevice device(*clock, {});
    const auto startWith = [&sandbox](const QString& image) {
      sandbox.m_messages.clear();
      CKVuploaderDlg dlg;
      dlg.OnInitDialog();
      sandbox.m_openAnswer = image;
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
      dlg.m_comboComPort->setCurrentIndex(0);
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);
      return sandbox.m_messages;
    };
    const QString missing = sandbox.pathOf(QStringLiteral("gone.mot"));
    const QString folder = sandbox.pathOf(QStringLiteral("folder.mot"));
    QVERIFY(QDir().mkpath(folder));
    const struct {
      QString image;
      QString detail;
    } cases[] = {
        {missing, QStringLiteral("MOTファイルが見つかりません: ") + missing},
        {folder, QStringLiteral("MOTファイルではありません (フォルダーか装置です): ") + folder},
    };
    for (const auto& test : cases) {
      const std::vector<kvui::MessageBoxCall> boxes = startWith(test.image);
      QCOMPARE(boxes.size(), size_t(1));
      QCOMPARE(boxes[0].text, QStringLiteral("MOTファイルが選択されていません"));
      QCOMPARE(boxes[0].detail, test.detail);
    }

    // Every place for the log held by other copies of the program.
    QVERIFY(QDir().mkpath(sandbox.userLogFolder()));
    std::vector<std::FILE*> held;
    for (const QString& log :
         {sandbox.logPath(), sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log.txt"),
          sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log-2.txt"),
          sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log-3.txt"),
          sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log-4.txt")}) {
      std::string error;
      held.push_back(kv::createExclusive(log.toStdString(), error));
      QVERIFY2(held.back() != nullptr, error.c_str());
    }
    const std::vector<kvui::MessageBoxCall> boxes = startWith(sandbox.writeImage(2));
    for (std::FILE* file : held) {
      std::fclose(file);
    }
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].text, QStringLiteral("MOTファイルが選択されていません"));
    QCOMPARE(boxes[0].detail,
             QStringLiteral("ログファイルを作成できません。ほかのプログラムが使用中です: ") +
                 sandbox.logPath());
    QVERIFY(device.openedNames().empty());
    // One line per start, the last one too, though five places refused its log.
    const std::vector<QJsonObject> record = sandbox.recordLines();
    QCOMPARE(record.size(), size_t(3));
    for (const QJsonObject& line : record) {
      QCOMPARE(line.value(QStringLiteral("resultName")).toString(),
               QStringLiteral("image-or-log-unavailable"));
    }
  }

  void deviceLostDuringTheTransferIsSaid() {
    kvtest::GuiSandbox sandbox;
    updateAgainst(sandbox, hangingUpAtLine3Of5());

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text,
             QStringLiteral("MOTデータ送信エラー DOWNLOAD SUCCESS受信不可"));
    QCOMPARE(
        sandbox.m_messages[0].detail,
        QStringLiteral("COM1: 機器との接続が切れました。ケーブルと機器の電源を確かめてください\n"
                       "3 行目の送信中に、機器との接続が切れました\n"
                       "機器が受け取りを確認していない行: 3 行 (全 5 行のうち)\n"
                       "ログ: ") +
            sandbox.logPath());
    QCOMPARE(sandbox.m_messages[0].log, sandbox.logPath());
    QVERIFY(sandbox.logExists());
  }

  // The device stops answering at line 4 of 6: the line and the three lines
  // it never took are named, the log offered.
  void deviceSilentDuringTheTransferIsPlaced() {
    kvtest::GuiSandbox sandbox;
    kvtest::DeviceScript script;
    script.imageLines = 6;
    script.silentFromLine = 4;
    updateAgainst(sandbox, script);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text,
             QStringLiteral("MOTデータ送信エラー DOWNLOAD SUCCESS受信不可"));
    QCOMPARE(sandbox.m_messages[0].detail,
             QStringLiteral("4 行目から、機器が応答しなくなりました\n"
                            "機器が受け取りを確認していない行: 3 行 (全 6 行のうち)\n"
                            "ログ: ") +
                 sandbox.logPath());
  }

  // The device refuses a line, or rejects the whole image: the box names
  // where, from the same count the record keeps as the failing line.
  void lineTheDeviceRefusedIsNamed() {
    struct Case {
      int errorAtLine;
      kvtest::Verdict verdict;
      QString message;
      QString where;
    };
    const Case cases[] = {
        {3, kvtest::Verdict::Success, QStringLiteral("MOTデータ送信エラー [ERROR]受信"),
         QStringLiteral("止まった行: MOTファイルの3行目 (全 5 行)")},
        {0, kvtest::Verdict::DownloadError,
         QStringLiteral("MOTデータ送信エラー [DOWNLOAD ERROR]受信"),
         QStringLiteral("MOTファイルの 5 行 (全 5 行) を送った後の、機器の判定です")},
    };
    for (const Case& test : cases) {
      kvtest::GuiSandbox sandbox;
      kvtest::DeviceScript script;
      script.imageLines = 5;
      script.errorAtLine = test.errorAtLine;
      script.verdict = test.verdict;
      updateAgainst(sandbox, script);

      QCOMPARE(sandbox.m_messages.size(), size_t(1));
      QCOMPARE(sandbox.m_messages[0].text, test.message);
      QCOMPARE(sandbox.m_messages[0].detail,
               test.where + QStringLiteral("\nログ: ") + sandbox.logPath());
      const std::vector<QJsonObject> record = sandbox.recordLines();
      QCOMPARE(record.size(), size_t(1));
      QCOMPARE(record[0].value(QStringLiteral("failingLine")).toInt(),
               test.errorAtLine > 0 ? test.errorAtLine : 5);
    }
  }

  // "Show log": a viewer that takes the log ends the box; without one the
  // box comes back with its texts, saying so and where the log is.
  void showLogKeepsTheBoxUntilTheLogIsOpen() {
    for (const bool viewerOpens : {true, false}) {
      kvtest::GuiSandbox sandbox;
      sandbox.m_showLogPresses = 1;
      sandbox.m_viewerOpens = viewerOpens;
      updateAgainst(sandbox, hangingUpAtLine3Of5());

      QCOMPARE(sandbox.m_shownFiles, std::vector<QString>{sandbox.logPath()});
      QCOMPARE(sandbox.m_messages.size(), size_t(viewerOpens ? 1 : 2));
      if (viewerOpens) {
        continue;
      }
      const kvui::MessageBoxCall& again = sandbox.m_messages[1];
      QCOMPARE(again.text, sandbox.m_messages[0].text);
      QCOMPARE(
          again.detail,
          sandbox.m_messages[0].detail +
              QStringLiteral("\nログを開くプログラムが見つかりません。ログはここにあります: ") +
              sandbox.logPath());
      QCOMPARE(again.log, sandbox.logPath());  // it may be tried again
    }
  }

  // The working folder cannot take the log: it goes to the user's folder,
  // and the box says where and why.
  void logFallsBackToTheUsersFolder() {
    kvtest::GuiSandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.logPath()));  // a folder where the log should go
    updateAgainst(sandbox, hangingUpAtLine3Of5());

    const QString userLog = sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log.txt");
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QVERIFY2(sandbox.m_messages[0].detail.endsWith(
                 QStringLiteral("ログ: ") + userLog + QStringLiteral("\n(作業フォルダーの ") +
                 sandbox.logPath() +
                 QStringLiteral(" には書けないため、ユーザーのフォルダーに書きました)")),
             qPrintable(sandbox.m_messages[0].detail));
    QCOMPARE(sandbox.m_messages[0].log, userLog);
    QVERIFY(QFile(userLog).size() > 21);
    // One update, one line: the place that refused the log is no update.
    const std::vector<QJsonObject> record = sandbox.recordLines();
    QCOMPARE(record.size(), size_t(1));
    QCOMPARE(record[0].value(QStringLiteral("resultName")).toString(),
             QStringLiteral("transfer-failed"));
    QCOMPARE(record[0].value(QStringLiteral("log")).toString(), userLog);
  }

  // Another running copy writes the working folder's log, and a third the
  // user's: this one takes a name of its own and touches neither.
  void logsHeldByOtherCopiesAreLeftAlone() {
    kvtest::GuiSandbox sandbox;
    QVERIFY(QDir().mkpath(sandbox.userLogFolder()));
    const QString userLog = sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log.txt");
    std::string error;
    std::FILE* first = kv::createExclusive(sandbox.logPath().toStdString(), error);
    std::FILE* second = kv::createExclusive(userLog.toStdString(), error);
    QVERIFY(first && second);
    std::fputs("first copy's trace", first);
    std::fflush(first);
    updateAgainst(sandbox, hangingUpAtLine3Of5());
    std::fclose(first);
    std::fclose(second);

    const QString ownLog = sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log-2.txt");
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].log, ownLog);
    QVERIFY(QFile(ownLog).size() > 21);
    QCOMPARE(QFile(sandbox.logPath()).size(), qint64(18));  // "first copy's trace"
    QVERIFY(!QFile::exists(sandbox.userLogFolder() + QStringLiteral("/KVuploader_Log.1.txt")));
  }

  // Where the transfer stopped follows the transfer's cut, whatever its
  // reason's words: only a device that fell silent gets a stop point.
  void stopPointFollowsTheCut() {
    struct Case {
      TransferCut cut;
      bool placed;
    };
    for (const Case& test :
         {Case{TransferCut::None, true}, Case{TransferCut::DeviceSilent, true},
          Case{TransferCut::ImageChanged, false}, Case{TransferCut::ImageUnreadable, false},
          Case{TransferCut::StoppedByUser, false}}) {
      UpdateOutcome outcome;
      outcome.result = UploadResult::NoVerdict;
      outcome.linesSent = 4;
      outcome.linesTotal = 6;
      outcome.transferCut = test.cut;
      outcome.transferError = "the device stopped answering for 60 s";
      const std::string placed = stopPointDetail(outcome, 3);
      QCOMPARE(placed.starts_with("4 行目から、機器が応答しなくなりました"), test.placed);
      // Without a stop point, the line the transfer ended at is named instead.
      const std::string detail = updateFailureDetail("COM1", "a.mot", outcome, placed);
      QCOMPARE(detail.find("止まった行: MOTファイルの4行目 (全 6 行)") != std::string::npos,
               !test.placed);
    }
  }

  // The device's verdict is the message; the lines it never acknowledged
  // come under it, after whatever else went wrong.
  void unacknowledgedLinesAreCounted() {
    UpdateOutcome outcome;
    outcome.linesUnacknowledged = 3;
    const QString counted =
        QStringLiteral("機器から確認の来なかった行: 3 行 (10 回ずつ送信しました)");
    QCOMPARE(QString::fromStdString(updateFailureDetail("COM1", "a.mot", outcome)), counted);
    outcome.portFailure = kv::PortError::Disconnected;
    QCOMPARE(
        QString::fromStdString(updateFailureDetail("COM1", "a.mot", outcome)),
        QStringLiteral("COM1: 機器との接続が切れました。ケーブルと機器の電源を確かめてください\n") +
            counted);
    outcome.linesUnacknowledged = 0;
    outcome.portFailure = kv::PortError::None;
    QCOMPARE(QString::fromStdString(updateFailureDetail("COM1", "a.mot", outcome)), QString());
  }
};

KV_GUI_TEST(FailureDetailTest);

#include "failure_detail_test.moc"
