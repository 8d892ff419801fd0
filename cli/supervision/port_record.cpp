#include "cli/supervision/port_record.h"

#include "engine/process_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "texts/cli.h"

namespace kvcli {

UnreportedEnd killedEnd(const std::string& port, std::chrono::system_clock::time_point start,
                        int signal, int status, int32_t linesSent) {
  UnreportedEnd end;
  end.port = port;
  end.start = start;
  end.signal = signal;
  end.why = texts::cli::processEndedBy(signalName(signal), status);
  end.linesSent = linesSent;
  return end;
}

std::optional<std::string> keptLogOf(const std::string& logPath) {
  if (!kv::isRegularFile(logPath)) {
    return std::nullopt;
  }
  return kv::absolutePath(logPath);
}

std::string recordUnreported(const Options& options, const UnreportedEnd& end) {
  UpdateRequest request{imageSource(options), end.port, std::nullopt};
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
  processEnd.end = std::chrono::system_clock::now();
  processEnd.resultName = end.signal != 0 ? "process-ended" : "process-failed";
  processEnd.cause = end.signal != 0 ? UpdateCause::ProcessEnded : UpdateCause::ProcessFailed;
  processEnd.error = end.why;
  processEnd.stopSignal = end.signal != 0 ? signalName(end.signal) : std::string();
  processEnd.linesSent = end.linesSent;
  processEnd.keptLog = end.keptLog;
  return recordProcessEnd(request, processEnd);
}

}  // namespace kvcli
