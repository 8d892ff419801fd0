// The three windows as built on this machine: the dialog fonts (or a
// Japanese-capable stand-in), every control inside its window, no two
// overlapping, and no text cut off.

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/qt/about_dlg.h"
#include "app/qt/dialog_builder.h"
#include "app/qt/kvuploader_dlg.h"
#include "app/qt/progres.h"
#include "tests/app/gui_test_registry.h"

// Lets the template pointer serve as a column type for addColumn() and QFETCH; it has to come
// before both uses.
Q_DECLARE_METATYPE(const res::DialogTemplate*)

namespace {

// Builds a window without showing it. Any id other than the two named gives the progress window,
// so a new template needs a case of its own.
std::unique_ptr<QDialog> makeWindow(int templateId) {
  switch (templateId) {
    case IDD_KVUPLOADER_DIALOG: {
      auto dlg = std::make_unique<CKVuploaderDlg>();
      dlg->OnInitDialog();
      return dlg;
    }
    case IDD_ABOUTBOX:
      return std::make_unique<CAboutDlg>();
    default:
      return std::make_unique<PROGRES>();
  }
}

// Every text shown in `window`, with the width and height it has.
struct ShownText {
  QString text;
  QRect rect;
  int margin;  // room the control's frame takes
};

QList<ShownText> shownTexts(const QWidget& window) {
  QList<ShownText> texts;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    // Labels without text have nothing to cut off, so they are left out.
    if (!label->text().isEmpty()) {
      texts.append({label->text(), label->geometry(), 0});
    }
  }
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    // The 8 is added once to the text width, for both sides together: a text 52 wide needs a
    // button at least 60 wide.
    texts.append({button->text(), button->geometry(), 8});
  }
  return texts;
}

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void nothingClippedOrOverlapping_data() {
    QTest::addColumn<const res::DialogTemplate*>("layout");
    QTest::newRow("main window") << &res::mainDialog();
    QTest::newRow("about box") << &res::aboutDialog();
    QTest::newRow("progress window") << &res::progressDialog();
  }

  void nothingClippedOrOverlapping() {
    QFETCH(const res::DialogTemplate*, layout);
    const std::unique_ptr<QDialog> window = makeWindow(layout->id);

    const QString wanted = QString::fromUtf8(layout->fontFamily);
    // Chooses the expected family by what is installed, so the test holds with or without the
    // dialog font.
    const QString family =
        QFontDatabase::hasFamily(wanted) ? wanted : QString::fromUtf8(kvui::kFallbackFontFamily);
    QCOMPARE(window->font().family(), family);
    QCOMPARE(window->font().pointSize(), layout->pointSize);
    QCOMPARE(window->windowTitle(), QString::fromUtf8(layout->caption));

    // Direct children only, so that widgets inside a composite control are not counted against the
    // template's list.
    const QWidgetList controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), qsizetype(layout->controls.size()));
    for (const QWidget* control : controls) {
      // Both rectangles are in the window's own coordinates, so no mapping is needed.
      QVERIFY2(window->rect().contains(control->geometry()),
               qPrintable(control->objectName() + " leaves the window"));
      for (const QWidget* other : controls) {
        // A control always intersects itself, hence the first condition. Controls that merely
        // touch pass: one covering x 0 to 9 does not intersect one starting at 10.
        QVERIFY2(control == other || !control->geometry().intersects(other->geometry()),
                 qPrintable(control->objectName() + " overlaps " + other->objectName()));
      }
    }

    const QFontMetrics metrics(window->font());
    for (const ShownText& shown : shownTexts(*window)) {
      QVERIFY2(metrics.horizontalAdvance(shown.text) + shown.margin <= shown.rect.width(),
               qPrintable(shown.text + " is cut off"));
      QVERIFY2(metrics.height() <= shown.rect.height(), qPrintable(shown.text + " is cut off"));
      // Goes by whole code points, so a character stored as a surrogate pair is looked up once,
      // not as two halves.
      for (char32_t c : shown.text.toUcs4()) {
        QVERIFY2(metrics.inFontUcs4(c), qPrintable(shown.text + " has a glyph the font lacks"));
      }
    }
  }
};

KV_GUI_TEST(LayoutTest);

#include "layout_test.moc"
