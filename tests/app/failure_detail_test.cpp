// The second line of the failure boxes where the fixed message would point
// the user the wrong way: a log that cannot be created, a device that went
// away during the transfer.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cstdio>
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
             QStringLiteral("ログファイルを作成できません: ") + sandbox.logPath());
    QVERIFY(device.openedNames().empty());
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
