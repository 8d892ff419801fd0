// Each way a start can fail: its message, and what is left open or on disk.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui_sandbox.h"
#include "gui_test_registry.h"
#include "kvuploader_dlg.h"
#include "scripted_device.h"
#include "update_job.h"

using kvtest::controlById;

namespace {

enum class Setup { NoFile, NoPortPicked, PortFails, DeviceSilent };

}  // namespace

class StartFailureTest : public QObject {
  Q_OBJECT

 private slots:
  void reportsAndReleases_data() {
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("portIndex");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("portsOpened");
    QTest::addColumn<QByteArray>("log");  // empty: no log file at all

    const QByteArray startOnly("****[LOG START]****\r\n");
    QTest::newRow("no file chosen")
        << int(Setup::NoFile) << 0 << QStringLiteral("MOTファイルが選択されていません")
        << QStringList() << QByteArray();
    QTest::newRow("no port picked")
        << int(Setup::NoPortPicked) << -1 << QStringLiteral("COMポートが開けません")
        << QStringList() << startOnly;
    QTest::newRow("port cannot be opened")
        << int(Setup::PortFails) << 199 << QStringLiteral("COMポートが開けません")
        << QStringList{QStringLiteral("COM200")} << startOnly;
    QTest::newRow("device silent on at")
        << int(Setup::DeviceSilent) << 2 << QStringLiteral("コマンド送信エラー")
        << QStringList{QStringLiteral("COM3")}
        << (startOnly + "****[SEND_DATA]****\r\nat\r[INTERVAL OVER]\r\n");
  }

  void reportsAndReleases() {
    QFETCH(int, setup);
    QFETCH(int, portIndex);
    QFETCH(QString, message);
    QFETCH(QStringList, portsOpened);
    QFETCH(QByteArray, log);

    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::DeviceScript script;
    script.imageLines = 4;
    script.portOpens = setup != int(Setup::PortFails);
    script.answersAttention = setup != int(Setup::DeviceSilent);
    kvtest::ScriptedDevice device(*clock, script);

    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    if (setup != int(Setup::NoFile)) {
      sandbox.m_openAnswer = sandbox.writeImage(script.imageLines);
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
    }
    dlg.m_comboComPort->setCurrentIndex(portIndex);
    const QString shownPath = controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text();
    QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    const kvui::MessageBoxCall& box = sandbox.m_messages[0];
    QCOMPARE(box.text, message);
    QCOMPARE(box.caption, QStringLiteral(KV_TEST_PROGRAM_NAME));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.owner, &dlg);

    QStringList opened;
    for (const std::string& name : device.openedNames()) {
      opened << QString::fromStdString(name);
    }
    QCOMPARE(opened, portsOpened);
    QVERIFY(!g_job.m_logFile.isOpen());
    QVERIFY(!g_job.m_motFile.isOpen());
    QCOMPARE(sandbox.logExists(), !log.isEmpty());
    QCOMPARE(sandbox.logBytes(), log);
    if (device.port()) {
      QVERIFY(!device.port()->isOpen());
      // "!!download2cf\r" never follows an unanswered "at\r".
      QCOMPARE(device.port()->allWritten(), std::string("at\r"));
      QCOMPARE(clock->elapsedMs().count(), 120 * 500);  // the attention wait, in virtual time
    }
    // The window stays as it was, ready for another try.
    QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), shownPath);
    QCOMPARE(dlg.m_comboComPort->currentIndex(), portIndex);
  }
};

KV_GUI_TEST(StartFailureTest);

#include "start_failure_test.moc"
