// The resources: icon 128 for Windows and for Qt, string 101 in the Windows
// resource script, and the manifest.

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <set>
#include <utility>

#include "app/qt/ui_support.h"
#include "app/res/dialog_templates.h"
#include "tests/app/gui_test_registry.h"

namespace {

// Checks the icon, resource script and manifest straight from the folder KV_RES_DIR, as raw bytes
// or text, and holds them against the icon and string the program itself offers. readResource
// gives an empty array for a file it cannot open, so a missing file fails the first size or
// content check of the slot that reads it. The slots share no state and can run in any order.
QByteArray readResource(const char* name) {
  QFile file(QStringLiteral(KV_RES_DIR "/") + QString::fromUtf8(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ResourcesTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsIconHoldsNineImages() {
    const QByteArray ico = readResource("kvuploader.ico");
    const auto* bytes = reinterpret_cast<const uchar*>(ico.constData());
    // The reads at bytes 2 and 4 go through a bare pointer, so the six-byte header has to be there
    // first.
    QVERIFY(ico.size() > 6);
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 2), quint16(1));  // an icon, not a cursor
    const int count = qFromLittleEndian<quint16>(bytes + 4);
    std::set<std::pair<int, int>> formats;  // size, bits per pixel
    for (int i = 0; i < count; ++i) {
      // The entries follow the header at 16 bytes each, so the one for i = 2 starts at 6 + 32 =
      // 38.
      const uchar* entry = bytes + 6 + 16 * i;
      const int size = entry[0];
      const int bits = qFromLittleEndian<quint16>(entry + 6);
      const quint32 length = qFromLittleEndian<quint32>(entry + 8);
      const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
      QVERIFY(offset + length <= quint32(ico.size()));
      // The image's own header agrees with its directory entry.
      QCOMPARE(qFromLittleEndian<qint32>(bytes + offset + 4), qint32(size));
      // An icon's bitmap counts the rows of its colour image and of its mask together, so a 48 px
      // image states a height of 96.
      QCOMPARE(qFromLittleEndian<qint32>(bytes + offset + 8), qint32(size * 2));
      QCOMPARE(int(qFromLittleEndian<quint16>(bytes + offset + 14)), bits);
      formats.insert({size, bits});
    }
    // Nine entries, together with the nine pairs looked up below, leave no room for a duplicate or
    // an extra format.
    QCOMPARE(count, 9);
    for (int size : {48, 32, 16}) {
      for (int bits : {4, 8, 24}) {
        QVERIFY2(formats.count({size, bits}),
                 qPrintable(QStringLiteral("%1 px at %2 bpp").arg(size).arg(bits)));
      }
    }
  }

  void qtIconHasEverySize() {
    const QList<QSize> sizes = kvui::applicationIcon().availableSizes();
    for (int size : {16, 32, 48}) {
      QVERIFY(sizes.contains(QSize(size, size)));
    }
  }

  void resourceScriptHoldsString101() {
    const QString script = QString::fromUtf8(readResource("kvuploader.rc"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("IDS_ABOUTBOX\\s+\"([^\"]*)\"")).match(script);
    QVERIFY(match.hasMatch());
    // The script and the program's own string table each hold this text; a change to one must be
    // made to the other.
    QCOMPARE(match.captured(1), QString::fromUtf8(res::loadString(IDS_ABOUTBOX)));
    QVERIFY(script.contains(QStringLiteral("IDR_MAINFRAME ICON \"kvuploader.ico\"")));
    QVERIFY(script.contains(QStringLiteral("1 24 \"kvuploader.manifest\"")));
  }

  // The desktop ties a window to its menu entry by the window's class and the
  // desktop file's name; the program sets both, the entry and its metadata
  // name them.
  void windowIsTiedToItsMenuEntry() {
    const QString entry = QString::fromUtf8(readResource("linux/kvuploader.desktop"));
    QVERIFY(entry.contains(QStringLiteral("\nStartupWMClass=") +
                           QString::fromLatin1(kvui::kWindowClass) + QStringLiteral("\n")));
    const QString metadata =
        QString::fromUtf8(readResource("linux/org.kvuploader.KVuploader.metainfo.xml"));
    QVERIFY(metadata.contains(QStringLiteral("<launchable type=\"desktop-id\">") +
                              QString::fromLatin1(kvui::kDesktopFileName) +
                              QStringLiteral(".desktop</launchable>")));
    kvui::identifyApplication();
    QCOMPARE(QGuiApplication::desktopFileName(), QString::fromLatin1(kvui::kDesktopFileName));
    QCOMPARE(QCoreApplication::applicationName(), QString::fromLatin1(kvui::kWindowClass));
  }

  void manifestAsksForWhatTheProgramNeeds() {
    const QString manifest = QString::fromUtf8(readResource("kvuploader.manifest.in"));
    QVERIFY(manifest.contains(QRegularExpression(
        QStringLiteral("\"Microsoft\\.Windows\\.Common-Controls\"\\s+version=\"6\\.0\\.0\\.0\""))));
    QVERIFY(manifest.contains(QStringLiteral("level=\"asInvoker\"")));
    QVERIFY(manifest.contains(QStringLiteral(">true/pm</dpiAware>")));
    QVERIFY(manifest.contains(QStringLiteral(">PerMonitorV2, PerMonitor</dpiAwareness>")));
  }
};

KV_GUI_TEST(ResourcesTest);

#include "resources_test.moc"
