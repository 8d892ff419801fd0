/*
 * Runs the image check ahead of an update and turns the faults it reports into a refusal.
 * imageRefusal wraps the result of imageFaults in a report; an empty result means no refusal,
 * whether the image had no faults or could not be read.
 */
#include "cli/single/image_gate.h"

#include <string>

#include "image/image_check.h"
#include "image/mot_file.h"
#include "texts/cli.h"

namespace kvcli {

using kv::image::CheckEnd;
using kv::image::CheckSummary;
using kv::image::Finding;
using kv::image::ImageCheck;
using kv::image::Severity;

std::optional<ImageFaults> imageFaults(const Options& options) {
  MotFile file;
  // Plain files only, as the update takes them: a FIFO must not be waited on.
  if (!file.open(imageSource(options), MotFile::Accept::RegularFile)) {
    return std::nullopt;
  }
  ImageFaults faults;
  ImageCheck check([&](const Finding& finding) {
    if (finding.severity == Severity::Fault) {
      // The list is empty only at the first fault. If that one has no line, a later fault's line
      // is not used in its place.
      if (faults.list.empty() && finding.line > 0) {
        faults.firstLine = static_cast<int>(finding.line);
      }
      faults.list += formatFinding(options.image, finding) + '\n';
    }
  });
  const auto enough = [](const CheckSummary& summary) {
    return summary.faults >= kGateFaultsShown;
  };
  const CheckEnd end = checkImageFile(file, check, enough);
  // A read error drops the faults gathered so far.
  if (end == CheckEnd::ReadError || check.summary().faults == 0) {
    return std::nullopt;
  }
  faults.firstOnly = end == CheckEnd::Stopped;
  return faults;
}

std::optional<UpdateReport> imageRefusal(const Options& options, std::optional<int>& faultLine) {
  const std::optional<ImageFaults> faults = imageFaults(options);
  if (!faults) {
    return std::nullopt;
  }
  // Written only on a refusal; otherwise the caller's value stays as it was.
  faultLine = faults->firstLine;
  UpdateReport report;
  report.image = options.image;
  report.port = options.port;
  report.outcome = "image-faults";
  report.exitStatus = exitstatus::kCheckFaults;
  report.message = texts::cli::kImageFaults;
  report.detail = texts::cli::imageFaultsDetail(faults->list, faults->firstOnly, options.image);
  report.reason = report.detail;
  report.cause = UpdateCause::ImageRefused;
  report.failingLine = faultLine;
  return report;
}

}  // namespace kvcli
