#pragma once
// Builds a window from its layout in dialog units: the dialog font (with a
// Japanese-capable stand-in where the named font is missing), the conversion
// to pixels with that font's base units, and one Qt widget per control, in tab
// order.

#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QWidget>

#include "app/res/dialog_templates.h"

class QDialog;

namespace kvui {

// Used where a layout's font is not installed (Debian: fonts-noto-cjk).
inline constexpr char kFallbackFontFamily[] = "Noto Sans CJK JP";

struct BaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels
};

// The font named by a layout, or the fallback where the machine lacks it.
QFont dialogFont(const char* family, int pointSize);
// Average width of the 52 Latin letters and the line height, as the classic
// dialog managers measure them.
BaseUnits dialogBaseUnits(const QFont& font);
// x and width times base x / 4, y and height times base y / 8, rounded.
QRect toPixels(const QRect& dialogUnits, BaseUnits units);

class DialogControls {
 public:
  // The control with the template id `id` (ids of -1 are not kept).
  template <class Widget>
  Widget* get(int id) const {
    return qobject_cast<Widget*>(m_byId.value(id));
  }
  const QList<QWidget*>& inTabOrder() const { return m_all; }

 private:
  friend DialogControls buildDialog(QDialog& dialog, const res::DialogTemplate& layout);
  QHash<int, QWidget*> m_byId;
  QList<QWidget*> m_all;
};

// Caption, font and fixed size of `dialog` from the layout, and its controls.
DialogControls buildDialog(QDialog& dialog, const res::DialogTemplate& layout);

}  // namespace kvui
