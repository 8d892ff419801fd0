#include "kvuploader_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>

#include "about_dlg.h"
#include "messages.h"
#include "mot_file_chooser.h"
#include "progres.h"
#include "system_menu.h"
#include "ui_support.h"
#include "update_job.h"
#include "update_session.h"

namespace {

constexpr int kPortCount = 256;

// The line under a failed start's message: which file or port it was about.
QString startFailureDetail(const UpdateRequest& request, const UpdateOutcome& outcome) {
  switch (outcome.start) {
    case StartOutcome::NoImage:
      // The image's reason under the image, the log's under the log.
      if (!outcome.imageError.empty() || outcome.logError.empty()) {
        QString detail = QString::fromStdString(request.image.value_or(std::string()));
        return outcome.imageError.empty()
                   ? detail
                   : detail + QStringLiteral(": ") + QString::fromStdString(outcome.imageError);
      }
      return QString::fromStdString(g_job.m_strLogPath + ": " + outcome.logError);
    case StartOutcome::PortOpenFailed: {
      QString detail = QString::fromStdString(request.port.value_or(std::string()));
      if (!outcome.device.empty()) {
        detail += QStringLiteral(" (%1)").arg(QString::fromStdString(outcome.device));
      }
      if (!outcome.portError.empty()) {
        detail += QStringLiteral(": ") + QString::fromStdString(outcome.portError);
      }
      return detail;
    }
    case StartOutcome::CommandFailed:
      return QString::fromStdString(request.port.value_or(std::string()));
    case StartOutcome::Ready:
    case StartOutcome::NoPortSelected:
      return {};
  }
  return {};
}

}  // namespace

CKVuploaderDlg::CKVuploaderDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_hIcon(kvui::applicationIcon()),
      m_controls(kvui::buildDialog(*this, res::mainDialog())) {
  m_comboComPort = m_controls.get<QComboBox>(IDC_COMBO_COMPORT);
  m_editMotPath = m_controls.get<QLineEdit>(IDC_EDIT_MOTPATH);
  connect(m_controls.get<QPushButton>(res::kIdCancel), &QPushButton::clicked, this,
          &CKVuploaderDlg::OnBnClickedClose);
  connect(m_controls.get<QPushButton>(IDC_START), &QPushButton::clicked, this,
          &CKVuploaderDlg::OnBnClickedStart);
  connect(m_controls.get<QPushButton>(IDC_OPEN), &QPushButton::clicked, this,
          &CKVuploaderDlg::OnBnClickedOpen);
}

int CKVuploaderDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CKVuploaderDlg::OnInitDialog() {
  UpdateData(false);
  addAboutItem();
  setWindowIcon(m_hIcon);
  for (int n = 1; n <= kPortCount; ++n) {
    m_comboComPort->addItem(QStringLiteral("COM%1").arg(n));
  }
  UpdateData(false);
  // The first control in tab order (Open) has the focus when the window opens.
  m_controls.inTabOrder().first()->setFocus();
  return true;
}

void CKVuploaderDlg::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strMotPathText = m_editMotPath->text();
    m_nComIndex = m_comboComPort->currentIndex();
    return;
  }
  m_editMotPath->setText(m_strMotPathText);
  const bool inList = m_nComIndex >= 0 && m_nComIndex < m_comboComPort->count();
  m_comboComPort->setCurrentIndex(inList ? m_nComIndex : -1);
}

void CKVuploaderDlg::addAboutItem() {
  const QString text = QString::fromUtf8(res::loadString(IDS_ABOUTBOX));
  if (text.isEmpty()) {
    return;
  }
  if (kvui::programOwnsSystemMenu()) {
    kvui::appendSystemMenuItem(winId(), IDM_ABOUTBOX, text.toStdU16String());
    return;
  }
  // Here the window manager owns the system menu: the same item goes into the
  // window's context menu.
  auto* about = new QAction(text, this);
  connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool CKVuploaderDlg::OnSysCommand(unsigned commandId) {
  if ((commandId & 0xFFF0) != IDM_ABOUTBOX) {
    return false;
  }
  CAboutDlg about(this);
  about.exec();
  return true;
}

bool CKVuploaderDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  unsigned command = 0;
  if (kvui::systemCommandOf(message, command) && OnSysCommand(command)) {
    *result = 0;
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}

void CKVuploaderDlg::OnBnClickedClose() {
  reject();
}

void CKVuploaderDlg::OnBnClickedOpen() {
  CMotFileChooser chooser(this);
  chooser.Choose(&m_bFileChosen);
  // Writing the members back below also selects m_nComIndex in the list; take
  // the user's live pick first, so that choosing a file keeps the port.
  m_nComIndex = m_comboComPort->currentIndex();
  m_strMotPathText = chooser.m_strPathName;
  UpdateData(false);
  m_image.reset();
  if (m_bFileChosen) {
    m_image = chooser.m_strPathName.toStdString();
  }
  noteImageChoice(m_image);
}

void CKVuploaderDlg::OnBnClickedStart() {
  // The engine opens the files before it looks at the port; reading the
  // selection first changes nothing, as nothing else runs in between.
  UpdateData(true);
  UpdateRequest request;
  request.image = m_image;
  if (m_nComIndex >= 0) {
    request.port = m_comboComPort->itemText(m_nComIndex).toStdString();
  }
  const UpdateOutcome outcome = startUpdate(request);
  if (outcome.start != StartOutcome::Ready) {
    kvui::appMessageBox(this, QString::fromUtf8(startFailureMessage(outcome.start)),
                        startFailureDetail(request, outcome));
    return;
  }
  PROGRES progress(this);
  progress.DoModal();
}
