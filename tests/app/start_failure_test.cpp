// Each way a start can fail: its message, and what is left open or on disk.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/qt/kvuploader_dlg.h"
#include "engine/update_job.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/app/scripted_device.h"

using kvtest::controlById;

namespace {

// Presses Start once for each way a start can fail and checks the message box, the ports asked
// for, the log's bytes and that the job's files are closed. Each data row carries one of these
// values as an int; the two helpers below and the test body turn it into a DeviceScript and into
// the clicks made before Start. The steps of a start show in the rows: the file is checked first,
// then the log is begun, then the port is opened, then "at\r" is sent. A failure leaves traces
// only of the steps before it.
enum class Setup {
  NoFile,
  NoPortPicked,
  PortMissing,
  PortBusy,
  PortDenied,
  DeviceSilent,
  DeviceGone
};

// True for the setups in which the port opener itself reports an error. NoFile and NoPortPicked
// are not among them, since their rows expect that no port is asked for.
bool portFails(int setup) {
  return setup == int(Setup::PortMissing) || setup == int(Setup::PortBusy) ||
         setup == int(Setup::PortDenied);
}

// The default serves PortMissing, and also the setups whose port opens or is never asked for,
// where the value goes unused.
kv::PortError openErrorOf(int setup) {
  switch (Setup(setup)) {
    case Setup::PortBusy:
      return kv::PortError::Busy;
    case Setup::PortDenied:
      return kv::PortError::AccessDenied;
    default:
      return kv::PortError::NotFound;
  }
}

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
    QTest::addColumn<QString>("detail");  // the second line: the cause, in Japanese

