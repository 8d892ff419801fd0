// The main window around a start: what it does while the opening commands
// wait for the device, and where the keyboard is once an update is over.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/qt/kvuploader_dlg.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/app/scripted_device.h"

using kvtest::controlById;

namespace {

// Counts the paint events of a window and its controls.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget& window) {
    window.installEventFilter(this);
    for (QWidget* child : window.findChildren<QWidget*>()) {
      child->installEventFilter(this);
    }
  }
  int m_paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    m_paints += event->type() == QEvent::Paint ? 1 : 0;
    return false;
  }
};

// What the test saw while the device held "at\r".
struct SeenDuringTheWait {
  bool held = false;
  bool painted = false;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  QString status;  // the line along the window's foot
};

// The wait's status line along the window's foot; empty when there is none.
QString statusLine(const QWidget& window) {
  const auto* line = window.findChild<QLabel*>(QLatin1String(kvui::kBusyStatusName));
  return line && line->isVisible() ? line->text() : QString();
}

// The main window, shown, with an image chosen and a port picked.
struct ChosenWindow {
  ChosenWindow(kvtest::GuiSandbox& sandbox, int imageLines, int portIndex) {
    dlg.OnInitDialog();
    dlg.show();
    sandbox.m_openAnswer = sandbox.writeImage(imageLines);
    QTest::mouseClick(open, Qt::LeftButton);
    dlg.m_comboComPort->setCurrentIndex(portIndex);
  }
  CKVuploaderDlg dlg;
  QPushButton* open = controlById<QPushButton>(dlg, IDC_OPEN);
  QPushButton* start = controlById<QPushButton>(dlg, IDC_START);
};

}  // namespace

class StartWaitTest : public QObject {
  Q_OBJECT

 private slots:
  // A silent device keeps the opening commands waiting for a minute: the
  // window goes on painting under a busy cursor, and whatever the user does
  // meanwhile is dropped, not run afterwards.
  void windowPaintsAndTakesNoInputWhileTheDeviceIsAwaited() {
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    const kvtest::DeviceScript script = kvtest::silentAtAttention(3);
    kvtest::ScriptedDevice device(*clock, script);
    ChosenWindow window(sandbox, script.imageLines, 2);
    CKVuploaderDlg& dlg = window.dlg;
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QPushButton* open = window.open;
    QPushButton* start = window.start;

    const PaintCounter paints(dlg);
    SeenDuringTheWait seen;
    int paintsAtHold = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      if (!seen.held) {
        if (device.holding()) {
          seen.held = true;
          const QCursor* cursor = QApplication::overrideCursor();
          seen.cursor = cursor ? cursor->shape() : Qt::ArrowCursor;
          seen.status = statusLine(dlg);
          paintsAtHold = paints.m_paints;
          dlg.update();
        }
        return;
      }
      if (paints.m_paints == paintsAtHold) {
        return;  // not painted yet; a window that never paints fails on time
      }
      poll.stop();
      seen.painted = true;
      QTest::mouseClick(start, Qt::LeftButton);
      QTest::mouseClick(open, Qt::LeftButton);
      QTest::keyClick(dlg.m_comboComPort, Qt::Key_Down);
      QTest::keyClick(&dlg, Qt::Key_Return);
      QTest::keyClick(&dlg, Qt::Key_Escape);
      dlg.close();  // as the window manager's close box would
      device.release();
    });
    poll.start(5);
    QTest::mouseClick(start, Qt::LeftButton);  // returns after the failure box
    poll.stop();
    device.release();

    QVERIFY(seen.held);
    QVERIFY(seen.painted);
    QCOMPARE(seen.cursor, Qt::WaitCursor);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(seen.status.startsWith(QStringLiteral("機器の応答を待っています… ")) &&
                 seen.status.endsWith(QStringLiteral(" 秒 (応答がなければ最長 60 秒)")),
             qPrintable(seen.status));
    QCOMPARE(statusLine(dlg), QString());  // gone with the wait
    // The start ran as before: one attempt, the attention wait in full, its box.
    QCOMPARE(device.openedNames(), (std::vector<std::string>{"COM3"}));
    QCOMPARE(clock->elapsedMs().count(), 120 * 500);
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text, QStringLiteral("コマンド送信エラー"));
    // Nothing the user did meanwhile acted.
    QCOMPARE(sandbox.m_openDialogs, 1);
    QCOMPARE(dlg.m_comboComPort->currentIndex(), 2);
    QVERIFY(dlg.isVisible());
  }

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
    ChosenWindow window(sandbox, script.imageLines, 0);
    QVERIFY(QTest::qWaitForWindowActive(&window.dlg));
    window.start->setFocus();
    QTest::keyClick(window.start, Qt::Key_Return);  // returns after the result box
    QCOMPARE(sandbox.m_messages.size(), size_t(1));

    QCOMPARE(window.dlg.focusWidget(), window.open);
    for (int i = 0; i < 2; ++i) {
      QTest::keyClick(window.dlg.focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(device.openedNames().size(), size_t(1));
    QCOMPARE(sandbox.m_openDialogs, 3);
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
  }
};

KV_GUI_TEST(StartWaitTest);

#include "start_wait_test.moc"
