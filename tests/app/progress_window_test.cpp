// The progress window: its texts, whole updates through the main window
// against a scripted device, the result boxes, the keys while the worker runs,
// a worker that cannot start and a log that cannot be deleted.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/qt/kvuploader_dlg.h"
#include "app/qt/progres.h"
#include "engine/messages.h"
#include "engine/update_job.h"
#include "engine/update_session.h"
#include "platform/worker_thread.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/app/scripted_device.h"
#include "texts/progress_text.h"

using kvtest::controlById;

namespace {

// What the progress window showed while its result box was up.
struct SeenAtResult {
  bool fromProgressWindow = false;
  bool portOpen = true;
  bool logOnDisk = false;
  QString percent;
};

// Runs one update from the main window: Open, COM1, Start.
void runUpdate(kvtest::GuiSandbox& sandbox, int imageLines) {
  CKVuploaderDlg dlg;
  dlg.OnInitDialog();
  dlg.show();
  sandbox.m_openAnswer = sandbox.writeImage(imageLines);
  QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
  dlg.m_comboComPort->setCurrentIndex(0);
  // Returns once the progress window has finished.
  QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);
  QVERIFY(dlg.isVisible());
  QCOMPARE(dlg.m_comboComPort->currentText(), QStringLiteral("COM1"));
  QVERIFY(g_job.m_bMotChosen);  // a second Start needs no new choice
}

std::atomic<int> g_fakeResult{0};
std::atomic<bool> g_fakeHold{false};

