// Writes pictures of the windows for the documentation: main.png, main-list.png
// (the port list open), about.png, progress.png (an update under way),
// result.png (its outcome), main-waiting.png (a silent device awaited) and the
// boxes image-refused.png, image-question.png, update-failure.png,
// log-no-viewer.png (its "show the log" without a viewer) and update-error.png
// (a line the device refused). Run by
// tools/screenshots.sh on a real X display (Xvfb), so that the pictures show
// the fonts a user gets.
//
//   kvuploader_screenshots OUTDIR [--port COMn] [--framed]
//
// With --port the update runs against that port (the simulator); without it,
// against a scripted device in virtual time. --framed says that a window
// manager runs: each picture is then the window with its frame, taken from the
// screen.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/qt/about_dlg.h"
#include "app/qt/kvuploader_dlg.h"
#include "app/qt/progres.h"
#include "app/qt/qt_translations.h"
#include "engine/update_job.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/scripted_device.h"

namespace {

using namespace std::chrono_literals;

constexpr int kImageLines = 400;
constexpr int kShownPercent = 45;

struct Options {
  QDir out;
  QString port;  // empty: the scripted device
  bool framed = false;
};

QPixmap picture(QWidget& window, const Options& options) {
  if (!options.framed) {
    return window.grab();
  }
  const QRect frame = window.windowHandle()->frameGeometry();
  return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool save(QWidget& window, const Options& options, const char* name) {
  const QString path = options.out.filePath(QString::fromUtf8(name));
  const bool saved = picture(window, options).save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  return saved;
}

// The window manager frames a new window a moment after it is shown. The
// platform window knows the frame at once; the widget's copy lags behind.
void waitForFrame(QWidget& window, const Options& options) {
  if (options.framed) {
    (void)QTest::qWaitFor(
        [&] {
          const QWindow* handle = window.windowHandle();
          return handle && handle->frameGeometry() != handle->geometry();
        },
        3000);
  }
}

void settle(QWidget& window, const Options& options) {
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);
  waitForFrame(window, options);
  QTest::qWait(300);
}

// The image goes where a user might keep it, so that the path box shows a
// plain path rather than a temporary folder's random name.
QString writeShownImage(const kvtest::GuiSandbox& sandbox) {
  const QString folder = QDir::temp().filePath(QStringLiteral("firmware"));
  const QString path = QDir(folder).filePath(QStringLiteral("stellan-kq_v1.1.mot"));
  QDir().mkpath(folder);
  QFile::remove(path);
  QFile::copy(sandbox.writeImage(kImageLines), path);
  return path;
}

// The main window with its port list open: the screen's part that holds both
// the window and the list, which is a window of its own.
bool shootPortList(CKVuploaderDlg& dlg, const Options& options) {
  QComboBox& list = *dlg.m_comboComPort;
  list.showPopup();
  QWidget* popup = list.view()->window();
  (void)QTest::qWaitFor([popup] { return popup->isVisible(); }, 3000);
  QTest::qWait(300);
  const QRect window = options.framed ? dlg.windowHandle()->frameGeometry() : dlg.geometry();
  const QRect area = window.united(popup->geometry());
  const QString path = options.out.filePath(QStringLiteral("main-list.png"));
  const bool saved =
      dlg.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
  list.hidePopup();
  return saved;
}

bool shootMainAndAbout(CKVuploaderDlg& dlg, kvtest::GuiSandbox& sandbox, const Options& options) {
  sandbox.m_openAnswer = writeShownImage(sandbox);
  dlg.OnBnClickedOpen();
  dlg.m_comboComPort->setCurrentIndex(0);
  settle(dlg, options);
  bool ok = save(dlg, options, "main.png");
  ok = shootPortList(dlg, options) && ok;
  CAboutDlg about(&dlg);
  settle(about, options);
  ok = save(about, options, "about.png") && ok;
  about.close();
  return ok;
}

// A box as a user sees it, photographed and closed again.
void shootBox(const kvui::MessageBoxCall& call, const Options& options, const char* name,
              bool& ok) {
  QMessageBox box(call.owner);
  kvui::prepareMessageBox(box, call);
  settle(box, options);
  ok = save(box, options, name) && ok;
  box.close();
}

void shootResult(const kvui::MessageBoxCall& call, const Options& options, bool& ok) {
  shootBox(call, options, "result.png", ok);
}

// `image` with the checksum of line `line` one off.
QByteArray breakChecksum(QByteArray image, int line) {
  QList<QByteArray> lines = image.split('\n');
  QByteArray& broken = lines[line - 1];
  const qsizetype at = broken.endsWith('\r') ? broken.size() - 2 : broken.size() - 1;
  broken[at] = broken[at] == '0' ? '1' : '0';
  return lines.join('\n');
}

// The main window while it waits for a device that does not answer: its
// status line along the foot.
bool shootWaiting(kvtest::GuiSandbox& sandbox, const Options& options) {
  kvtest::ScopedVirtualClock clock;
  kvtest::ScriptedDevice device(*clock, kvtest::silentAtAttention(4));
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  sandbox.m_openAnswer = writeShownImage(sandbox);
  dlg.OnBnClickedOpen();
  dlg.m_comboComPort->setCurrentIndex(2);
  settle(dlg, options);
  bool shot = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!device.holding()) {
      return;
    }
    watch.stop();
    clock->advance(12s);  // a believable wait so far
    QTest::qWait(300);
    shot = save(dlg, options, "main-waiting.png");
    device.release();
  });
  watch.start(10);
  dlg.OnBnClickedStart();  // returns after the failure box
  return shot;
}

