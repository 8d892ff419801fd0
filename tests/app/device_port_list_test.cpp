// The serial devices listed after COM1 to COM256 (by-id names, marked with
// what each is), started on without a port directory entry, and the one used
// last chosen again after it was plugged in elsewhere.

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>

#include "app/qt/drop_down_qt.h"
#include "app/qt/kvuploader_dlg.h"
#include "testkit/device_tree.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"

namespace {

using kvtest::DeviceTree;
using kvtest::UsbAdapter;

const UsbAdapter kFtdi{"ttyUSB0", "1-1.4", "0403:6001", "FT232R", "FTDI", "A50285BI"};
const UsbAdapter kCh340{"ttyUSB1", "1-2", "1a86:7523", "USB Serial", "", ""};
// Its by-id name sorts before the FTDI adapter's.
const UsbAdapter kAcme{"ttyACM0", "1-3", "2e8a:000a", "Pico", "Acme", "E6614C"};

constexpr int kFirstDevice = 256;

// The entry of an adapter with a serial number: its by-id link's name.
QString entryOf(const UsbAdapter& adapter) {
  return QString::fromStdString(DeviceTree::byIdName(adapter));
}

QString noteOf(const QComboBox& list, int index) {
  return list.itemData(index, kvui::kDropDownNoteRole).toString();
}

// A tree of devices in the sandbox's folder, read by the window in place of the system's.
struct SandboxDevices {
  explicit SandboxDevices(const kvtest::GuiSandbox& sandbox)
      : tree(std::filesystem::path(sandbox.pathOf(QStringLiteral("devices")).toStdString())) {
    kv::setDeviceSources(tree.sources());
  }
  QString byId(const UsbAdapter& adapter) const {
    return QString::fromStdString(tree.path("dev/serial/by-id/" + DeviceTree::byIdName(adapter)));
  }
  DeviceTree tree;
};

}  // namespace

class DevicePortListTest : public QObject {
  Q_OBJECT

 private slots:
  void devicesFollowTheComNamesByStableNameAndWhatTheyAre() {
    kvtest::GuiSandbox sandbox;
    SandboxDevices devices(sandbox);
    devices.tree.plug(kFtdi);
    devices.tree.plug(kCh340);
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();

    QComboBox& list = *dlg.m_comboComPort;
    QCOMPARE(list.count(), kFirstDevice + 2);
    QCOMPARE(list.itemText(kFirstDevice - 1), QStringLiteral("COM256"));
    QCOMPARE(list.itemText(kFirstDevice), entryOf(kFtdi));
    QCOMPARE(noteOf(list, kFirstDevice),
             QString::fromStdString(devices.tree.path("dev/ttyUSB0")) +
                 QStringLiteral(" (FT232R, FTDI) シリアル番号 A50285BI"));
    // Without a serial number udev makes no by-id name; the socket's name stands.
    QCOMPARE(list.itemText(kFirstDevice + 1),
             QString::fromStdString(DeviceTree::byPathName(kCh340)));
    QCOMPARE(
        noteOf(list, kFirstDevice + 1),
        QString::fromStdString(devices.tree.path("dev/ttyUSB1")) + QStringLiteral(" (USB Serial)"));
    QCOMPARE(list.itemData(kFirstDevice, Qt::ToolTipRole).toString(), noteOf(list, kFirstDevice));
    QCOMPARE(list.currentIndex(), -1);  // two devices: no guess
  }

  void theOnlyDeviceIsChosenWhenNoComNameLeadsToAPort() {
    kvtest::GuiSandbox sandbox;
    SandboxDevices devices(sandbox);
    devices.tree.plug(kFtdi);
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    QCOMPARE(dlg.m_comboComPort->currentIndex(), kFirstDevice);
  }

  void aDeviceIsOpenedByItsNameAndChosenAgainAfterReplugging() {
    kvtest::GuiSandbox sandbox;
    SandboxDevices devices(sandbox);
    devices.tree.plug(kFtdi);
    devices.tree.plug(kCh340);
    {
      CKVuploaderDlg dlg;
      dlg.OnInitDialog();
      sandbox.m_openAnswer = sandbox.writeImage(3);
      dlg.OnBnClickedOpen();
      dlg.m_comboComPort->setCurrentIndex(kFirstDevice);
      dlg.OnBnClickedStart();
      // The made-up node is no terminal: the open fails, on the port chosen,
      // with no port directory entry made.
      QCOMPARE(sandbox.m_messages.size(), size_t(1));
      QCOMPARE(sandbox.m_messages[0].text, QStringLiteral("COMポートが開けません"));
      QVERIFY2(sandbox.m_messages[0].detail.contains(devices.byId(kFtdi)),
               qPrintable(sandbox.m_messages[0].detail));
    }
    // Unplugged, then plugged into another socket, where it gets another
    // node, while another adapter now sorts before it.
    devices.tree.unplug(kFtdi);
    UsbAdapter replugged = kFtdi;
    replugged.tty = "ttyUSB7";
    replugged.socket = "2-1";
    devices.tree.plug(replugged);
    devices.tree.plug(kAcme);
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    QCOMPARE(dlg.m_comboComPort->currentIndex(), kFirstDevice + 1);
    QCOMPARE(dlg.m_comboComPort->currentText(), entryOf(kFtdi));
  }

  void openingTheListReadsTheDevicesAgainAndKeepsTheChosenOne() {
    kvtest::GuiSandbox sandbox;
    SandboxDevices devices(sandbox);
    devices.tree.plug(kFtdi);
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QComboBox& list = *dlg.m_comboComPort;
    QCOMPARE(list.currentIndex(), kFirstDevice);

    devices.tree.plug(kAcme);
    list.showPopup();
    list.hidePopup();
    QCOMPARE(list.count(), kFirstDevice + 2);
    QCOMPARE(list.itemText(kFirstDevice), entryOf(kAcme));
    QCOMPARE(list.currentText(), entryOf(kFtdi));

    devices.tree.unplug(kFtdi);
    list.showPopup();
    list.hidePopup();
    QCOMPARE(list.count(), kFirstDevice + 1);
    QCOMPARE(list.currentIndex(), -1);  // never another device in its place

    list.setCurrentIndex(4);  // a COM name stays chosen while devices come and go
    devices.tree.unplug(kAcme);
    list.showPopup();
    list.hidePopup();
    QCOMPARE(list.count(), kFirstDevice);
    QCOMPARE(list.currentIndex(), 4);
  }
};

KV_GUI_TEST(DevicePortListTest);

#include "device_port_list_test.moc"
