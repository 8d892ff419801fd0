// Writes main-devices.png: the main window with its port list open at the
// serial devices that follow COM256, read from a made-up tree of USB adapters
// (no hardware needed). Run by tools/screenshots.sh under Xvfb.
//
//   kvuploader_device_screenshot OUTDIR

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "app/qt/kvuploader_dlg.h"
#include "app/qt/qt_translations.h"
#include "testkit/device_tree.h"
#include "tests/app/gui_sandbox.h"

namespace {

// Adapters as a bench has them: two with serial numbers, one without (known
// by its socket alone), and a board's own USB port.
void plugBench(kvtest::DeviceTree& tree) {
  tree.plug({"ttyUSB0", "1-1.4", "0403:6001", "FT232R USB UART", "FTDI", "A50285BI"});
  tree.plug({"ttyUSB1", "1-2", "1a86:7523", "USB Serial", "", ""});
  tree.plug({"ttyUSB2", "1-3", "10c4:ea60", "CP2102N USB to UART Bridge Controller", "Silicon Labs",
             "0001"});
  tree.plug({"ttyACM0", "1-4", "2e8a:000a", "Pico", "Raspberry Pi", "E6614C311B7A8B2F"});
}

bool shoot(CKVuploaderDlg& dlg, const QDir& out) {
  QComboBox& list = *dlg.m_comboComPort;
  list.showPopup();
  QWidget* popup = list.view()->window();
  (void)QTest::qWaitFor([popup] { return popup->isVisible(); }, 3000);
  QTest::qWait(300);
  const QRect area = dlg.geometry().united(popup->geometry());
  const QString path = out.filePath(QStringLiteral("main-devices.png"));
  const bool saved =
      dlg.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  list.hidePopup();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (QApplication::arguments().size() != 2) {
    std::fprintf(stderr, "usage: kvuploader_device_screenshot OUTDIR\n");
    return 2;
  }
  const QDir out(QApplication::arguments().at(1));
  out.mkpath(QStringLiteral("."));
  QApplication::setWindowIcon(kvui::applicationIcon());
  kvui::installQtTranslations();
  kvtest::GuiSandbox sandbox;
  // A short folder, since the names in the list start with it.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "kvbench";
  std::filesystem::remove_all(root);
  kvtest::DeviceTree tree(root);
  plugBench(tree);
  kv::setDeviceSources(tree.sources());
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  dlg.m_comboComPort->setCurrentIndex(dlg.m_comboComPort->count() - 1);
  dlg.show();
  (void)QTest::qWaitForWindowExposed(&dlg);
  QTest::qWait(300);
  const bool saved = shoot(dlg, out);
  std::filesystem::remove_all(root);
  return saved ? 0 : 1;
}
