/*
 * Turns a template in dialog units into Qt widgets at fixed pixel positions. buildDialog sets the
 * font first, because the base units that scale the window and its controls are measured from it;
 * each control is then created, placed and, if it has an id, filed under it. The widgets are
 * children of the dialog, which deletes them, so the returned DialogControls must not be used
 * after the dialog is gone.
 */
#include "app/qt/dialog_builder.h"

#include <QComboBox>

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include "app/qt/drop_down_box.h"

#include "app/qt/drop_down_qt.h"
#include "app/qt/ui_support.h"

namespace kvui {
namespace {

// Icons are drawn at their own size, whatever the template's box.
constexpr int kIconPixels = 32;

// Rounds to the nearest integer, halves away from zero, for a positive denominator: 5 * 2 / 4 is
// (10 + 2) / 4 = 3, and -5 * 2 / 4 is (-10 - 2) / 4 = -3. The product is 64 bits wide, so it
// cannot overflow.
int mulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

// A static text whose words do not fit its box would be cut off. The boxes
// were sized for a font with narrower kana than the fallback, so a label grows
// to its text instead.
void fitLabel(QLabel& label) {
  const QFontMetrics metrics(label.font());
  const QSize needed(metrics.horizontalAdvance(label.text()) + 1, metrics.height());
  // Takes the larger of each dimension, so a label never gets smaller than its template box.
  label.resize(label.size().expandedTo(needed));
}

QWidget* createControl(const res::ControlTemplate& control, QDialog& dialog) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case res::ControlKind::DefaultButton:
    case res::ControlKind::Button: {
      auto* button = new QPushButton(text, &dialog);
      button->setDefault(control.kind == res::ControlKind::DefaultButton);
      return button;
    }
    case res::ControlKind::ReadOnlyEdit: {
      auto* edit = new QLineEdit(text, &dialog);
      edit->setReadOnly(true);
      return edit;
    }
    case res::ControlKind::DropDownList: {
      auto* list = new DropDownBox(&dialog);
      setUpDropDown(*list);
      return list;
    }
    case res::ControlKind::Label:
    case res::ControlKind::LabelNoWrap:
    case res::ControlKind::LabelNoPrefix: {
      auto* label = new QLabel(text, &dialog);
      // Left to itself, QLabel would render text that looks like markup as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case res::ControlKind::Icon: {
      auto* icon = new QLabel(&dialog);
      icon->setPixmap(applicationIcon().pixmap(kIconPixels, kIconPixels));
      return icon;
    }
    case res::ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(&dialog);
      bar->setTextVisible(false);
      bar->setValue(0);
      return bar;
    }
  }
  // Reached only by a kind without a case above. buildDialog dereferences the result, so a new
  // kind needs its case here.
  return nullptr;
}

void place(QWidget& widget, const res::ControlTemplate& control, BaseUnits units) {
  QRect rect = toPixels(QRect(control.x, control.y, control.cx, control.cy), units);
  switch (control.kind) {
    case res::ControlKind::DropDownList:
      // A drop-down list's template height is that of its open list; closed,
      // it is one line high.
      rect.setHeight(widget.sizeHint().height());
      break;
    case res::ControlKind::Icon:
      rect.setSize(rect.size().expandedTo(QSize(kIconPixels, kIconPixels)));
      break;
    default:
      break;
  }
  widget.setGeometry(rect);
  // An icon is a QLabel too, so the cast alone does not tell; the template's kind is asked as
  // well.
  if (auto* label = qobject_cast<QLabel*>(&widget); label && res::isLabel(control.kind)) {
    fitLabel(*label);
  }
}

}  // namespace

QFont dialogFont(const char* family, int pointSize) {
  const QString name = QString::fromUtf8(family);
  // Given a missing family, QFont would silently pick a substitute of its own, perhaps one without
  // Japanese glyphs.
  QFont font(QFontDatabase::hasFamily(name) ? name : QString::fromUtf8(kFallbackFontFamily),
             pointSize);
  return font;
}

BaseUnits dialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // width / 26 is twice the average of the 52 letters; adding 1 before halving rounds it. A width
  // of 390 gives 15, then 16 / 2 = 8, for an average of 7.5.
  return {(width / 26 + 1) / 2, metrics.height()};
}

// With base units of 8 by 16, a box 50 wide and 14 high becomes 100 by 28 pixels.
QRect toPixels(const QRect& dialogUnits, BaseUnits units) {
  return QRect(mulDiv(dialogUnits.x(), units.x, 4), mulDiv(dialogUnits.y(), units.y, 8),
               mulDiv(dialogUnits.width(), units.x, 4), mulDiv(dialogUnits.height(), units.y, 8));
}

DialogControls buildDialog(QDialog& dialog, const res::DialogTemplate& layout) {
  dialog.setWindowTitle(QString::fromUtf8(layout.caption));
  // The controls inherit this font, and fitLabel measures with it, so it must be in place before
  // they are created.
  dialog.setFont(dialogFont(layout.fontFamily, layout.pointSize));
  const BaseUnits units = dialogBaseUnits(dialog.font());
  dialog.setFixedSize(toPixels(QRect(0, 0, layout.cx, layout.cy), units).size());
  DialogControls controls;
  // Created in template order, which is also Qt's tab order.
  for (const res::ControlTemplate& control : layout.controls) {
    QWidget* widget = createControl(control, dialog);
    place(*widget, control, units);
    controls.m_all.append(widget);
    // A control without an id still takes its place in the tab order, but get() cannot find it.
    if (control.id != res::kNoId) {
      widget->setObjectName(QString::number(control.id));
      controls.m_byId.insert(control.id, widget);
    }
  }
  return controls;
}

}  // namespace kvui
