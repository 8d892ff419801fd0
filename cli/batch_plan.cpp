// The batch's checks before anything starts: the port list, each port's log,
// and no device twice.

#include <algorithm>
#include <map>

#include "cli/batch.h"
#include "engine/update_log.h"
#include "platform/port_selector.h"

namespace kvcli {

namespace {

std::string_view trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) {
    return {};
  }
  return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

bool safeInFileName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// "KVuploader_Log.txt" with `tag` before its extension.
std::string logNameWith(const std::string& tag) {
  const std::string base = kDefaultLogName;
  const size_t dot = base.rfind('.');
  return base.substr(0, dot) + "." + tag + base.substr(dot);
}

}  // namespace

std::vector<std::string> parsePortList(std::string_view text) {
  std::vector<std::string> ports;
  // Notepad saves UTF-8 with a byte order mark before the first port.
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line[0] != '#') {
      ports.emplace_back(line);
    }
  }
  return ports;
}

std::string batchLogName(const std::string& port) {
  std::string tag;
  for (const char c : port) {
    // A run of anything else (folders, spaces) becomes one '_'.
    if (safeInFileName(c) && c != '.') {
      tag += c;
    } else if (!tag.empty() && tag.back() != '_') {
      tag += '_';
    }
  }
  while (!tag.empty() && tag.back() == '_') {
    tag.pop_back();
  }
  return logNameWith(tag.empty() ? "port" : tag);
}

std::string windowsPortIdentity(std::string_view port) {
  std::string name(port);
  std::replace(name.begin(), name.end(), '/', '\\');
  // Device names and paths are the same in any case; upper case for both.
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  for (const std::string_view prefix : {"\\\\.\\", "\\\\?\\"}) {
    if (name.starts_with(prefix)) {
      return "device:" + name.substr(prefix.size());
    }
  }
  // A bare name is a device's, as when the port is opened.
  return (name.find('\\') == std::string::npos ? "device:" : "path:") + name;
}

BatchPlan planBatch(const std::vector<std::string>& ports, const std::string& logDir) {
  BatchPlan plan;
  if (ports.empty()) {
    plan.error = "no port given";
    return plan;
  }
  std::map<std::string, std::string> seen;  // device -> the name that took it
  std::map<std::string, int> logNames;
  for (const std::string& port : ports) {
    // A port named by what it is must name one device now; the process that
    // updates it chooses again and checks again before its first byte.
    std::string device = port;
    if (kv::isPortSelector(port)) {
      const kv::PortSelection selection =
          kv::selectPort(port, kv::listSerialDevices(kv::deviceSources()));
      if (!selection.error.empty()) {
        plan.error = selection.error;
        plan.ports.clear();
        return plan;
      }
      device = selection.device.devicePath;
    }
    const auto [taken, fresh] = seen.emplace(deviceIdentity(device), port);
    if (!fresh) {
      plan.error = taken->second == port ? "the port " + port + " is given twice"
                                         : port + " and " + taken->second + " are the same device";
      plan.ports.clear();
      return plan;
    }
    std::string name = batchLogName(port);
    // Two paths may flatten to one name: the later gets a number.
    if (const int count = ++logNames[name]; count > 1) {
      name = batchLogName(port + "-" + std::to_string(count));
    }
    plan.ports.push_back({port, logDir.empty() ? name : logDir + "/" + name});
  }
  return plan;
}

}  // namespace kvcli
