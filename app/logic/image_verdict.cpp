#include "app/logic/image_verdict.h"

#include <optional>

#include "image/image_check.h"
#include "image/mot_file.h"

namespace {

using kv::image::Finding;
using kv::image::FindingKind;
using kv::image::Severity;

// The findings shown in the detail; the check goes on to the first fault.
constexpr size_t kFindingsShown = 5;

const char* reasonOf(FindingKind kind) {
  switch (kind) {
    case FindingKind::NotARecord:
      return "Sレコードではありません";
    case FindingKind::Checksum:
      return "チェックサムが合いません";
    case FindingKind::EmptyLine:
      return "空の行です";
    case FindingKind::LoneCr:
      return "行の途中に CR があります";
    case FindingKind::AfterTermination:
      return "終了レコードの後にレコードがあります";
    case FindingKind::CountMismatch:
      return "レコード数 (S5/S6) が合いません";
    case FindingKind::NoTermination:
      return "終了レコード (S7/S8/S9) がありません";
    case FindingKind::NoRecords:
      return "レコードがありません";
    case FindingKind::LineTooLong:
      return "行が長すぎます";
    case FindingKind::LongLine:
      return "行が 254 文字を超えています";
    case FindingKind::LateHeader:
      return "ヘッダーレコード (S0) が途中にあります";
    case FindingKind::MixedDataTypes:
      return "種類の違うデータレコードが混じっています";
    case FindingKind::OtherTermination:
      return "終了レコードの種類がデータレコードと合いません";
  }
  return "";
}

// "MOTファイルの12行目: チェックサムが合いません"; a file without lines has
// no line to name.
std::string where(const Finding& finding) {
  if (finding.line == 0) {
    return std::string("MOTファイルに") + reasonOf(finding.kind);
  }
  return "MOTファイルの" + std::to_string(finding.line) + "行目: " + reasonOf(finding.kind);
}

}  // namespace

ImageVerdict checkImageBeforeStart(const std::string& path) {
  MotFile file;
  // Plain files only, as the start takes them: a FIFO must not be waited on.
  if (!file.open(path, MotFile::Accept::RegularFile)) {
    return {};
  }
  std::optional<Finding> fault;
  std::optional<Finding> warning;
  std::string detail;
  size_t shown = 0;
  kv::image::ImageCheck check([&](const Finding& finding) {
    std::optional<Finding>& first = finding.severity == Severity::Fault ? fault : warning;
    if (!first) {
      first = finding;
    }
    if (shown++ < kFindingsShown) {
      detail += kv::image::formatFinding(path, finding) + '\n';
    }
  });
  const auto faultFound = [](const kv::image::CheckSummary& summary) { return summary.faults > 0; };
  if (kv::image::checkImageFile(file, check, faultFound) == kv::image::CheckEnd::ReadError) {
    return {};
  }
  if (fault) {
    detail.pop_back();
    return {ImageVerdict::Action::Refuse, where(*fault) + "。何も送信していません", detail,
            kv::image::formatFinding(path, *fault)};
  }
  if (warning) {
    if (shown > kFindingsShown) {
      detail += "ほか " + std::to_string(shown - kFindingsShown) + " 件";
    } else {
      detail.pop_back();
    }
    return {ImageVerdict::Action::Ask, where(*warning) + "。このまま送信しますか?", detail, {}};
  }
  return {};
}