// The boxes that guard and explain a start: an image refused, an image
// asked about, and a failed update that names its log.
bool shootGuardBoxes(kvtest::GuiSandbox& sandbox, const Options& options) {
  bool ok = true;
  kvtest::ScopedVirtualClock clock;
  kvtest::DeviceScript script;
  script.imageLines = 12;
  script.hangUpAtLine = 7;
  kvtest::ScriptedDevice device(*clock, script);
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  dlg.m_comboComPort->setCurrentIndex(0);
  settle(dlg, options);
  QFile good(sandbox.writeImage(script.imageLines));
  good.open(QIODevice::ReadOnly);
  const QByteArray image = good.readAll();
  const auto startWith = [&](const QByteArray& bytes, const char* shot) {
    sandbox.m_openAnswer = sandbox.writeFile(QStringLiteral("stellan-kq_v1.1.mot"), bytes);
    dlg.OnBnClickedOpen();
    sandbox.m_onMessage = [&](const kvui::MessageBoxCall& call) {
      shootBox(call, options, shot, ok);
    };
    sandbox.m_questionAnswer = false;
    const size_t before = sandbox.m_messages.size();
    dlg.OnBnClickedStart();
    if (sandbox.m_messages.size() == before + 1 && sandbox.m_messages.back().question) {
      shootBox(sandbox.m_messages.back(), options, shot, ok);
    }
  };
  startWith(breakChecksum(image, 5), "image-refused.png");
  // An S0 header after the data: sendable, but asked about.
  const qsizetype last = image.lastIndexOf('S');
  startWith(image.left(last) + "S00600004844521B\r\n" + image.mid(last), "image-question.png");
  // The failure's box, and the same box again once "show the log" found no viewer.
  sandbox.m_showLogPresses = 1;
  sandbox.m_viewerOpens = false;
  int failureBoxes = 0;
  sandbox.writeFile(QStringLiteral("stellan-kq_v1.1.mot"), image);
  sandbox.m_onMessage = [&](const kvui::MessageBoxCall& call) {
    shootBox(call, options, failureBoxes++ == 0 ? "update-failure.png" : "log-no-viewer.png", ok);
  };
  dlg.OnBnClickedStart();
  sandbox.m_onMessage = {};
  return ok;
}

