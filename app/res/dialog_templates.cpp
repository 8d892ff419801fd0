#include "app/res/dialog_templates.h"

#include <array>

#include "kv_version.h"

namespace res {
namespace {

using K = ControlKind;

// The order of the entries is the tab order, so moving one changes how the keyboard walks through
// the window. Entries with kNoId share one id and cannot be told apart by it; a control that the
// logic reads or changes needs an id of its own.
constexpr std::array kMainControls{
    ControlTemplate{IDC_OPEN, K::DefaultButton, "開く", 252, 22, 50, 14},
    ControlTemplate{kIdCancel, K::Button, "閉じる", 253, 57, 50, 14},
    ControlTemplate{IDC_START, K::Button, "更新開始", 34, 54, 78, 31},
    ControlTemplate{IDC_EDIT_MOTPATH, K::ReadOnlyEdit, "", 21, 20, 223, 19},
    ControlTemplate{IDC_COMBO_COMPORT, K::DropDownList, "", 149, 60, 78, 19},
    ControlTemplate{kNoId, K::Label, "COMポートを選んでください", 152, 47, 77, 10},
    ControlTemplate{kNoId, K::Label, "Ver " KV_VERSION, 259, 91, 37, 8},
};

constexpr std::array kAboutControls{
    ControlTemplate{kNoId, K::Icon, "", 14, 14, 20, 20},
    ControlTemplate{IDC_STATIC_VERSION, K::LabelNoPrefix,
                    "Stellan-KQ F/Wアップローダ Version " KV_VERSION, 42, 14, 113, 8},
    ControlTemplate{kNoId, K::Label, "(C) KVuploader developers", 39, 25, 114, 8},
    ControlTemplate{kIdOk, K::DefaultButton, "OK", 145, 42, 50, 14},
};

constexpr std::array kProgressControls{
    ControlTemplate{IDC_PROGRESS, K::ProgressBar, "", 29, 30, 256, 22},
    ControlTemplate{kNoId, K::LabelNoWrap, "ファームウェアを更新しています", 101, 14, 104, 15},
    ControlTemplate{IDC_STATIC_ELAPSED, K::Label, "スタティック", 50, 59, 61, 12},
    ControlTemplate{IDC_STATIC_PERCENT, K::Label, "スタティック", 183, 59, 113, 14},
};

constexpr DialogTemplate kMain{IDD_KVUPLOADER_DIALOG,
                               "Stellan-KQ F/Wアップローダー",
                               "MS UI Gothic",
                               9,
                               319,
                               113,
                               DialogFrame::AppWindow,
                               kMainControls};
// The about box's caption says "Stellan-KV" and "アップローダ" (no long mark),
// unlike the other windows' "Stellan-KQ ... アップローダー": that is the box as
// it has always read, and it is kept so.
constexpr DialogTemplate kAbout{IDD_ABOUTBOX,
                                "バージョン情報 Stellan-KV F/Wアップローダ",
                                "MS UI Gothic",
                                9,
                                202,
                                63,
                                DialogFrame::WithSystemMenu,
                                kAboutControls};
constexpr DialogTemplate kProgress{
    IDD_PROGRES, "Stellan-KQ F/Wアップローダー", "MS Shell Dlg",   8, 316,
    88,          DialogFrame::CloseDisabled,     kProgressControls};

}  // namespace

const DialogTemplate& mainDialog() {
  return kMain;
}

const DialogTemplate& aboutDialog() {
  return kAbout;
}

const DialogTemplate& progressDialog() {
  return kProgress;
}

// Returns string literals, so the caller frees nothing and the pointer stays valid; an unknown id
// gives an empty string, not null.
const char* loadString(int id) {
  switch (id) {
    case IDS_ABOUTBOX:
      return "バージョン情報 F/Wアップローダー(&A)...";
    default:
      return "";
  }
}

}  // namespace res
