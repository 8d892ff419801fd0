#include "app/logic/log_place.h"

#include "engine/update_log.h"
#include "platform/paths.h"
#include "texts/ja.h"

namespace {

LogPlace g_place;

// Nothing but the log stood in the way: the image was readable.
bool logRefused(const UpdateOutcome& outcome) {
  return outcome.start == StartOutcome::NoImage && outcome.fileAtFault == FileAtFault::Log;
}

}  // namespace

UpdateOutcome startInLogPlace(UpdateRequest request, const std::string& usual) {
  g_place = {usual, usual, false};
  const std::vector<std::string> fallbacks = userLogPaths();
  // One update, one line in the record: a place that refuses the log is
  // recorded only when no other place is left to try.
  request.recordLogRefusal = fallbacks.empty();
  request.logPath = usual;
  UpdateOutcome outcome = startUpdate(request);
  if (!logRefused(outcome)) {
    return outcome;
  }
  for (const std::string& log : fallbacks) {
    request.logPath = log;
    UpdateOutcome next = startUpdate(request);
    if (!logRefused(next)) {
      g_place = {log, usual, true};
      return next;
    }
  }
  if (!fallbacks.empty()) {
    request.logPath = usual;
    recordFailedStart(request, outcome);
  }
  return outcome;  // says why the working folder could not take it
}

const LogPlace& lastLogPlace() {
  return g_place;
}

std::string withLogPlace(const std::string& detail, const std::string& logPath) {
  std::string text = detail.empty() ? std::string() : detail + "\n";
  text += texts::ja::logAt(kv::absolutePath(logPath));
  if (g_place.fellBack && logPath == g_place.path) {
    text += '\n';
    text += texts::ja::logFellBack(kv::absolutePath(g_place.usual));
  }
  return text;
}
