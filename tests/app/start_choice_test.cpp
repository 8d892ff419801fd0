// What the window opens with: the file and port of its command line, else the
// folder and port the user last used while they still exist; and the port
// list read again whenever it opens.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "app/logic/start_choice.h"
#include "app/qt/drop_down_qt.h"
#include "app/qt/kvuploader_dlg.h"
#include "engine/update_job.h"
#include "platform/paths.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"
#include "tests/app/scripted_device.h"
#include "tests/support/pty_master.h"

using kvtest::controlById;

// Tries parseStartArguments alone on rows of arguments, then opens the dialog in a sandbox and
// reads the choice back from its controls and from the global g_job. Port indexes are zero-based
// throughout: COM1 is 0 and -1 means no port. Each dialog needs OnInitDialog before its controls
// are looked at, and a command line's choice is set before that call. The declaration below lets a
// vector of strings travel through a test data column.
Q_DECLARE_METATYPE(std::vector<std::string>)

class StartChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  void argumentsNameTheFileAndThePort_data() {
    QTest::addColumn<std::vector<std::string>>("arguments");
    QTest::addColumn<QString>("image");  // empty: none
    QTest::addColumn<int>("portIndex");

    using Args = std::vector<std::string>;
    const QString absolute = QString::fromStdString(kv::absolutePath("fw.mot"));
    QTest::newRow("file") << Args{"fw.mot"} << absolute << -1;
    QTest::newRow("port and file") << Args{"--port", "COM3", "fw.mot"} << absolute << 2;
    QTest::newRow("port= in any case") << Args{"--port=com10"} << QString() << 9;
    QTest::newRow("last port") << Args{"--port", "COM256"} << QString() << 255;
    QTest::newRow("no COM0") << Args{"--port", "COM0"} << QString() << -1;
    QTest::newRow("no COM257") << Args{"--port", "COM257"} << QString() << -1;
    QTest::newRow("no other name") << Args{"--port", "/dev/ttyUSB0"} << QString() << -1;
    QTest::newRow("a file after --")
        << Args{"--", "-odd.mot"} << QString::fromStdString(kv::absolutePath("-odd.mot")) << -1;
    QTest::newRow("a file named --help after --")
        << Args{"--", "--help"} << QString::fromStdString(kv::absolutePath("--help")) << -1;
  }

  void argumentsNameTheFileAndThePort() {
    QFETCH(std::vector<std::string>, arguments);
    QFETCH(QString, image);
    QFETCH(int, portIndex);
    const StartChoice choice = parseStartArguments(arguments);
    QCOMPARE(QString::fromStdString(choice.image.value_or("")), image);
    QCOMPARE(choice.portIndex, portIndex);
    QCOMPARE(int(choice.ask), int(StartChoice::Ask::Window));
  }

  // --help and --version print and end, whatever else is given; an option
  // the window program does not know is refused, naming it.
  void argumentsThatAskForAText_data() {
    QTest::addColumn<std::vector<std::string>>("arguments");
    QTest::addColumn<int>("ask");
    QTest::addColumn<QString>("error");

    using Args = std::vector<std::string>;
    using Ask = StartChoice::Ask;
    QTest::newRow("--help") << Args{"--help"} << int(Ask::Help) << QString();
    QTest::newRow("-h after a file") << Args{"fw.mot", "-h"} << int(Ask::Help) << QString();
    QTest::newRow("--version") << Args{"--version"} << int(Ask::Version) << QString();
    QTest::newRow("--help over an unknown option")
        << Args{"--verbose", "--help"} << int(Ask::Help) << QString();
    QTest::newRow("unknown option") << Args{"--verbose", "fw.mot"} << int(Ask::UsageError)
                                    << QStringLiteral("kvuploader: unknown option --verbose");
    QTest::newRow("--port without its value") << Args{"fw.mot", "--port"} << int(Ask::UsageError)
                                              << QStringLiteral("kvuploader: --port needs a value");
  }

  void argumentsThatAskForAText() {
    QFETCH(std::vector<std::string>, arguments);
    QFETCH(int, ask);
    QFETCH(QString, error);
    const StartChoice choice = parseStartArguments(arguments);
    QCOMPARE(int(choice.ask), ask);
    QCOMPARE(QString::fromStdString(choice.usageError), error);
    // Before the toolkit has seen the line, only the texts are looked for.
    QCOMPARE(int(textAsked(arguments)),
             ask == int(StartChoice::Ask::UsageError) ? int(StartChoice::Ask::Window) : ask);
  }

  void theWindowOpensWithTheCommandLinesChoice() {
    kvtest::GuiSandbox sandbox;
    const QString image = sandbox.writeImage(3);
    CKVuploaderDlg dlg;
    // Index 6 is COM7. No such port is added to the sandbox, so a port from the command line is
    // shown without being looked for.
    dlg.setStartChoice({image.toStdString(), 6});
    dlg.OnInitDialog();
    QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), image);
    QCOMPARE(dlg.m_comboComPort->currentText(), QStringLiteral("COM7"));
    // The edit box and the job must agree, as the box only shows the path while Start works from
    // g_job.
    QCOMPARE(QString::fromStdString(g_job.m_strMotPath), image);
    QVERIFY(g_job.m_bMotChosen);
  }

  // The folder of the last file chosen, the port of the last Start: chosen at
  // the next start of the program while they still exist.
  void theLastFolderAndPortAreRemembered() {
    kvtest::GuiSandbox sandbox;
    kvtest::PtyMaster device;
    // Both names lead to the same pty, which only has to exist; the scripted device below is what
    // answers the update.
    sandbox.addPort(4, QString::fromStdString(device.slavePath()));
    sandbox.addPort(9, QString::fromStdString(device.slavePath()));
    const QString folder = sandbox.pathOf(QStringLiteral("firmware"));
    QVERIFY(QDir().mkpath(folder));
    const QString image = sandbox.writeImage(2);
    QVERIFY(QFile::copy(image, folder + QStringLiteral("/fw.mot")));
    {
      kvtest::ScopedVirtualClock clock;
      kvtest::DeviceScript script;
      // Must equal the lines written by writeImage(2) above, since the device gives its verdict
      // after this line and not before.
      script.imageLines = 2;
      kvtest::ScriptedDevice scripted(*clock, script);
      // Declared last in its block, so it is destroyed before the device and the clock it ran on.
      CKVuploaderDlg dlg;
      dlg.OnInitDialog();
      QCOMPARE(dlg.m_comboComPort->currentIndex(), -1);  // two ports: none chosen
      sandbox.m_openAnswer = folder + QStringLiteral("/fw.mot");
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
      // m_openFolder is the folder the file dialog was asked to start in; nothing is remembered at
      // the first Open.
      QVERIFY(sandbox.m_openFolder.isEmpty());
      // Index 8 is COM9. Picking it is not enough to have it remembered: the click on Start below
      // does that.
      dlg.m_comboComPort->setCurrentIndex(8);
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);
    }
    {
      CKVuploaderDlg dlg;
      dlg.OnInitDialog();
      // COM4 and COM9 both still exist, so COM9 can come only from the remembered port and not
      // from the rule for a single port.
      QCOMPARE(dlg.m_comboComPort->currentText(), QStringLiteral("COM9"));
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
      QCOMPARE(sandbox.m_openFolder, folder);
    }
    // Gone by the next start: neither is chosen (COM4 is, as the only port).
    sandbox.removePort(9);
    // Only the copy goes with the folder; the dialog's next Open must then fall back to no folder
    // at all.
    QVERIFY(QDir(folder).removeRecursively());
    {
      CKVuploaderDlg dlg;
      dlg.OnInitDialog();
      QCOMPARE(dlg.m_comboComPort->currentText(), QStringLiteral("COM4"));
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
      QVERIFY(sandbox.m_openFolder.isEmpty());
    }
  }

  // An image among the files dropped (.mot, .s19, .srec, as the file
  // argument takes them) is chosen as Open would choose it. Other files are
  // refused while they are dragged, so the sender never hears of a drop.
  void aDroppedImageIsChosen() {
    kvtest::GuiSandbox sandbox;
    const QString image = sandbox.writeImage(2, QStringLiteral("FW.MOT"));
    const QString notes = sandbox.writeFile(QStringLiteral("notes.txt"), "text");
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.m_comboComPort->setCurrentIndex(3);
    QVERIFY(dlg.acceptDrops());
    bool dragAccepted = false;
    bool dropAccepted = false;
    const auto drop = [&dlg, &dragAccepted, &dropAccepted](const QStringList& paths) {
      QMimeData data;
      QList<QUrl> urls;
      for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
      }
      data.setUrls(urls);
      // As the window system hands a drop on: entered first, then dropped.
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &enter);
      dragAccepted = enter.isAccepted();
      QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &event);
      dropAccepted = event.isAccepted();
    };
    drop({notes});
    QVERIFY(!dragAccepted);
    QVERIFY(!dropAccepted);
    QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), QString());
    QVERIFY(sandbox.m_messages.empty());
    // A drop that comes all the same (a window system that cannot refuse a
    // drag): a box says why nothing was chosen.
    dlg.OnDropFiles({notes.toStdString()});
    QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), QString());
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text,
             QStringLiteral("MOTファイル (.mot, .s19, .srec) ではないため、選びませんでした"));
    QCOMPARE(sandbox.m_messages[0].detail, QStringLiteral("notes.txt"));
    drop({notes, image});
    QVERIFY(dragAccepted);
    QVERIFY(dropAccepted);
    QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), image);
    QCOMPARE(QString::fromStdString(g_job.m_strMotPath), image);
    QCOMPARE(dlg.m_comboComPort->currentIndex(), 3);
    for (const QString& name : {QStringLiteral("fw.s19"), QStringLiteral("FW.Srec")}) {
      const QString other = sandbox.writeImage(2, name);
      drop({other});
      QVERIFY(dragAccepted);
      QCOMPARE(controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH)->text(), other);
    }
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
  }

  void aPortAddedWhileRunningShowsWhenTheListOpens() {
    kvtest::GuiSandbox sandbox;
    kvtest::PtyMaster device;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    // COM2 is picked although no such port exists; the list holds the names either way, and a note
    // marks those that are present.
    dlg.m_comboComPort->setCurrentIndex(1);
    // Item 4 is COM5. A null note means that no device was found for it when the list was last
    // read.
    QVERIFY(dlg.m_comboComPort->itemData(4, kvui::kDropDownNoteRole).isNull());
    // Added after OnInitDialog, so the list already read knows nothing of it until the popup makes
    // it read the ports again.
    sandbox.addPort(5, QString::fromStdString(device.slavePath()));
    dlg.m_comboComPort->showPopup();
    QCOMPARE(dlg.m_comboComPort->itemData(4, kvui::kDropDownNoteRole).toString(),
             QString::fromStdString(device.slavePath()));
    QCOMPARE(dlg.m_comboComPort->currentIndex(), 1);  // the choice stays
    dlg.m_comboComPort->hidePopup();
  }
};

KV_GUI_TEST(StartChoiceTest);

#include "start_choice_test.moc"