    // The log of a start that stopped before anything was sent; the rows whose port cannot be
    // opened expect exactly this.
    const QByteArray startOnly("****[LOG START]****\r\n");
    // The log after an unanswered "at\r". A silent device and one that hangs up leave the same
    // bytes; only the detail in the message box tells them apart.
    const QByteArray atWaited = startOnly + "****[SEND_DATA]****\r\nat\r[INTERVAL OVER]\r\n";
    const QStringList com200{QStringLiteral("COM200")};
    // Index 0 is a port picked, so the file is the one thing lacking. This is checked before the
    // log is begun, hence no log file.
    QTest::newRow("no file chosen")
        << int(Setup::NoFile) << 0 << QStringLiteral("MOTファイルが選択されていません")
        << QStringList() << QByteArray() << QString();
    // The same message as for a port that does not open, but no name is ever asked for and the
    // detail has no port in front.
    QTest::newRow("no port picked")
        << int(Setup::NoPortPicked) << -1 << QStringLiteral("COMポートが開けません")
        << QStringList() << startOnly
        << QStringLiteral("一覧から、機器をつないだCOMポートを選んでください");
    // Index 199 is COM200. This and the next two rows differ only in the error the opener gives,
    // which selects the detail.
    QTest::newRow("port does not exist")
        << int(Setup::PortMissing) << 199 << QStringLiteral("COMポートが開けません") << com200
        << startOnly
        << QStringLiteral(
               "COM200: このポートは見つかりません。機器の接続とポートの番号を確かめてください");
    QTest::newRow("port held by another program")
        << int(Setup::PortBusy) << 199 << QStringLiteral("COMポートが開けません") << com200
        << startOnly
        << QStringLiteral(
               "COM200: "
               "ほかのプログラムが使用中です。そのプログラムを閉じてから、もう一度お試しください");
    QTest::newRow("port without permission")
        << int(Setup::PortDenied) << 199 << QStringLiteral("COMポートが開けません") << com200
        << startOnly
        << QStringLiteral(
               "COM200: このポートを使う権限がありません。Linux では、ユーザーを dialout "
               "グループに加えてから、ログインし直してください");
    QTest::newRow("device silent on at")
        << int(Setup::DeviceSilent) << 2 << QStringLiteral("コマンド送信エラー")
        << QStringList{QStringLiteral("COM3")} << atWaited
        << QStringLiteral("COM3: 機器から応答がありません。機器の電源と接続を確かめてください");
    QTest::newRow("device gone on at")
        << int(Setup::DeviceGone) << 2 << QStringLiteral("コマンド送信エラー")
        << QStringList{QStringLiteral("COM3")} << atWaited
        << QStringLiteral("COM3: 機器との接続が切れました。ケーブルと機器の電源を確かめてください");
  }

  void reportsAndReleases() {
    QFETCH(int, setup);
    QFETCH(int, portIndex);
    QFETCH(QString, message);
    QFETCH(QStringList, portsOpened);
    QFETCH(QByteArray, log);
    QFETCH(QString, detail);

    kvtest::GuiSandbox sandbox;
    // The device keeps a reference to the clock, so the clock is declared first and destroyed
    // after it.
    kvtest::ScopedVirtualClock clock;
    kvtest::DeviceScript script;
    script.imageLines = 4;
    script.portOpens = !portFails(setup);
    script.openError = openErrorOf(setup);
    script.answersAttention = setup != int(Setup::DeviceSilent);
    script.hangsUpOnAttention = setup == int(Setup::DeviceGone);
    kvtest::ScriptedDevice device(*clock, script);

    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    if (setup != int(Setup::NoFile)) {
      sandbox.m_openAnswer = sandbox.writeImage(script.imageLines);
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
    }
    // Set once the dialog has made its own choice of port, so that the row decides; -1 clears the
    // selection.
    dlg.m_comboComPort->setCurrentIndex(portIndex);
    // Read before Start, so that the check at the end can show the failure did not clear it. For
    // NoFile it is whatever the box shows with nothing chosen.
    const QString shownPath = controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text();
    // Returns only once the start has failed and its message has been recorded, so the checks
    // below need no waiting.
    QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    const kvui::MessageBoxCall& box = sandbox.m_messages[0];
    QCOMPARE(box.text, message);
    // A start that got as far as the log names it, and offers to show it.
    const QString logLine = QStringLiteral("ログ: ") + sandbox.logPath();
    // With a log, the detail gains a second line: "COM3: ..." is followed by "ログ: " and the path.
    // Without one, as for NoFile, it stays as the row gives it.
    QCOMPARE(box.detail, log.isEmpty() ? detail : detail + u'\n' + logLine);
    QCOMPARE(box.log, log.isEmpty() ? QString() : sandbox.logPath());
    QCOMPARE(box.caption, QStringLiteral(KV_TEST_PROGRAM_NAME));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.owner, &dlg);

    QStringList opened;
    for (const std::string& name : device.openedNames()) {
      opened << QString::fromStdString(name);
    }
    // Compares the whole list, so a second attempt on the same port would fail as well as a wrong
    // name.
    QCOMPARE(opened, portsOpened);
    // g_job is global and outlives the dialog: a file left open here would carry over into the
    // next row.
    QVERIFY(!g_job.m_logFile.isOpen());
    QVERIFY(!g_job.m_motFile.isOpen());
    // Checked apart from the bytes, because an empty log file and no log file could look the same
    // there.
    QCOMPARE(sandbox.logExists(), !log.isEmpty());
    QCOMPARE(sandbox.logBytes(), log);
    // Null unless a port was opened, so only the silent device and the one that goes away get in
    // here.
    if (device.port()) {
      QVERIFY(!device.port()->isOpen());
      // "!!download2cf\r" never follows an unanswered "at\r".
      QCOMPARE(device.port()->allWritten(), std::string("at\r"));
    }
    // 120 waits of 500 ms make 60000 ms. Only the silent device is held to this time.
    if (setup == int(Setup::DeviceSilent)) {
      QCOMPARE(clock->elapsedMs().count(), 120 * 500);  // the attention wait, in virtual time
    }
    // The window stays as it was, ready for another try.
    QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), shownPath);
    QCOMPARE(dlg.m_comboComPort->currentIndex(), portIndex);
  }
};

KV_GUI_TEST(StartFailureTest);

#include "start_failure_test.moc"
