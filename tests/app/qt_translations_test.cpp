// Qt's own dialogs and menus in Japanese once the program has loaded Qt's
// catalogue (Debian package qt6-translations-l10n).

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <memory>

#include "app/qt/qt_translations.h"
#include "tests/app/gui_test_registry.h"

namespace {

QStringList actionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) {
      texts << action->text().section(u'\t', 0, 0);  // without the shortcut
    }
  }
  return texts;
}

}  // namespace

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(kvui::installQtTranslations()); }

  // The path field's context menu: every entry translated, none left in English.
  void textFieldContextMenuIsJapanese() {
    QLineEdit field(QStringLiteral("C:/firmware/sample.mot"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList texts = actionTexts(*menu);
    QVERIFY(!texts.isEmpty());
    for (const char* english :
         {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}) {
      QVERIFY2(!texts.contains(QString::fromLatin1(english)), english);
    }
    QVERIFY2(texts.contains(QStringLiteral("コピー(&C)")), qPrintable(texts.join(u'|')));
  }

  // Qt's own file dialog (where no desktop dialog takes its place).
  void fileDialogIsJapanese() {
    QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("mot Files (*.mot)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    const QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    QVERIFY(cancel);
    QVERIFY2(cancel->text() != QStringLiteral("Cancel"), qPrintable(cancel->text()));
    auto* lookIn = dialog.findChild<QWidget*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QVERIFY2(lookIn->property("text").toString() != QStringLiteral("Look in:"),
             qPrintable(lookIn->property("text").toString()));
  }

  // The other window tests may share this process: give them Qt's English back.
  void cleanupTestCase() {
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
};

KV_GUI_TEST(QtTranslationsTest);

#include "qt_translations_test.moc"
