// The main window: its controls, Open and a cancelled Open, the kept port
// pick, the keys, and the about item.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/logic/kvuploader_app.h"
#include "app/qt/about_dlg.h"
#include "app/qt/kvuploader_dlg.h"
#include "engine/update_job.h"
#include "tests/app/gui_sandbox.h"
#include "tests/app/gui_test_registry.h"

using kvtest::controlById;

namespace {

// Drives the main dialog with key and mouse events and checks the outcome in its widgets, in the
// sandbox's record of file dialogs and message boxes, and in the global g_job. A GuiSandbox is
// built before the window in every test, so it also outlives it. Tests that make the dialog
// themselves call OnInitDialog before touching its controls; the close box test leaves that to the
// application object. A modal window blocks the test's own code, so a test that meets one arms a
// QTimer first and inspects or closes the window from the callback.
QStringList labelTexts(const QWidget& window) {
  QStringList texts;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    texts << label->text();
  }
  return texts;
}

// The controls the Tab key visits, from `first` round to it again.
QList<QWidget*> tabChain(QWidget* first) {
  // Qt's focus chain is a ring that also holds labels and the window itself, hence the filter and
  // the stop on coming back to `first`, which is listed unchecked. Visibility is left out of the
  // filter because the caller never shows its window, so isVisible() would be false for every
  // control.
  QList<QWidget*> chain{first};
  for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w != first->window()) {
      chain << w;
    }
  }
  return chain;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheTemplatesControls() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();

    QCOMPARE(dlg.windowTitle(), QStringLiteral("Stellan-KQ F/Wアップローダー"));
    auto* open = controlById<QPushButton>(dlg, IDC_OPEN);
    auto* close = controlById<QPushButton>(dlg, res::kIdCancel);
    auto* start = controlById<QPushButton>(dlg, IDC_START);
    auto* path = controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH);
    QCOMPARE(open->text(), QStringLiteral("開く"));
    QCOMPARE(close->text(), QStringLiteral("閉じる"));
    QCOMPARE(start->text(), QStringLiteral("更新開始"));
    QVERIFY(open->isDefault());
    QVERIFY(!close->isDefault() && !start->isDefault());
    QVERIFY(path->isReadOnly());
    QVERIFY(path->text().isEmpty());
    QVERIFY(labelTexts(dlg).contains(QStringLiteral("COMポートを選んでください")));
    QVERIFY(labelTexts(dlg).contains(QStringLiteral("Ver 1.0")));
    // The read-only path field still takes the Tab focus, so it belongs in the expected order.
    QCOMPARE(tabChain(open), (QList<QWidget*>{open, close, start, path, dlg.m_comboComPort}));

    const Qt::WindowFlags flags = dlg.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
  }

  void listsCom1ToCom256InNumericOrder() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    QComboBox* ports = dlg.m_comboComPort;
    QVERIFY(!ports->isEditable());
    QCOMPARE(ports->count(), 256);
    for (int i = 0; i < ports->count(); ++i) {
      // Entry i must read COM(i + 1): index 0 is COM1 and index 255 is COM256. Sorting by text
      // would put COM10 ahead of COM2 and fail here. Other tests rely on this mapping when they
      // pick a port by index.
      QCOMPARE(ports->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    }
    QCOMPARE(ports->currentIndex(), -1);  // the user picks the port
  }

  void enterOpensTheFileDialogAndEscapeCloses() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    // QApplication::focusWidget() is null until a window of the program is active, so the focus
    // check has to wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), controlById<QPushButton>(dlg, IDC_OPEN));

    // The combo box has the focus here and is no push button, so Enter falls through to the
    // dialog's default button, Open.
    QTest::keyClick(dlg.m_comboComPort, Qt::Key_Return);
    QCOMPARE(sandbox.m_openDialogs, 1);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
  }

  // A push button with the focus takes Enter from the default button Open.
  void enterTriggersTheFocusedButton_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("message");  // the box it leads to; empty: none
    QTest::addColumn<bool>("stillOpen");
    // No port is picked in this row either, yet the expected message names the file: the missing
    // file is reported ahead of the missing port.
    QTest::newRow("Start") << IDC_START << QStringLiteral("MOTファイルが選択されていません")
                           << true;
    QTest::newRow("Close") << int(res::kIdCancel) << QString() << false;
  }
  void enterTriggersTheFocusedButton() {
    QFETCH(int, button);
    QFETCH(QString, message);
    QFETCH(bool, stillOpen);
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* target = controlById<QPushButton>(dlg, button);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key_Return);
    // Both rows expect 0, because Enter must reach the focused button alone, even though Open is
    // still the dialog's default.
    QCOMPARE(sandbox.m_openDialogs, 0);  // Open was not triggered
    QCOMPARE(sandbox.m_messages.size(), size_t(message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
      QCOMPARE(sandbox.m_messages[0].text, message);
    }
    QCOMPARE(dlg.isVisible(), stillOpen);
  }

  // The window manager's close box ends the main window's run, and with it
  // the program.
  void closeBoxEndsTheProgram() {
    kvtest::GuiSandbox sandbox;
    bool closed = false;
    QTimer poll;
    // InitInstance below blocks while the dialog runs, so this callback fires from inside the
    // dialog's own event loop. Ticks that come before the dialog is up find no matching modal
    // widget and do nothing.
    connect(&poll, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<CKVuploaderDlg*>(QApplication::activeModalWidget());
      if (dlg && dlg->isVisible()) {
        // Stopped before the close, so that no later tick can run this branch again and overwrite
        // `closed`.
        poll.stop();
        closed = dlg->close();
        if (dlg->isVisible()) {
          dlg->done(QDialog::Accepted);  // so that a failing test still ends
        }
      }
    });
    poll.start(5);
    CKVuploaderApp app;
    QVERIFY(!app.InitInstance());  // false: no message loop of its own follows
    QVERIFY(closed);
    // topLevelWidgets() lists hidden windows too, so a dialog that was merely hidden and not
    // destroyed would fail this check.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* w) { return qobject_cast<CKVuploaderDlg*>(w) != nullptr; }));
  }

  void openTakesThePathAndCancelForgetsIt() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    auto* path = controlById<QLineEdit>(dlg, IDC_EDIT_MOTPATH);
    const QString image = sandbox.writeImage(3);

    sandbox.m_openAnswer = image;
    // The sandbox supplies the answer in place of a user, so the click returns with the path
    // already stored and the checks can follow directly.
    QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
    QCOMPARE(sandbox.m_openFilter, QStringLiteral("mot Files (*.mot)"));
    QCOMPARE(sandbox.m_openOwner, &dlg);
    QCOMPARE(path->text(), image);
    QCOMPARE(QString::fromStdString(g_job.m_strMotPath), image);
    QVERIFY(g_job.m_bMotChosen);

    // An empty optional stands for a cancelled dialog. Cancelling must clear the field and the job
    // together; if g_job kept its path, Start could send a file the window no longer shows.
    sandbox.m_openAnswer.reset();
    QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
    QVERIFY(path->text().isEmpty());
    QVERIFY(g_job.m_strMotPath.empty());
    QVERIFY(!g_job.m_bMotChosen);

    // The earlier choice is gone: Start finds no file.
    dlg.m_comboComPort->setCurrentIndex(0);
    // With a port now picked, the missing file is what must stop the start.
    QTest::mouseClick(controlById<QPushButton>(dlg, IDC_START), Qt::LeftButton);
    QCOMPARE(sandbox.m_messages.size(), size_t(1));
    QCOMPARE(sandbox.m_messages[0].text, QStringLiteral("MOTファイルが選択されていません"));
    // The refusal has to come before any log file is created.
    QVERIFY(!sandbox.logExists());
  }

  void choosingAFileKeepsThePickedPort() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.m_comboComPort->setCurrentIndex(4);  // COM5, picked before any Start
    // Two passes: the first answers with a written image, the second with an empty optional, which
    // is a cancel. Index 4, COM5, must survive both.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(sandbox.writeImage(1)), std::optional<QString>()}) {
      sandbox.m_openAnswer = answer;
      QTest::mouseClick(controlById<QPushButton>(dlg, IDC_OPEN), Qt::LeftButton);
      QCOMPARE(dlg.m_comboComPort->currentText(), QStringLiteral("COM5"));
    }
  }

  void contextMenuOpensTheAboutBox() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    // Under this policy Qt builds the context menu from the widget's own actions, so the single
    // action checked next is the whole menu.
    QCOMPARE(dlg.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(dlg.actions().size(), 1);
    QAction* about = dlg.actions().first();
    QCOMPARE(about->text(), QStringLiteral("バージョン情報 F/Wアップローダー(&A)..."));

    QString caption;
    QStringList texts;
    bool iconShown = false;
    // Armed before trigger(), which blocks; the zero timer then fires in the about box's event
    // loop. The captured locals stay valid because trigger() returns only after the box has
    // closed, and the texts are copied out for the checks that follow.
    QTimer::singleShot(0, &dlg, [&] {
      auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
      QVERIFY(box);
      caption = box->windowTitle();
      texts = labelTexts(*box);
      for (const QLabel* label : box->findChildren<QLabel*>()) {
        iconShown = iconShown || !label->pixmap().isNull();
      }
      QVERIFY(controlById<QPushButton>(*box, res::kIdOk)->isDefault());
      QTest::keyClick(box, Qt::Key_Return);
    });
    about->trigger();  // returns when the box is closed
    QCOMPARE(caption, QStringLiteral("バージョン情報 Stellan-KV F/Wアップローダ"));
    QVERIFY(texts.contains(QStringLiteral("Stellan-KQ F/Wアップローダ Version 1.0")));
    QVERIFY(iconShown);
    QVERIFY(!QApplication::activeModalWidget());
  }

  void helpKeyOpensTheAboutBox() {
    kvtest::GuiSandbox sandbox;
    CKVuploaderDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QString caption;
    // Armed ahead of the key press for the same reason. If F1 opens no about box, `caption` stays
    // empty and the comparison fails.
    QTimer::singleShot(0, &dlg, [&] {
      if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
        caption = box->windowTitle();
        box->reject();
      }
    });
    QTest::keyClick(&dlg, Qt::Key_F1);
    QCOMPARE(caption, QStringLiteral("バージョン情報 Stellan-KV F/Wアップローダ"));
  }
};

KV_GUI_TEST(MainWindowTest);

#include "main_window_test.moc"
