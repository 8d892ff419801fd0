#include "app/qt/qt_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include "app/qt/drop_down_box.h"
#include "app/qt/drop_down_qt.h"
#include "app/qt/ui_support.h"

namespace kvui {
namespace {

// No minimise or maximise box. A window that cannot be closed asks the
// window manager for no close function: it greys or drops the close box.
Qt::WindowFlags windowFlagsOf(res::DialogFrame frame) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (frame != res::DialogFrame::CloseDisabled) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  return flags;
}

constexpr int kBusyPollMs = 10;

// Paint, timer and other events fall to the default and pass, so the window keeps drawing and the
// polling in waitBusy() goes on.
bool isUserAction(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close:  // the window manager's close box
      return true;
    default:
      return false;
  }
}

// Eats the user's actions in every window of the program while it is there.
// Dropped, not held back: a click on Start that ran once the wait is over
// would begin a second update.
class InputBlocker final : public QObject {
 public:
  // A filter on the application object sees events before their receivers do, whichever window
  // they belong to. Destroying the blocker removes it.
  InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // True ends the event's delivery here.
    return isUserAction(event->type());
  }
};

}  // namespace

// The handler is only bound as a reference here, and the connected lambdas call it later. get()
// yields null when the id belongs to another kind of control, so each template entry connects just
// the signals it has. The id is copied because the lambdas outlive the loop.
QtDialog::QtDialog(QWidget* parent, const res::DialogTemplate& layout, DialogHandler& handler)
    : QDialog(parent, windowFlagsOf(layout.frame)),
      m_logic(handler),
      m_controls(buildDialog(*this, layout)) {
  for (const res::ControlTemplate& control : layout.controls) {
    if (auto* button = m_controls.get<QPushButton>(control.id)) {
      const int id = control.id;
      connect(button, &QPushButton::clicked, this, [this, id] { logic().OnCommand(id); });
    }
    if (auto* list = m_controls.get<DropDownBox>(control.id)) {
      const int id = control.id;
      connect(list, &DropDownBox::aboutToShowPopup, this, [this, id] { logic().OnDropDown(id); });
    }
  }
}

// Attaching on each access, not in the constructor, lets a derived class pass a handler member
// that is not constructed yet. Calls to the handler should go through here, so that it has its
// window.
DialogHandler& QtDialog::logic() {
  m_logic.attach(*this);
  return m_logic;
}

int QtDialog::DoModal() {
  // The logic sets the window up before exec() shows it. The value returned is the one endDialog()
  // hands to done().
  logic().OnCreate();
  OnInitDialog();
  return exec();
}

bool QtDialog::OnInitDialog() {
  const bool defaultFocus = logic().OnInitDialog();
  // True from the logic asks for the default focus, the first control in tab order; on false the
  // focus stays as the logic left it.
  if (defaultFocus && !m_controls.inTabOrder().isEmpty()) {
    m_controls.inTabOrder().first()->setFocus();
  }
  return defaultFocus;
}

std::string QtDialog::controlText(int id) const {
  if (const auto* edit = m_controls.get<QLineEdit>(id)) {
    return edit->text().toStdString();
  }
  if (const auto* label = m_controls.get<QLabel>(id)) {
    return label->text().toStdString();
  }
  const auto* button = m_controls.get<QPushButton>(id);
  // An id that is no edit, label or button reads as an empty string.
  return button ? button->text().toStdString() : std::string();
}

void QtDialog::setControlText(int id, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (auto* edit = m_controls.get<QLineEdit>(id)) {
    edit->setText(shown);
  } else if (auto* label = m_controls.get<QLabel>(id)) {
    label->setText(shown);
  } else if (auto* button = m_controls.get<QPushButton>(id)) {
    button->setText(shown);
  }
}

void QtDialog::addComboEntry(int id, const std::string& text) {
  // The combo, progress and mark calls use the found control unchecked, so the id must name one of
  // that kind in this window.
  m_controls.get<QComboBox>(id)->addItem(QString::fromStdString(text));
}

int QtDialog::comboSelection(int id) const {
  return m_controls.get<QComboBox>(id)->currentIndex();
}

void QtDialog::setComboSelection(int id, int index) {
  QComboBox* combo = m_controls.get<QComboBox>(id);
  // An index outside the list clears the selection: with 3 entries, 2 is kept, while 3 and -5 both
  // become -1.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void QtDialog::markComboEntry(int id, int index, const std::string& note) {
  markDropDownEntry(*m_controls.get<QComboBox>(id), index, QString::fromStdString(note));
}

void QtDialog::clearComboMarks(int id) {
  clearDropDownMarks(*m_controls.get<QComboBox>(id));
}

void QtDialog::removeComboEntriesFrom(int id, int index) {
  QComboBox* combo = m_controls.get<QComboBox>(id);
  while (combo->count() > index) {
    combo->removeItem(combo->count() - 1);
  }
}

