/*
 * Gives combo boxes an open list that shows a note beside marked entries. setUpDropDown must run
 * first, as it installs the NoteDelegate; markDropDownEntry then stores the note as item data and
 * sets the shared column, and the delegate reads both when it paints. clearDropDownMarks removes
 * the item data but leaves the column and the list's minimum width as they are.
 */
#include "app/qt/drop_down_qt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace kvui {
namespace {

static_assert(kDropDownNoteRole == Qt::UserRole + 1);

// Paints an entry as usual, then its note, dimmed, from a column that lies
// past the widest entry text.
class NoteDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QString note = index.data(kDropDownNoteRole).toString();
    if (note.isEmpty()) {
      return;
    }
    const QRect box = option.rect.adjusted(m_column, 0, -option.fontMetrics.averageCharWidth(), 0);
    const bool selected = option.state & QStyle::State_Selected;
    // The view paints its other entries with the same painter, so the pen must be put back.
    painter->save();
    painter->setPen(
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(note, Qt::ElideMiddle, box.width()));
    painter->restore();
  }

  // Pixels from an entry's left edge, shared by all notes so that they line up.
  int m_column = 0;
};

}  // namespace

void setUpDropDown(QComboBox& list) {
  // Styles that open the list as a menu over the box (Fusion among them)
  // ignore the visible count and let 256 entries fill the screen.
  list.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  list.setMaxVisibleItems(kDropDownVisibleItems);
  // The list is the delegate's parent and so deletes it.
  list.setItemDelegate(new NoteDelegate(&list));
}

void markDropDownEntry(QComboBox& list, int index, const QString& note) {
  QFont bold = list.font();
  bold.setBold(true);
  list.setItemData(index, bold, Qt::FontRole);
  list.setItemData(index, note, Qt::ToolTipRole);
  list.setItemData(index, note, kDropDownNoteRole);
  auto* delegate = dynamic_cast<NoteDelegate*>(list.itemDelegate());
  // Without setUpDropDown there is no note column; the bold font and the tooltip still apply.
  if (!delegate) {
    return;
  }
  const QFontMetrics metrics(bold);
  int widest = 0;
  for (int i = 0; i < list.count(); ++i) {
    // Measured in bold, the font of marked entries.
    widest = std::max(widest, metrics.horizontalAdvance(list.itemText(i)));
  }
  const int gap = 3 * metrics.averageCharWidth();
  // With a widest entry of 60 and an average character of 8, gap is 24 and the column starts at
  // 108.
  delegate->m_column = widest + 2 * gap;
  QAbstractItemView* view = list.view();
  const int wanted = delegate->m_column + metrics.horizontalAdvance(note) + gap +
                     view->verticalScrollBar()->sizeHint().width();
  // Only ever widens, so a short note marked later does not cut off a longer one.
  view->setMinimumWidth(std::max(view->minimumWidth(), wanted));
}

void clearDropDownMarks(QComboBox& list) {
  for (int i = 0; i < list.count(); ++i) {
    for (int role : {int(Qt::FontRole), int(Qt::ToolTipRole), kDropDownNoteRole}) {
      // An invalid QVariant returns the role to its default.
      list.setItemData(i, QVariant(), role);
    }
  }
}

}  // namespace kvui
