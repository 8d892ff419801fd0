// The Qt window as a desktop user meets it, on a real X display (Xvfb) with
// kvsim as the device: started with a file and a port as a file manager
// starts it, Start by keyboard flashes the device; the next start remembers
// the folder and the port; a port that appears while the window is open shows
// when the list opens. The settings and the log go to a scratch home.
//
//   kvuploader_desktop_checks KVSIM     (run under xvfb-run)

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/start_choice.h"
#include "app/qt/drop_down_qt.h"
#include "app/qt/kvuploader_dlg.h"
#include "app/qt/ui_support.h"
#include "testkit/kvsim_child.h"
#include "testkit/test_image.h"

namespace {

int g_failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  g_failures += ok ? 0 : 1;
}

struct Scratch {
  QTemporaryDir dir;
  QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// kvsim behind COMn of the scratch port directory.
std::unique_ptr<kvtest::KvsimChild> startDevice(const Scratch& scratch, const std::string& kvsim,
                                                int n, std::vector<std::string> options = {}) {
  auto device = std::make_unique<kvtest::KvsimChild>();
  kvtest::ChildSetup setup;
  setup.argv = {kvsim, "--link", scratch.path("ports").toStdString() + "/COM" + std::to_string(n)};
  setup.argv.insert(setup.argv.end(), options.begin(), options.end());
  setup.stdoutPath = scratch.path("kvsim.out").toStdString() + std::to_string(n);
  if (!device->start(setup) || device->slavePath().empty()) {
    check(false, "kvsim starts");
  }
  return device;
}

void showAndSettle(QWidget& window) {
  window.show();
  window.activateWindow();
  (void)QTest::qWaitForWindowActive(&window);
}

// Started as `kvuploader FILE --port COM3`; Tab to Start and Space.
void startedWithAFileFlashesByKeyboard(const Scratch& scratch, const std::string& kvsim,
                                       const QString& image) {
  auto device =
      startDevice(scratch, kvsim, 3,
                  {"--out", scratch.path("flashed.mot").toStdString(), "--exit-after-reset"});
  std::vector<kvui::MessageBoxCall> boxes;
  kvui::setMessageBoxHook([&boxes](const kvui::MessageBoxCall& call) {
    boxes.push_back(call);
    return false;
  });
  CKVuploaderDlg dlg;
  dlg.setStartChoice(parseStartArguments({image.toStdString(), "--port", "COM3"}));
  dlg.OnInitDialog();
  showAndSettle(dlg);
  check(dlg.findChild<QLineEdit*>(QString::number(IDC_EDIT_MOTPATH))->text() == image,
        "the file argument is in the path box");
  check(dlg.m_comboComPort->currentText() == QStringLiteral("COM3"), "--port COM3 is chosen");
  auto* start = dlg.findChild<QPushButton*>(QString::number(IDC_START));
  check(QApplication::focusWidget() != nullptr, "the window has the keyboard");
  for (int i = 0; i < 4 && QApplication::focusWidget() && QApplication::focusWidget() != start;
       ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  check(QApplication::focusWidget() == start, "Tab reaches Start");
  QTest::keyClick(start, Qt::Key_Space);
  check(boxes.size() == 1 && boxes[0].text == QStringLiteral("更新が完了しました。再起動します。"),
        "the update by keyboard succeeds");
  check(device->waitExit(std::chrono::seconds(10)) == 0, "kvsim was flashed and restarted");
  // kvsim writes what it holds as S-records of its own layout: the data is
  // compared, not the text.
  const QString compare = QStandardPaths::findExecutable(QStringLiteral("srec_cmp"));
  check(compare.isEmpty() || QProcess::execute(compare, {image, scratch.path("flashed.mot")}) == 0,
        "kvsim holds the image's data");
  kvui::setMessageBoxHook({});
}

// A second start without arguments: the folder and the port of the first.
void theNextStartRemembers(const Scratch& scratch, const std::string& kvsim,
                           const QString& folder) {
  auto device = startDevice(scratch, kvsim, 3);
  QString openedIn;
  kvui::setOpenFileHook([&openedIn](QWidget*, const QString&, const QString& folder) {
    openedIn = folder;
    return std::optional<QString>();
  });
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  showAndSettle(dlg);
  check(dlg.m_comboComPort->currentText() == QStringLiteral("COM3"), "the last port is chosen");
  // The class the desktop entry's StartupWMClass names, whatever the program file is called.
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  if (!xprop.isEmpty()) {
    QProcess query;
    query.start(xprop,
                {QStringLiteral("-id"), QString::number(dlg.winId()), QStringLiteral("WM_CLASS")});
    query.waitForFinished(5000);
    check(QString::fromUtf8(query.readAllStandardOutput())
              .trimmed()
              .endsWith(QStringLiteral(", \"kvuploader\"")),
          "the window's class is the one the menu entry names");
  }
  QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(IDC_OPEN)), Qt::LeftButton);
  check(openedIn == folder, "the file dialog opens in the last folder");
  kvui::setOpenFileHook({});

  // A port that appears while the window is open.
  auto later = startDevice(scratch, kvsim, 8);
  dlg.m_comboComPort->showPopup();
  QTest::qWait(200);
  check(dlg.m_comboComPort->itemData(7, kvui::kDropDownNoteRole).toString() ==
            QString::fromStdString(later->slavePath()),
        "a port linked while the window is open shows when the list opens");
  check(dlg.m_comboComPort->currentText() == QStringLiteral("COM3"), "the choice stays");
  dlg.m_comboComPort->hidePopup();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvuploader_desktop_checks KVSIM\n");
    return 2;
  }
  const std::string kvsim = argv[1];
  Scratch scratch;
  // Before the application exists: settings and logs go to the scratch home.
  for (const char* name : {"home", "ports", "firmware", "work"}) {
    QDir().mkpath(scratch.path(name));
  }
  qputenv("HOME", scratch.path("home").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", scratch.path("home/.config").toLocal8Bit());
  qputenv("XDG_STATE_HOME", scratch.path("home/.local/state").toLocal8Bit());
  qputenv("KVUPLOADER_PORTS", scratch.path("ports").toLocal8Bit());
  QDir::setCurrent(scratch.path("work"));
  QApplication application(argc, argv);
  kvui::identifyApplication();

  kvtest::TestImage image;
  image.dataType = 1;
  image.records = 200;
  image.recordBytes = 16;
  const QString file = scratch.path("firmware/fw.mot");
  kvtest::writeImage(file.toStdString(), image);

  startedWithAFileFlashesByKeyboard(scratch, kvsim, file);
  theNextStartRemembers(scratch, kvsim, scratch.path("firmware"));
  check(QFile::exists(scratch.path("home/.config/KVuploader/kvuploader.conf")),
        "the settings are in the user's config folder");
  std::printf("%s\n", g_failures == 0 ? "all desktop checks passed" : "desktop checks failed");
  return g_failures == 0 ? 0 : 1;
}