// A device that answers a line with ERROR: the box names the line.
bool shootErrorBox(kvtest::GuiSandbox& sandbox, const Options& options) {
  bool ok = true;
  kvtest::ScopedVirtualClock clock;
  kvtest::DeviceScript script;
  script.imageLines = 12;
  script.errorAtLine = 5;
  kvtest::ScriptedDevice device(*clock, script);
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  sandbox.m_openAnswer =
      sandbox.writeImage(script.imageLines, QStringLiteral("stellan-kq_v1.1.mot"));
  dlg.OnBnClickedOpen();
  dlg.m_comboComPort->setCurrentIndex(0);
  sandbox.m_onMessage = [&](const kvui::MessageBoxCall& call) {
    shootBox(call, options, "update-error.png", ok);
  };
  dlg.OnBnClickedStart();
  sandbox.m_onMessage = {};
  return ok;
}

// Photographs the progress window once the transfer has come far enough; the
// scripted device waits there until the picture is taken.
bool shootProgress(CKVuploaderDlg& dlg, kvtest::GuiSandbox& sandbox, const Options& options,
                   kvtest::ScriptedDevice* device, kvtest::VirtualClock* clock) {
  bool ok = true;
  bool shot = false;
  sandbox.m_onMessage = [&](const kvui::MessageBoxCall& call) { shootResult(call, options, ok); };
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* window = qobject_cast<PROGRES*>(QApplication::activeModalWidget());
    const bool farEnough =
        device ? device->holding() : g_job.m_nLineNo.load() * 100 >= kShownPercent * kImageLines;
    if (!window || !farEnough) {
      return;
    }
    watch.stop();
    if (clock) {
      clock->advance(83s);  // as if the device had been slow: a believable elapsed time
    }
    waitForFrame(*window, options);
    QTest::qWait(300);  // a few ticks
    shot = save(*window, options, "progress.png");
    if (device) {
      device->release();
    }
  });
  watch.start(10);
  dlg.m_comboComPort->setCurrentIndex(
      options.port.isEmpty() ? 0 : dlg.m_comboComPort->findText(options.port));
  dlg.OnBnClickedStart();  // returns when the update has finished
  if (sandbox.m_messages.empty()) {
    std::printf("the update did not start or end as expected\n");
    return false;
  }
  std::printf("result: %s\n", qPrintable(sandbox.m_messages.back().text));
  return shot && ok;
}

std::optional<Options> parse(const QStringList& args) {
  Options options;
  if (args.size() < 2) {
    return std::nullopt;
  }
  options.out = QDir(args[1]);
  for (int i = 2; i < args.size(); ++i) {
    if (args[i] == QStringLiteral("--port") && i + 1 < args.size()) {
      options.port = args[++i];
    } else if (args[i] == QStringLiteral("--framed")) {
      options.framed = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  kvui::identifyApplication();
  const std::optional<Options> options = parse(QApplication::arguments());
  if (!options) {
    std::fprintf(stderr, "usage: kvuploader_screenshots OUTDIR [--port COMn] [--framed]\n");
    return 2;
  }
  options->out.mkpath(QStringLiteral("."));
  QApplication::setWindowIcon(kvui::applicationIcon());
  kvui::installQtTranslations();  // the boxes' buttons as the program shows them
  const QByteArray ports = qgetenv("KVUPLOADER_PORTS");
  kvtest::GuiSandbox sandbox;
  // The sandbox hides this machine's ports; the device mapped for the
  // pictures is shown as the one that exists.
  if (!ports.isEmpty()) {
    qputenv("KVUPLOADER_PORTS", ports);
  }
  std::unique_ptr<kvtest::ScopedVirtualClock> clock;
  std::unique_ptr<kvtest::ScriptedDevice> device;
  if (options->port.isEmpty()) {
    clock = std::make_unique<kvtest::ScopedVirtualClock>();
    device = std::make_unique<kvtest::ScriptedDevice>(
        **clock, kvtest::DeviceScript{kImageLines, true, kvtest::Verdict::Success,
                                      kImageLines * kShownPercent / 100 + 1, true});
  }
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  bool ok = shootMainAndAbout(dlg, sandbox, *options);
  ok = shootGuardBoxes(sandbox, *options) && ok;
  ok = shootErrorBox(sandbox, *options) && ok;
  ok = shootWaiting(sandbox, *options) && ok;
  ok = shootProgress(dlg, sandbox, *options, device.get(), clock ? &**clock : nullptr) && ok;
  QFile::remove(QString::fromStdString(g_job.m_strMotPath));
  return ok ? 0 : 1;
}
