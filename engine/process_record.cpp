/*
 * Turns what the starting program knows of a process's end into one record entry, fills in the
 * rest from the request, and appends it to the request's record.
 */
#include "engine/process_record.h"

#include "engine/update_record.h"
#include "image/image_facts.h"
#include "platform/paths.h"

std::string recordProcessEnd(const UpdateRequest& request, const ProcessEnd& end) {
  if (!request.record) {
    return {};
  }
  UpdateRecordEntry entry;
  entry.start = end.start;
  entry.end = end.end;
  entry.program = request.program;
  entry.port = request.port.value_or(std::string());
  if (request.image) {
    // A given imageName takes precedence in the recorded path, while the facts are read from the
    // image file itself.
    entry.image = kv::absolutePath(request.imageName.value_or(*request.image));
    entry.facts = kv::image::readImageFacts(*request.image);
  }
  entry.resultName = end.resultName;
  entry.cause = end.cause;
  entry.error = end.error;
  entry.linesSent = end.linesSent;
  if (end.linesSent > 0) {
    entry.failingLine = end.linesSent;
  }
  entry.stopSignal = end.stopSignal;
  if (!end.stopSignal.empty()) {
    entry.signals = {end.stopSignal};
  }
  entry.keptLog = end.keptLog;
  entry.stationName = request.stationName;
  entry.slot = request.slot;
  entry.tryNumber = request.tryNumber;
  std::string writtenTo;
  return appendRecord(request.recordPath, entry, writtenTo);
}
