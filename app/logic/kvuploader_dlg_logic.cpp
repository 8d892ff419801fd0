#include "app/logic/kvuploader_dlg_logic.h"

#include "engine/failure_details.h"
#include "app/logic/mot_file_chooser.h"
#include "app/logic/toolkit.h"
#include "app/res/dialog_templates.h"
#include "engine/update_log.h"
#include "engine/update_session.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"

#include <vector>

namespace {

constexpr int kPortCount = kv::kPortNameCount;

// Marks the entries of the ports that exist; with exactly one, that one is
// the starting choice (the window leaves the start's selection to us).
void markExistingPorts(kvui::DialogWindow& window, int& comIndex) {
  const std::vector<kv::ExistingPort> ports = kv::listExistingPorts();
  for (const kv::ExistingPort& port : ports) {
    window.markComboEntry(IDC_COMBO_COMPORT, port.number - 1, port.description);
  }
  if (ports.size() == 1) {
    comIndex = ports.front().number - 1;
  }
}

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
  markExistingPorts(window(), m_nComIndex);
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
  m_image.reset();
  if (m_bFileChosen) {
    m_image = chooser.m_strPathName;
  }
  noteImageChoice(m_image);
}

void KVuploaderDlgLogic::OnBnClickedStart() {
  // The engine opens the files before it looks at the port; reading the
  // selection first changes nothing, as nothing else runs in between.
  UpdateData(true);
  UpdateRequest request;
  request.image = m_image;
  if (m_nComIndex >= 0) {
    request.port = window().comboEntry(IDC_COMBO_COMPORT, m_nComIndex);
  }
  // The opening commands can wait a minute for a silent device. The window
  // keeps painting meanwhile, but takes nothing from the user: no second
  // Start, no Open, no Close while the job is being set up.
  UpdateOutcome outcome;
  kvui::runWhileBusy(window(), [&outcome, &request] { outcome = startUpdate(request); });
  if (outcome.start != StartOutcome::Ready) {
    kvui::appMessageBox(&window(), startFailureMessage(outcome.start),
                        startFailureDetail(request, outcome));
    return;
  }
  kvui::runProgressWindow(window());
  // Start kept the focus, so Enter after the result box would start again a
  // device that has just been told to restart. Back to where the window
  // opened.
  window().setFocus(IDC_OPEN);
}
