// The main window around a start: what it does while the opening commands
// wait for the device, and where the keyboard is once an update is over.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "gui_sandbox.h"
#include "gui_test_registry.h"
#include "kvuploader_dlg.h"
#include "scripted_device.h"

using kvtest::controlById;

class StartWaitTest : public QObject {
  Q_OBJECT

 private slots:
  // Start kept the focus after an update, so that Enter after the result box
  // started the device again right after it had been told to restart.
  void enterAfterAnUpdateOpensInsteadOfStarting_data() {
    QTest::addColumn<int>("verdict");
    QTest::newRow("success") << int(kvtest::Verdict::Success);
    QTest::newRow("download error") << int(kvtest::Verdict::DownloadError);
  }
  void enterAfterAnUpdateOpensInsteadOfStarting() {
    QFETCH(int, verdict);
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::DeviceScript script;
    script.imageLines = 3;
    script.verdict = kvtest::Verdict(verdict);
    kvtest::ScriptedDevice device(*clock, script);
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    sandbox.m_openAnswer = sandbox.writeImage(script.imageLines);
    auto* open = controlById<QPushButton>(dlg, IDC_OPEN);
    QTest::mouseClick(open, Qt::LeftButton);
    dlg.m_comboComPort->setCurrentIndex(0);
    auto* start = controlById<QPushButton>(dlg, IDC_START);
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Return);  // returns after the result box
    QCOMPARE(sandbox.m_messages.size(), size_t(1));

    QCOMPARE(dlg.focusWidget(), open);
    for (int i = 0; i < 2; ++i) {
      QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(device.openedNames().size(), size_t(1));
    QCOMPARE(sandbox.m_openDialogs, 3);
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
  }
};

KV_GUI_TEST(StartWaitTest);

#include "start_wait_test.moc"
