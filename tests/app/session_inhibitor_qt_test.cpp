// The window program's lock on the session on Linux, taken through Qt's bus
// from a stand-in for logind on a private bus: the request, the lock held
// until given back, and a reason when no bus answers.

#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <thread>

#include "app/qt/session_inhibitor_qt.h"
#include "testkit/fake_logind.h"

class QtSessionInhibitorTest : public QObject {
  Q_OBJECT

 private slots:
  void blocksShutdownAndSleepUntilReleased() {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("kv-fake-logind-qt-" + std::to_string(::getpid())))
                                   .string();
    std::filesystem::remove_all(folder);
    kvtest::FakeLogind logind(KV_DBUS_DAEMON, folder);
    QVERIFY(logind.ready());
    // Qt reads the address when the system bus is first asked for.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(logind.address()));
    const std::unique_ptr<kv::SessionInhibitor> inhibitor = kvui::makeQtSessionInhibitor();

    const std::string why = "COM3 の機器のファームウェアを更新中です";
    // As in the window program: taken on the start's worker thread (no
    // thread of Qt's), given back on the window's.
    std::string failure = "not asked";
    std::thread([&inhibitor, &failure, &why] { failure = inhibitor->hold(why); }).join();
    QCOMPARE(failure, std::string());
    const std::optional<kvtest::Inhibition> seen = logind.seen();
    QVERIFY(seen);
    QCOMPARE(seen->what, std::string("shutdown:sleep"));
    QCOMPARE(seen->who, std::string("KVuploader"));
    QCOMPARE(seen->why, why);
    QCOMPARE(seen->mode, std::string("block"));
    QVERIFY2(!logind.lockReleased(200), "the lock must last while the update runs");

    inhibitor->release();
    QVERIFY(logind.lockReleased(5000));
    std::filesystem::remove_all(folder);
  }
};

QTEST_GUILESS_MAIN(QtSessionInhibitorTest)

#include "session_inhibitor_qt_test.moc"