unsigned storeFakeResult(void*) {
  while (g_fakeHold.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  g_uploadResult = g_fakeResult.load();
  return 0;
}

// A worker that ends with a chosen result code, at once or when let go.
bool startFakeWorker() {
  g_uploadResult = 0;
  g_hUploadThread = kv::startWorker(storeFakeResult, nullptr, &g_dwUploadThreadId);
  return g_hUploadThread != nullptr;
}

// A start that got as far as the progress window with a three-line image; the
// window is then run on the fake worker, which ends with `result`, held until
// let go when `held`.
struct StartedUpdate {
  StartedUpdate(int result, bool held) {
    started =
        startUpdate({sandbox.writeImage(3).toStdString(), "COM1", {}}).start == StartOutcome::Ready;
    g_fakeResult = result;
    g_fakeHold = held;
  }

  kvtest::GuiSandbox sandbox;
  kvtest::ScopedVirtualClock clock;
  kvtest::ScriptedDevice device{*clock, {3, true, kvtest::Verdict::Success, 0, true}};
  bool started = false;
};

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void percentText_data() {
    QTest::addColumn<int>("lineNo");
    QTest::addColumn<int>("lineTotal");
    QTest::addColumn<QString>("text");
    QTest::newRow("29 of 100") << 29 << 100 << QStringLiteral("28%転送完了");
    QTest::newRow("57 of 100") << 57 << 100 << QStringLiteral("56%転送完了");
    QTest::newRow("58 of 100") << 58 << 100 << QStringLiteral("57%転送完了");
    QTest::newRow("1 of 3") << 1 << 3 << QStringLiteral("33%転送完了");
    QTest::newRow("2 of 3") << 2 << 3 << QStringLiteral("66%転送完了");
    QTest::newRow("7 of 7") << 7 << 7 << QStringLiteral("100%転送完了");
    QTest::newRow("0 of 5") << 0 << 5 << QStringLiteral("0%転送完了");
    QTest::newRow("image without lines") << 0 << 0 << QStringLiteral("100%転送完了");
  }
  void percentText() {
    QFETCH(int, lineNo);
    QFETCH(int, lineTotal);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(::percentText(percentDone(lineNo, lineTotal))), text);
  }

  void elapsedText_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("59 s") << qint64(59) << QStringLiteral("経過時間 00:59");
    QTest::newRow("7 min 5 s") << qint64(425) << QStringLiteral("経過時間 07:05");
    QTest::newRow("1 h 2 min 3 s") << qint64(3723) << QStringLiteral("経過時間 02:03");
    QTest::newRow("clock set back") << qint64(-5) << QStringLiteral("経過時間 00:00");
  }
  void elapsedText() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(::elapsedText(seconds)), text);
  }

  void wholeUpdate_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("logKept");

    const QString success = QStringLiteral("更新が完了しました。再起動します。");
    const QString title = QStringLiteral("Stellan-KQ F/Wアップローダー");
    QTest::newRow("success") << 5 << int(kvtest::Verdict::Success) << success << title
                             << int(QMessageBox::NoIcon) << false;
    QTest::newRow("download error")
        << 5 << int(kvtest::Verdict::DownloadError)
        << QStringLiteral("MOTデータ送信エラー [DOWNLOAD ERROR]受信")
        << QStringLiteral(KV_TEST_PROGRAM_NAME) << int(QMessageBox::Warning) << true;
    QTest::newRow("image without lines") << 0 << int(kvtest::Verdict::Success) << success << title
                                         << int(QMessageBox::NoIcon) << false;
  }

  void wholeUpdate() {
    QFETCH(int, lines);
    QFETCH(int, verdict);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(bool, logKept);

    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::ScriptedDevice device(*clock, {lines, true, kvtest::Verdict(verdict), 0, true});
    SeenAtResult seen;
    sandbox.m_onMessage = [&](const kvui::MessageBoxCall& call) {
      auto* window = qobject_cast<PROGRES*>(call.owner);
      seen.fromProgressWindow = window && window->isVisible();
      seen.portOpen = device.port()->isOpen();
      seen.logOnDisk = sandbox.logExists();
      if (window) {
        seen.percent = window->m_staticPercent->text();
      }
    };
    runUpdate(sandbox, lines);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text, message);
    QCOMPARE(sandbox.m_messages[0].caption, caption);
    QCOMPARE(int(sandbox.m_messages[0].icon), icon);
    QVERIFY(seen.fromProgressWindow);
    QVERIFY(!seen.portOpen);  // closed before the box
    QVERIFY(seen.logOnDisk);  // deleted only after it
    QCOMPARE(seen.percent, QStringLiteral("100%転送完了"));

    QCOMPARE(sandbox.logExists(), logKept);
    QVERIFY(!g_job.m_logFile.isOpen());
    QVERIFY(!g_job.m_motFile.isOpen());
    QVERIFY(g_hUploadThread == nullptr);
    // The record names the log that stayed, and none that went.
    const std::vector<QJsonObject> record = sandbox.recordLines();
    QCOMPARE(record.size(), size_t(1));
    const QJsonValue log = record[0][QStringLiteral("log")];
    QCOMPARE(log.isNull(), !logKept);
    QCOMPARE(log.toString(), logKept ? QFileInfo(sandbox.logPath()).absoluteFilePath() : QString());
    if (logKept) {
      QVERIFY(sandbox.logBytes().contains("DOWNLOAD ERROR"));
    } else {
      QVERIFY(device.port()->allWritten().find("!!reset\r") != std::string::npos);
    }
  }

  // Start again from the same main window, with the file and port of the
  // finished update: a new log, counts from zero, the same box.
  void secondUpdateFromTheSameWindow_data() {
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << int(kvtest::Verdict::Success)
                             << QStringLiteral("更新が完了しました。再起動します。");
    QTest::newRow("download error") << int(kvtest::Verdict::DownloadError)
                                    << QStringLiteral("MOTデータ送信エラー [DOWNLOAD ERROR]受信");
  }
  void secondUpdateFromTheSameWindow() {
    QFETCH(int, verdict);
    QFETCH(QString, message);
    const bool success = kvtest::Verdict(verdict) == kvtest::Verdict::Success;
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::ScriptedDevice device(*clock, {3, true, kvtest::Verdict(verdict), 0, true});
    QStringList percents;
    QList<int> linesSent;
    sandbox.m_onMessage = [&](const kvui::MessageBoxCall& call) {
      if (auto* window = qobject_cast<PROGRES*>(call.owner)) {
        percents << window->m_staticPercent->text();
      }
      linesSent << g_job.m_nLineNo.load();
    };
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    sandbox.m_openAnswer = sandbox.writeImage(3);
    QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
    dlg.m_comboComPort->setCurrentIndex(0);
    auto* start = controlById<QPushButton>(dlg, IDC_START);
    QTest::mouseClick(start, Qt::LeftButton);
    const QByteArray firstLog = sandbox.logBytes();
    QTest::mouseClick(start, Qt::LeftButton);  // no new choice
    const QByteArray secondLog = sandbox.logBytes();

    QCOMPARE(sandbox.m_openDialogs, 1);
    QCOMPARE(device.openedNames(), (std::vector<std::string>{"COM1", "COM1"}));
    QCOMPARE(sandbox.m_messages.size(), size_t(2));
    for (const kvui::MessageBoxCall& call : sandbox.m_messages) {
      QCOMPARE(call.text, message);
    }
    QCOMPARE(percents,
             (QStringList{QStringLiteral("100%転送完了"), QStringLiteral("100%転送完了")}));
    QCOMPARE(linesSent, (QList<int>{3, 3}));
    QCOMPARE(sandbox.logExists(), !success);
    QCOMPARE(firstLog.isEmpty(), success);
    QCOMPARE(secondLog, firstLog);  // written anew, not appended to
    QCOMPARE(firstLog.startsWith("****[LOG START]****\r\n"), !success);
    QVERIFY(device.port()->allWritten().find("S9") != std::string::npos);
    QCOMPARE(device.port()->allWritten().find("!!reset\r") != std::string::npos, success);
  }

  void escapeAndEnterDoNothingWhileTheWorkerRuns() {
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::ScriptedDevice device(*clock, {5, true, kvtest::Verdict::Success, 2, true});
    bool tried = false;
    bool stayedOpen = false;
    Qt::WindowFlags flags;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* window = qobject_cast<PROGRES*>(QApplication::activeModalWidget());
      if (!window || !device.holding()) {
        return;
      }
      poll.stop();
      flags = window->windowFlags();
      for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(window, key);
      }
      window->close();  // as the window manager's close would
      QTest::qWait(150);
      tried = true;
      stayedOpen = window->isVisible();
      device.release();
    });
    poll.start(5);
    runUpdate(sandbox, 5);

    QVERIFY(tried);
    QVERIFY(stayedOpen);
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
    // The update ran to its end and was reported as usual.
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text, QStringLiteral("更新が完了しました。再起動します。"));
    QVERIFY(!sandbox.logExists());
  }

  // Every text, caption and icon spelled out: the boxes must say exactly this.
  void resultBoxes_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");  // empty: no box
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("logKept");
    const QString program = QStringLiteral(KV_TEST_PROGRAM_NAME);
    const int warning = int(QMessageBox::Warning);
    QTest::newRow("0") << 0 << QStringLiteral("MOTデータ送信エラー タイムアウト") << program
                       << warning << true;
    QTest::newRow("1") << 1 << QStringLiteral("更新が完了しました。再起動します。")
                       << QStringLiteral("Stellan-KQ F/Wアップローダー") << int(QMessageBox::NoIcon)
                       << false;
    QTest::newRow("2") << 2 << QStringLiteral("!!reset送信エラー") << program << warning << true;
    QTest::newRow("3") << 3 << QStringLiteral("MOTデータ送信エラー [SUN ERROR]受信") << program
                       << warning << true;
    QTest::newRow("4") << 4 << QStringLiteral("MOTデータ送信エラー [ERROR]受信") << program
                       << warning << true;
    QTest::newRow("5") << 5 << QStringLiteral("MOTデータ送信エラー [DOWNLOAD ERROR]受信") << program
                       << warning << true;
    QTest::newRow("6") << 6 << QStringLiteral("MOTデータ送信エラー DOWNLOAD SUCCESS受信不可")
                       << program << warning << true;
    QTest::newRow("7") << 7
                       << QStringLiteral("MOTデータ送信エラー Sect Erase処理\u3000タイムアウト")
                       << program << warning << true;
    QTest::newRow("8") << 8 << QString() << QString() << 0 << true;
    QTest::newRow("-1") << -1 << QString() << QString() << 0 << true;
  }

  void resultBoxes() {
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(bool, logKept);

    StartedUpdate update(result, false);
    QVERIFY(update.started);
    PROGRES window(nullptr, startFakeWorker);
    QCOMPARE(window.DoModal(), 0);

    QCOMPARE(update.sandbox.m_messages.size(), size_t(message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
      QCOMPARE(update.sandbox.m_messages[0].text, message);
      QCOMPARE(update.sandbox.m_messages[0].caption, caption);
      QCOMPARE(int(update.sandbox.m_messages[0].icon), icon);
      QCOMPARE(update.sandbox.m_messages[0].owner, &window);
    }
    QVERIFY(!update.device.port()->isOpen());
    QVERIFY(!g_job.m_logFile.isOpen());
    QVERIFY(!g_job.m_motFile.isOpen());
    QCOMPARE(update.sandbox.logExists(), logKept);
    QCOMPARE(window.m_progress->value(), 0);
  }

  // Until the first tick the labels keep the template's placeholder and the
  // bar stands at 0, whatever the worker has done so far.
  void placeholdersUntilTheFirstTick() {
    StartedUpdate update(1, true);
    QVERIFY(update.started);
    g_job.m_nLineNo = 2;
    PROGRES window(nullptr, startFakeWorker);
    const QString placeholder = QStringLiteral("スタティック");
    QString elapsed, percent, ticked;
    int bar = -1;
    // Posted before the window starts its timer, so it runs ahead of the
    // first tick.
    QTimer::singleShot(0, &window, [&] {
      elapsed = window.m_staticElapsed->text();
      percent = window.m_staticPercent->text();
      bar = window.m_progress->value();
      (void)QTest::qWaitFor([&] { return window.m_progress->value() == 2; }, 2000);
      ticked = window.m_staticPercent->text();
      g_fakeHold = false;
    });
    window.DoModal();
    QCOMPARE(elapsed, placeholder);
    QCOMPARE(percent, placeholder);
    QCOMPARE(bar, 0);
    QCOMPARE(ticked, QStringLiteral("66%転送完了"));  // the first tick did come
  }

  void elapsedTimeRunsOnTheEngineClock() {
    StartedUpdate update(1, true);
    QVERIFY(update.started);
    PROGRES window(nullptr, startFakeWorker);
    QString shown;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      if (!window.isVisible()) {
        return;
      }
      poll.stop();
      update.clock->advance(std::chrono::seconds(3723));
      // A tick or two later the window shows it (or never, if it keeps its own time).
      (void)QTest::qWaitFor(
          [&] { return window.m_staticElapsed->text() == QStringLiteral("経過時間 02:03"); }, 2000);
      shown = window.m_staticElapsed->text();
      g_fakeHold = false;
    });
    poll.start(5);
    window.DoModal();
    QCOMPARE(shown, QStringLiteral("経過時間 02:03"));
  }

  void workerThatCannotStartIsReportedAndReleased() {
    StartedUpdate update(0, false);
    QVERIFY(update.started);
    PROGRES window(nullptr, [] {
      g_uploadResult = 0;
      return false;
    });
    QCOMPARE(window.DoModal(), 0);

    QCOMPARE(update.sandbox.m_messages.size(), size_t(1));
    QCOMPARE(update.sandbox.m_messages[0].text, QStringLiteral("転送を開始できません"));
    QCOMPARE(update.sandbox.m_messages[0].icon, QMessageBox::Warning);
    QVERIFY(!update.device.port()->isOpen());
    QVERIFY(!g_job.m_logFile.isOpen());
    QVERIFY(!g_job.m_motFile.isOpen());
    QVERIFY(update.sandbox.logExists());  // the trace of the handshake stays
  }

  void logThatCannotBeDeletedDoesNotStopTheFinish() {
    kvtest::GuiSandbox sandbox;
    kvtest::ScopedVirtualClock clock;
    kvtest::ScriptedDevice device(*clock, {2, true, kvtest::Verdict::Success, 0, true});
    // While the success box is up, a folder that is not empty takes the log's
    // name, so the deletion after the box fails.
    sandbox.m_onMessage = [&](const kvui::MessageBoxCall&) {
      QVERIFY(QFile::rename(sandbox.logPath(), sandbox.logPath() + ".moved"));
      QVERIFY(QDir().mkpath(sandbox.logPath() + "/held"));
    };
    runUpdate(sandbox, 2);

    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QVERIFY(QFileInfo(sandbox.logPath()).isDir());
    QVERIFY(!g_job.m_motFile.isOpen());  // the step after the deletion still ran
    QVERIFY(!g_job.m_logFile.isOpen());
  }
};

KV_GUI_TEST(ProgressWindowTest);

#include "progress_window_test.moc"
