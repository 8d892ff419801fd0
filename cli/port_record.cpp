/*
 * Describes an update process that ended without a report of its own: the options and the known
 * facts of its end become a request and a ProcessEnd, which recordProcessEnd receives together.
 */
#include "cli/port_record.h"

#include "cli/console.h"
#include "engine/process_record.h"

namespace kvcli {

std::string recordUnreported(const Options& options, const UnreportedEnd& end) {
  UpdateRequest request{imageSource(options), end.port, std::nullopt};
  // With a copy in use, the request still names options.image.
  if (!options.imageCopy.empty()) {
    request.imageName = options.image;
  }
  request.record = !options.noRecord;
  request.recordPath = options.recordPath;
  request.program = "kvuploader-cli";
  request.stationName = end.stationName;
  request.slot = end.slot;
  request.tryNumber = end.tryNumber;
  ProcessEnd processEnd;
  processEnd.start = end.start;
  // The time of this call, not of the process's exit.
  processEnd.end = std::chrono::system_clock::now();
  // Signal 0 means no signal: the result is process-failed and stopSignal stays empty.
  processEnd.resultName = end.signal != 0 ? "process-ended" : "process-failed";
  processEnd.error = end.why;
  processEnd.stopSignal = end.signal != 0 ? signalName(end.signal) : std::string();
  processEnd.linesSent = end.linesSent;
  processEnd.keptLog = end.keptLog;
  return recordProcessEnd(request, processEnd);
}

}  // namespace kvcli
