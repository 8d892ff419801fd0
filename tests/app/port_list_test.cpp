// The port list marks the COM names that lead to a port, with the device as
// the entry's note, and picks the port when there is exactly one.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTest>

#include "app/qt/drop_down_qt.h"
#include "app/qt/kvuploader_dlg.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/support/pty_master.h"

namespace {

// Points COM numbers at chosen paths through the sandbox, lets OnInitDialog fill the list, and
// then reads the marks back from the item data. The ports must be added before OnInitDialog, which
// sets both the notes and the initial choice. A COM number n sits at index n - 1 throughout.
QString noteOf(const QComboBox& list, int index) {
  return list.itemData(index, kvui::kDropDownNoteRole).toString();
}

// Indexes of the entries that carry a note.
QList<int> markedEntries(const QComboBox& list) {
  QList<int> marked;
  for (int i = 0; i < list.count(); ++i) {
    if (!noteOf(list, i).isEmpty()) {
      marked << i;
    }
  }
  return marked;
}

}  // namespace

class PortListTest : public QObject {
  Q_OBJECT

 private slots:
  void marksThePortsThatExistAndChoosesNoneOfTwo() {
    kvtest::GuiSandbox sandbox;
    kvtest::PtyMaster device;
    // An empty path means no pseudo-terminal could be had, and the marks expected below would then
    // be meaningless.
    QVERIFY(!device.slavePath().empty());
    const QString plain = sandbox.writeImage(1, QStringLiteral("not-a-port"));
    sandbox.addPort(3, QString::fromStdString(device.slavePath()));
    sandbox.addPort(12, plain);
    sandbox.addPort(200, QStringLiteral("/nonexistent/ttyUSB9"));
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();

    QComboBox& list = *dlg.m_comboComPort;
    QCOMPARE(list.count(), 256);
    // COM3 leads to the terminal and COM12 to a plain file, so indexes 2 and 11 are marked: the
    // path has to exist, not to be a terminal. COM200 points to a missing path and its index 199
    // stays unmarked.
    QCOMPARE(markedEntries(list), (QList<int>{2, 11}));
    QCOMPARE(noteOf(list, 2), QString::fromStdString(device.slavePath()));
    QCOMPARE(list.itemData(2, Qt::ToolTipRole).toString(), noteOf(list, 2));
    QCOMPARE(noteOf(list, 11), plain);
    // The entries keep the texts the port name is taken from.
    QCOMPARE(list.itemText(2), QStringLiteral("COM3"));
    QCOMPARE(list.itemText(11), QStringLiteral("COM12"));
    // Two entries are marked, so neither is picked for the user.
    QCOMPARE(list.currentIndex(), -1);
  }

  void theOnlyPortIsChosenAtStart() {
    kvtest::GuiSandbox sandbox;
    kvtest::PtyMaster device;
    sandbox.addPort(5, QString::fromStdString(device.slavePath()));
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    // COM5 is the one marked entry, hence index 4 without any user action.
    QCOMPARE(dlg.m_comboComPort->currentIndex(), 4);
    // The closed box shows the name alone.
    QCOMPARE(dlg.m_comboComPort->currentText(), QStringLiteral("COM5"));
  }

  void noPortNoChoice() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    QVERIFY(markedEntries(*dlg.m_comboComPort).isEmpty());
    QCOMPARE(dlg.m_comboComPort->currentIndex(), -1);
  }

  void theOpenListFitsOnTheScreen() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QComboBox& list = *dlg.m_comboComPort;
    list.showPopup();
    QWidget* popup = list.view()->window();
    // The popup may appear with a delay, so this retries while events are processed.
    QTRY_VERIFY(popup->isVisible());
    const int rowHeight = list.view()->sizeHintForRow(0);
    // One row more than the visible count leaves room for the popup's frame; a popup showing all
    // 256 rows would far exceed it.
    QVERIFY(popup->height() <= (kvui::kDropDownVisibleItems + 1) * rowHeight);
    QVERIFY(popup->height() <= list.screen()->availableGeometry().height());
    list.hidePopup();
  }
};

KV_GUI_TEST(PortListTest);

#include "port_list_test.moc"
