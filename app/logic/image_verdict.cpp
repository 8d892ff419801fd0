/*
 * Reads an image through the shared check and turns its findings into one verdict: refuse, ask or
 * send. The callback gathers the findings while the check runs; the verdict is built afterwards,
 * and a fault outranks any warning. An image that can't be opened or read gives the default
 * verdict, Send, and so passes on to the start.
 */
#include "app/logic/image_verdict.h"

#include <optional>

#include "image/image_check.h"
#include "image/mot_file.h"
#include "texts/ja.h"

namespace {

using kv::image::Finding;
using kv::image::FindingKind;
using kv::image::Severity;

// The findings shown in the detail; the check goes on to the first fault.
constexpr size_t kFindingsShown = 5;

const char* reasonOf(FindingKind kind) {
  switch (kind) {
    case FindingKind::NotARecord:
      return texts::ja::kNotARecord;
    case FindingKind::Checksum:
      return texts::ja::kChecksum;
    case FindingKind::EmptyLine:
      return texts::ja::kEmptyLine;
    case FindingKind::LoneCr:
      return texts::ja::kLoneCr;
    case FindingKind::AfterTermination:
      return texts::ja::kAfterTermination;
    case FindingKind::CountMismatch:
      return texts::ja::kCountMismatch;
    case FindingKind::NoTermination:
      return texts::ja::kNoTermination;
    case FindingKind::NoRecords:
      return texts::ja::kNoRecords;
    case FindingKind::LineTooLong:
      return texts::ja::kLineTooLong;
    case FindingKind::LongLine:
      return texts::ja::kLongLine;
    case FindingKind::LateHeader:
      return texts::ja::kLateHeader;
    case FindingKind::MixedDataTypes:
      return texts::ja::kMixedDataTypes;
    case FindingKind::OtherTermination:
      return texts::ja::kOtherTermination;
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new kind is left out.
  return "";
}

std::string where(const Finding& finding) {
  return texts::ja::imageFinding(finding.line, reasonOf(finding.kind));
}

std::optional<int> lineOf(const Finding& finding) {
  if (finding.line <= 0) {
    return std::nullopt;  // a fault of the whole file
  }
  return static_cast<int>(finding.line);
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
    // Only the first finding of each severity is kept, since the message names a single line.
    std::optional<Finding>& first = finding.severity == Severity::Fault ? fault : warning;
    if (!first) {
      first = finding;
    }
    // `shown` counts past the limit on purpose: the excess is the number reported as further
    // findings below.
    if (shown++ < kFindingsShown) {
      detail += kv::image::formatFinding(path, finding) + '\n';
    }
  });
  const auto faultFound = [](const kv::image::CheckSummary& summary) { return summary.faults > 0; };
  // Findings gathered before a read error are dropped, so a partly read file neither refuses nor
  // asks.
  if (kv::image::checkImageFile(file, check, faultFound) == kv::image::CheckEnd::ReadError) {
    return {};
  }
  if (fault) {
    // Takes off the last line break; `detail` can't be empty here, as the first finding always
    // adds text.
    detail.pop_back();
    return {ImageVerdict::Action::Refuse, texts::ja::imageRefused(where(*fault)), detail,
            kv::image::formatFinding(path, *fault), lineOf(*fault)};
  }
  if (warning) {
    // With 7 warnings, five are listed and moreFindings gets 2, on its own line thanks to the
    // fifth's line break. With 3, all are listed and only the trailing break goes.
    if (shown > kFindingsShown) {
      detail += texts::ja::moreFindings(shown - kFindingsShown);
    } else {
      detail.pop_back();
    }
    return {ImageVerdict::Action::Ask, texts::ja::imageQuestion(where(*warning)), detail, {}, {}};
  }
  return {};
}