std::string QtDialog::comboEntry(int id, int index) const {
  return m_controls.get<QComboBox>(id)->itemText(index).toStdString();
}

void QtDialog::setFocus(int id) {
  // An inactive window gives it to the control once it is active again.
  if (auto* control = m_controls.get<QWidget>(id)) {
    control->setFocus();
  }
}

void QtDialog::setProgressRange(int id, int low, int high) {
  m_controls.get<QProgressBar>(id)->setRange(low, high);
}

void QtDialog::setProgressPosition(int id, int position) {
  m_controls.get<QProgressBar>(id)->setValue(position);
}

void QtDialog::setTimer(unsigned timerId, unsigned periodMs) {
  // A reference to the map slot, so the new timer is stored for the next call. Setting the same id
  // again restarts that timer with the new period and adds no second connection, which would
  // double the ticks.
  QTimer*& timer = m_timers[timerId];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timerId] { logic().OnTimer(timerId); });
  }
  timer->start(static_cast<int>(periodMs));
}

void QtDialog::killTimer(unsigned timerId) {
  if (const auto found = m_timers.find(timerId); found != m_timers.end()) {
    // Stopped but kept in the map, so setTimer() can start it again; an unknown id does nothing.
    found->second->stop();
  }
}

void QtDialog::setApplicationIcon() {
  setWindowIcon(applicationIcon());
}

void QtDialog::addSystemMenuItem(unsigned commandId, const std::string& text) {
  // The window manager owns the system menu here: the item goes into the
  // window's context menu instead.
  auto* item = new QAction(QString::fromStdString(text), this);
  connect(item, &QAction::triggered, this, [this, commandId] { logic().OnSysCommand(commandId); });
  addAction(item);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void QtDialog::setHelpCommand(unsigned commandId) {
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this,
          [this, commandId] { logic().OnSysCommand(commandId); });
}

void QtDialog::waitBusy(const std::function<bool()>& done,
                        const std::function<std::string()>& status) {
  const InputBlocker blocker;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Along the window's foot, left of the version text; made for the wait.
  QLabel line(this);
  line.setObjectName(kBusyStatusName);
  line.setTextFormat(Qt::PlainText);
  // Two characters in from the left and two text lines up from the foot: with a height of 200 and
  // a font height of 16 the line covers y 168 to 188.
  line.setGeometry(fontMetrics().averageCharWidth() * 2, height() - fontMetrics().height() * 2,
                   width() * 3 / 4, fontMetrics().height() + 4);
  const auto show = [&line, &status] {
    if (status) {
      line.setText(QString::fromStdString(status()));
    }
  };
  show();
  line.setVisible(static_cast<bool>(status));
  QEventLoop loop;
  QTimer poll;
  // done() runs on each tick, so it has to be quick and bear repeated calls. The status is
  // refreshed only while the wait goes on.
  connect(&poll, &QTimer::timeout, &loop, [&loop, &done, &show] {
    if (done()) {
      loop.quit();
    } else {
      show();
    }
  });
  poll.start(kBusyPollMs);
  // Work that is finished already skips the nested loop, and with it a needless first poll
  // interval.
  if (!done()) {
    loop.exec();
  }
  QApplication::restoreOverrideCursor();
}

void QtDialog::acceptDroppedFiles() {
  setAcceptDrops(true);
}

namespace {

std::vector<std::string> localFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  // Missing data counts as an empty list, and URLs that are not local files are left out.
  for (const QUrl& url : data != nullptr ? data->urls() : QList<QUrl>()) {
    if (url.isLocalFile()) {
      paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
  }
  return paths;
}

}  // namespace

// Refused in the drag: the cursor says so before the button is let go, and
// the sender is not told that a drop was taken.
void QtDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (logic().acceptsDrop(localFiles(event->mimeData()))) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void QtDialog::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = localFiles(event->mimeData());
  if (logic().acceptsDrop(paths)) {
    event->acceptProposedAction();
  } else {
    event->ignore();  // the sender keeps what it would have given up
  }
  if (!paths.empty()) {
    logic().OnDropFiles(paths);  // which says why when it takes nothing
  }
}

void QtDialog::post(std::function<void()> call) {
  // The call runs once control is back in the event loop, not inside post(). With this window as
  // its context, it is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, std::move(call));
}

void QtDialog::endDialog(int result) {
  // Cancel is 2 in the templates but Rejected is 0 in Qt, so it is translated; OK is 1, equal to
  // Accepted, and passes unchanged.
  done(result == res::kIdCancel ? QDialog::Rejected : result);
}

void QtDialog::accept() {
  // The base version is not called, so the window stays open until the logic calls endDialog().
  logic().OnCommand(res::kIdOk);
}

void QtDialog::reject() {
  logic().OnCommand(res::kIdCancel);
}

}  // namespace kvui
