// The second line of the failure boxes where the fixed message would point
// the user the wrong way: a log that cannot be created, a device that went
// away during the transfer.

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include "failure_details.h"
#include "gui_sandbox.h"
#include "gui_test_registry.h"
#include "kvuploader_dlg.h"
#include "scripted_device.h"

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
    startFromTheWindow(sandbox, 2);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text, QStringLiteral("MOTファイルが選択されていません"));
    QCOMPARE(sandbox.m_messages[0].detail,
             QStringLiteral("ログファイルを作成できません: ") + sandbox.logPath());
    QVERIFY(device.openedNames().empty());
  }

  void deviceLostDuringTheTransferIsSaid() {
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::DeviceScript script;
    script.imageLines = 5;
    script.hangUpAtLine = 3;
    kvtest::ScriptedDevice device(*clock, script);
    startFromTheWindow(sandbox, script.imageLines);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text,
             QStringLiteral("MOTデータ送信エラー DOWNLOAD SUCCESS受信不可"));
    QCOMPARE(
        sandbox.m_messages[0].detail,
        QStringLiteral("COM1: 機器との接続が切れました。ケーブルと機器の電源を確かめてください"));
    QVERIFY(sandbox.logExists());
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
