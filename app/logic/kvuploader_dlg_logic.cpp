#include "app/logic/kvuploader_dlg_logic.h"

#include "app/logic/image_verdict.h"
#include "app/logic/log_place.h"
#include "app/logic/mot_file_chooser.h"
#include "app/logic/opening_status.h"
#include "app/logic/start_choice.h"
#include "app/logic/toolkit.h"
#include "app/res/dialog_templates.h"
#include "engine/failure_details.h"
#include "engine/update_job.h"
#include "engine/update_log.h"
#include "engine/update_session.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "texts/ja.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int kPortCount = kv::kPortNameCount;

// Marks the entries of the ports that exist; their indexes in the list.
std::vector<int> markExistingPorts(kvui::DialogWindow& window) {
  std::vector<int> indexes;
  for (const kv::ExistingPort& port : kv::listExistingPorts()) {
    window.markComboEntry(IDC_COMBO_COMPORT, port.number - 1, port.description);
    indexes.push_back(port.number - 1);
  }
  return indexes;
}

// The user's settings: the last image's folder and the last port started on.
constexpr char kFolderSetting[] = "lastFolder";
constexpr char kPortSetting[] = "lastPort";

bool isFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(kv::fsPath(path), error);
}

// The S-record files the desktop entry registers, in any case. The open
// dialog keeps its one .mot filter; a drop, like the file argument, takes them all.
constexpr std::string_view kImageExtensions[] = {".mot", ".s19", ".srec"};

bool isImageFile(const std::string& path) {
  return std::any_of(
      std::begin(kImageExtensions), std::end(kImageExtensions),
      [&path](std::string_view extension) {
        if (path.size() <= extension.size()) {
          return false;
        }
        const std::string_view end = std::string_view(path).substr(path.size() - extension.size());
        return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        });
      });
}

std::string namesOf(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) {
    const std::u8string name = kv::fsPath(path).filename().u8string();
    if (!names.empty()) {
      names += '\n';
    }
    names.append(name.begin(), name.end());
  }
  return names;
}

std::string folderOf(const std::string& path) {
  const std::u8string folder = kv::fsPath(path).parent_path().u8string();
  return {folder.begin(), folder.end()};
}

}  // namespace

bool KVuploaderDlgLogic::imageMayBeSent(const UpdateRequest& request) {
  if (!m_image) {
    return true;  // the start says that no file is chosen
  }
  // A large image takes a moment to read; the window keeps painting.
  ImageVerdict verdict;
  kvui::runWhileBusy(window(), [&verdict, this] { verdict = checkImageBeforeStart(*m_image); });
  switch (verdict.action) {
    case ImageVerdict::Action::Send:
      return true;
    case ImageVerdict::Action::Refuse:
      // A refused image is an update that failed before any byte, and is
      // recorded as one; a record that cannot be written fails nothing.
      recordRefusedImage(request, verdict.fault, verdict.faultLine);
      kvui::appMessageBox(&window(), verdict.message, verdict.detail);
      return false;
    case ImageVerdict::Action::Ask:
      return kvui::appQuestionBox(&window(), verdict.message, verdict.detail);
  }
  return false;
}

// The window leaves the start's selection to us: the port the program was
// started with, else the last one used while it still exists, else the only
// port there is (a COM name that leads to one; without such a name, the only
// device).
void KVuploaderDlgLogic::choosePortAtStart(const std::vector<int>& existing) {
  const auto exists = [&existing](int index) {
    return std::find(existing.begin(), existing.end(), index) != existing.end();
  };
  const std::string last = kvui::loadSetting(kPortSetting);
  const std::vector<int> devices = m_devicePorts.indexes();
  if (m_startChoice.portIndex >= 0) {
    m_nComIndex = m_startChoice.portIndex;
  } else if (exists(portIndexOf(last))) {
    m_nComIndex = portIndexOf(last);
  } else if (const int device = m_devicePorts.indexOfRemembered(last); device >= 0) {
    m_nComIndex = device;
  } else if (existing.size() == 1) {
    m_nComIndex = existing.front();
  } else if (existing.empty() && devices.size() == 1) {
    m_nComIndex = devices.front();
  }
}

void KVuploaderDlgLogic::chooseImage(const std::string& path) {
  m_bFileChosen = true;
  m_strMotPathText = path;
  m_image = path;
  noteImageChoice(m_image);
  kvui::saveSetting(kFolderSetting, folderOf(path));
}

