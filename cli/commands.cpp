// The commands besides the update, and the choice between them.

#include <string>
#include <vector>

#include "cli/batch/batch.h"
#include "cli/single/history.h"
#include "cli/single/list_ports.h"
#include "cli/single/report.h"
#include "cli/single/run.h"
#include "cli/station/station.h"
#include "image/image_check.h"
#include "image/mot_file.h"
#include "texts/cli.h"
#include "texts/cli_usage.h"
#include "texts/en.h"

namespace kvcli {

using kv::image::Finding;
using kv::image::ImageCheck;

// Findings and the summary go to stdout, failures to read the image to stderr with kNoImage.
int runCheck(const Options& options, Console& console) {
  MotFile file;
  // Plain files only, as the update takes them: a FIFO or a device would be
  // waited on for ever.
  if (!file.open(options.image, MotFile::Accept::RegularFile)) {
    console.err << texts::en::cannotReadImage(options.image, file.errorText()) << '\n';
    return exitstatus::kNoImage;
  }
  ImageCheck check([&](const Finding& finding) {
    console.out << formatFinding(options.image, finding) << '\n';
  });
  // Warnings count towards the limit as much as faults, so an image with warnings alone can reach
  // it.
  const auto enough = [](const kv::image::CheckSummary& summary) {
    return summary.faults + summary.warnings >= kv::image::kFindingLimit;
  };
  // After a read error the check is incomplete, so no summary is printed; findings already written
  // stay, and the message tells how many lines were checked.
  if (checkImageFile(file, check, enough) == kv::image::CheckEnd::ReadError) {
    console.err << texts::cli::imageReadFailedAfter(options.image, check.summary().lines,
                                                    file.errorText())
                << '\n';
    return exitstatus::kNoImage;
  }
  console.out << formatSummary(options.image, check.summary()) << '\n';
  if (file.sawEndMark()) {
    console.out << texts::cli::imageEndMark(options.image) << '\n';
  }
  // Only faults change the status: 3 warnings and no fault give 0, a single fault gives
  // kCheckFaults.
  return check.summary().faults > 0 ? exitstatus::kCheckFaults : 0;
}

// The status is 0 even when both lists are empty. The mapping hint goes into the text form only.
int runListPorts(const Options& options, Console& console) {
  const std::vector<SerialDevice> devices = listSerialDevices();
  const std::vector<PortMapping> mappings = listPortMappings();
  console.out << (options.json ? formatPortListJson(devices, mappings)
                               : formatPortList(devices, mappings, mappingHint()));
  return 0;
}

int runMain(std::span<const std::string_view> args, Console& console) {
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.options) {
    console.err << texts::cli::kErrorPrefix << parsed.error << '\n'
                << texts::cli::kUsageHint << '\n';
    // Without options the wish for JSON has to come from the parse result itself. The text above
    // goes to stderr in either case, which leaves stdout to the JSON object.
    if (parsed.json) {
      console.out << toJson(usageErrorReport(parsed.error));
    }
    return exitstatus::kUsage;
  }
  const Options& options = *parsed.options;
  switch (options.mode) {
    case Mode::Help:
      console.out << texts::cli::usage();
      return 0;
    case Mode::Version:
      console.out << texts::cli::version();
      return 0;
    case Mode::Check:
      return runCheck(options, console);
    case Mode::ListPorts:
      return runListPorts(options, console);
    case Mode::History:
      return runHistory(options, console);
    // Update alone leaves the switch, because its form still has to be chosen below.
    case Mode::Update:
      break;
  }
  // Tested before the batch: with both set, the station runs.
  if (options.station) {
    return runStation(options, console);
  }
  return options.batch ? runBatch(options, console) : runUpdate(options, console);
}

}  // namespace kvcli
