#include "kvuploader_dlg_logic.h"

#include "dialog_templates.h"
#include "mot_file_chooser.h"
#include "toolkit.h"
#include "update_job.h"
#include "update_session.h"

namespace {

constexpr int kPortCount = 256;

}  // namespace

bool KVuploaderDlgLogic::OnInitDialog() {
  UpdateData(false);
  if (const std::string about = res::loadString(IDS_ABOUTBOX); !about.empty()) {
    window().addSystemMenuItem(IDM_ABOUTBOX, about);
  }
  window().setApplicationIcon();
  for (int n = 1; n <= kPortCount; ++n) {
    window().addComboEntry(IDC_COMBO_COMPORT, "COM" + std::to_string(n));
  }
  UpdateData(false);
  return true;  // the first control in tab order (Open) gets the focus
}

void KVuploaderDlgLogic::OnCommand(int id) {
  switch (id) {
    case res::kIdCancel:
      OnBnClickedClose();
      break;
    case IDC_START:
      OnBnClickedStart();
      break;
    case IDC_OPEN:
      OnBnClickedOpen();
      break;
    default:
      break;
  }
}

void KVuploaderDlgLogic::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strMotPathText = window().controlText(IDC_EDIT_MOTPATH);
    m_nComIndex = window().comboSelection(IDC_COMBO_COMPORT);
    return;
  }
  window().setControlText(IDC_EDIT_MOTPATH, m_strMotPathText);
  window().setComboSelection(IDC_COMBO_COMPORT, m_nComIndex);
}

bool KVuploaderDlgLogic::OnSysCommand(unsigned commandId) {
  if ((commandId & 0xFFF0) != IDM_ABOUTBOX) {
    return false;
  }
  kvui::runAboutBox(window());
  return true;
}

void KVuploaderDlgLogic::OnBnClickedClose() {
  window().endDialog(res::kIdCancel);
}

void KVuploaderDlgLogic::OnBnClickedOpen() {
  CMotFileChooser chooser(&window());
  chooser.Choose(&m_bFileChosen);
  // Writing the members back below also selects m_nComIndex in the list; take
  // the user's live pick first, so that choosing a file keeps the port.
  m_nComIndex = window().comboSelection(IDC_COMBO_COMPORT);
  m_strMotPathText = chooser.m_strPathName;
  UpdateData(false);
  rememberImage(chooser.m_strPathName, m_bFileChosen);
}

void KVuploaderDlgLogic::OnBnClickedStart() {
  // The engine opens the files before it looks at the port; reading the
  // selection first changes nothing, as nothing else runs in between.
  UpdateData(true);
  std::optional<std::string> comPort;
  if (m_nComIndex >= 0) {
    comPort = window().comboEntry(IDC_COMBO_COMPORT, m_nComIndex);
  }
  const StartOutcome outcome = startWithPort(comPort);
  if (outcome != StartOutcome::Ready) {
    kvui::appMessageBox(&window(), startFailureMessage(outcome), startFailureDetail(outcome));
    return;
  }
  kvui::runProgressWindow(window());
}

void KVuploaderDlgLogic::rememberImage(const std::string& path, bool chosen) {
  g_job.m_strMotPath = path;
  g_job.m_bMotChosen = chosen;
}

StartOutcome KVuploaderDlgLogic::startWithPort(const std::optional<std::string>& comPort) {
  return startUpdate(g_job.m_strMotPath, g_job.m_bMotChosen, comPort);
}

// The line under a failed start's message: which file or port it was about.
std::string KVuploaderDlgLogic::startFailureDetail(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::NoImage:
      return g_job.m_bMotChosen ? g_job.m_strMotPath : std::string();
    case StartOutcome::PortOpenFailed: {
      std::string detail = g_job.m_strComPort;
      if (!g_job.m_portOpen.devicePath.empty()) {
        detail += " (" + g_job.m_portOpen.devicePath + ")";
      }
      if (!g_job.m_portOpen.message.empty()) {
        detail += ": " + g_job.m_portOpen.message;
      }
      return detail;
    }
    case StartOutcome::CommandFailed:
      return g_job.m_strComPort;
    default:
      return {};
  }
}