bool KVuploaderDlgLogic::OnInitDialog() {
  m_usualLog = g_job.m_strLogPath;
  UpdateData(false);
  if (const std::string about = res::loadString(IDS_ABOUTBOX); !about.empty()) {
    window().addSystemMenuItem(IDM_ABOUTBOX, about);
    // Where the window manager keeps the system menu to itself, the about
    // box would otherwise hide in the window's context menu.
    window().setHelpCommand(IDM_ABOUTBOX);
  }
  window().setApplicationIcon();
  window().acceptDroppedFiles();
  for (int n = 1; n <= kPortCount; ++n) {
    window().addComboEntry(IDC_COMBO_COMPORT, "COM" + std::to_string(n));
  }
  const std::vector<int> existing = markExistingPorts(window());
  m_devicePorts.refresh(window());
  choosePortAtStart(existing);
  if (m_startChoice.image) {
    chooseImage(*m_startChoice.image);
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

void KVuploaderDlgLogic::OnDropDown(int id) {
  if (id != IDC_COMBO_COMPORT) {
    return;
  }
  // The entries stay COM1 to COM256, so the user's choice among them stays
  // where it is; the devices after them are listed anew.
  window().clearComboMarks(IDC_COMBO_COMPORT);
  markExistingPorts(window());
  m_devicePorts.refresh(window());
}

bool KVuploaderDlgLogic::acceptsDrop(const std::vector<std::string>& paths) const {
  return !m_starting && std::any_of(paths.begin(), paths.end(), isImageFile);
}

void KVuploaderDlgLogic::OnDropFiles(const std::vector<std::string>& paths) {
  // A drop reaches the window even while it is disabled under the progress
  // window; the running update keeps its image.
  if (m_starting) {
    return;
  }
  const auto image = std::find_if(paths.begin(), paths.end(), isImageFile);
  if (image == paths.end()) {
    // Where the drag could not be refused, the user still learns why nothing happened.
    kvui::appMessageBox(&window(), texts::ja::kDropNotAnImage, namesOf(paths));
    return;
  }
  m_nComIndex = window().comboSelection(IDC_COMBO_COMPORT);  // the pick stays, as with Open
  chooseImage(*image);
  UpdateData(false);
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
  const std::string lastFolder = kvui::loadSetting(kFolderSetting);
  CMotFileChooser chooser(&window(), isFolder(lastFolder) ? lastFolder : std::string());
  chooser.Choose(&m_bFileChosen);
  // Writing the members back below also selects m_nComIndex in the list; take
  // the user's live pick first, so that choosing a file keeps the port.
  m_nComIndex = window().comboSelection(IDC_COMBO_COMPORT);
  m_strMotPathText = chooser.m_strPathName;
  m_image.reset();
  if (m_bFileChosen) {
    chooseImage(chooser.m_strPathName);
  }
  UpdateData(false);
  noteImageChoice(m_image);
}

void KVuploaderDlgLogic::OnBnClickedStart() {
  m_starting = true;
  runStart();
  m_starting = false;
}

void KVuploaderDlgLogic::runStart() {
  // The engine opens the files before it looks at the port; reading the
  // selection first changes nothing, as nothing else runs in between.
  UpdateData(true);
  UpdateRequest request;
  request.image = m_image;
  request.record = true;  // to the per-user record, as every update
  if (m_nComIndex >= 0) {
    request.port = m_devicePorts.portName(window(), m_nComIndex);
  }
  // Before anything is opened or sent: a device that takes a broken image
  // has erased its firmware by the time it says so.
  if (!imageMayBeSent(request)) {
    return;
  }
  if (request.port) {
    kvui::saveSetting(kPortSetting, m_devicePorts.rememberedName(window(), m_nComIndex));
  }
  // The opening commands can wait a minute for a silent device. The window
  // keeps painting meanwhile, but takes nothing from the user: no second
  // Start, no Open, no Close while the job is being set up.
  UpdateOutcome outcome;
  const auto began = kv::clock().now();
  kvui::runWhileBusy(
      window(), [&outcome, &request, this] { outcome = startInLogPlace(request, m_usualLog); },
      [began] { return openingStatus(kv::clock().now() - began); });
  if (outcome.start != StartOutcome::Ready) {
    std::string detail = startFailureDetail(request, outcome);
    std::string log;
    // Past the opening of the files, the log on disk tells the rest.
    if (outcome.start != StartOutcome::NoImage) {
      detail = withLogPlace(detail, outcome.logPath);
      log = kv::absolutePath(outcome.logPath);
    }
    kvui::appMessageBox(&window(), startFailureMessage(outcome.start), detail, log);
    return;
  }
  kvui::runProgressWindow(window());
  // Start kept the focus, so Enter after the result box would start again a
  // device that has just been told to restart. Back to where the window
  // opened.
  window().setFocus(IDC_OPEN);
}
