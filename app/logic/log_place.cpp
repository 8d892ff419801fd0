#include "app/logic/log_place.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/update_log.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "texts/ja.h"

namespace {

// How many instances at once may each have their own log in the user's folder.
constexpr int kUserLogs = 4;

LogPlace g_place;

// The log's name in the user's folder, one per instance that needs it.
std::vector<std::string> userLogs() {
  const std::string folder = kv::userStateFolder();
  if (folder.empty()) {
    return {};
  }
  std::error_code error;
  std::filesystem::create_directories(kv::fsPath(folder), error);
  std::vector<std::string> logs;
  for (int n = 1; n <= kUserLogs; ++n) {
    const std::string name =
        n == 1 ? std::string(kDefaultLogName) : "KVuploader_Log-" + std::to_string(n) + ".txt";
    const std::u8string path = (kv::fsPath(folder) / kv::fsPath(name)).u8string();
    logs.emplace_back(path.begin(), path.end());
  }
  return logs;
}

// Nothing but the log stood in the way: the image was readable.
bool logRefused(const UpdateRequest& request, const UpdateOutcome& outcome) {
  return outcome.start == StartOutcome::NoImage && request.image && outcome.imageError.empty();
}

}  // namespace

UpdateOutcome startInLogPlace(UpdateRequest request, const std::string& usual) {
  g_place = {usual, usual, false};
  const std::vector<std::string> fallbacks = userLogs();
  // One update, one line in the record: a place that refuses the log is
  // recorded only when no other place is left to try.
  request.recordLogRefusal = fallbacks.empty();
  request.logPath = usual;
  UpdateOutcome outcome = startUpdate(request);
  if (!logRefused(request, outcome)) {
    return outcome;
  }
  for (const std::string& log : fallbacks) {
    request.logPath = log;
    UpdateOutcome next = startUpdate(request);
    if (!logRefused(request, next)) {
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
