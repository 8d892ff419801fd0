// The checks before a batch or a station starts: the port list, each port's log,
// and no device twice.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "cli/supervision/port_plan.h"
#include "engine/update_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/port_selector.h"
#include "texts/cli.h"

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

// Appends the UTF-8 of one code point.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 after its byte order mark (as Notepad's "Unicode" saves), as UTF-8.
// A lone surrogate becomes U+FFFD: the name it is in leads nowhere anyway.
std::string fromUtf16(std::string_view bytes, bool bigEndian) {
  const auto unit = [&](size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint32_t>(uint8_t(bytes[k])); };
    return bigEndian ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i);
  };
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    appendUtf8(out, code);
  }
  return out;
}

// The list as UTF-8 without a byte order mark, whichever of the ones
// Notepad saves it is in.
std::string portListText(std::string_view raw) {
  if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
    return fromUtf16(raw.substr(2), raw[0] == '\xFE');
  }
  if (raw.starts_with("\xEF\xBB\xBF")) {
    raw.remove_prefix(3);
  }
  return std::string(raw);
}

// A name that looks empty: spaces a Japanese or word-processing editor leaves
// (no-break, ideographic, zero-width, a stray byte order mark) and nothing else.
bool blanksOnly(std::string_view name) {
  constexpr std::string_view kBlanks[] = {"\xC2\xA0",     "\xE3\x80\x80", "\xE2\x80\x8B",
                                          "\xEF\xBB\xBF", "\v",           "\f"};
  while (!name.empty()) {
    const auto blank = std::find_if(std::begin(kBlanks), std::end(kBlanks),
                                    [&](std::string_view b) { return name.starts_with(b); });
    if (blank == std::end(kBlanks)) {
      return false;
    }
    name.remove_prefix(blank->size());
  }
  return true;
}

// "COM3 # bench 2" -> "COM3 ": a '#' at the start or after a blank begins a
// comment; one inside a name ("/dev/a#b") does not.
std::string_view withoutComment(std::string_view line) {
  for (size_t at = line.find('#'); at != std::string_view::npos; at = line.find('#', at + 1)) {
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
      return line.substr(0, at);
    }
  }
  return line;
}

std::string caseFolded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return name;
}

// "KVuploader_Log.txt" with `tag` before its extension.
std::string logNameWith(const std::string& tag) {
  const std::string base = kDefaultLogName;
  const size_t dot = base.rfind('.');
  return base.substr(0, dot) + "." + tag + base.substr(dot);
}

}  // namespace

std::vector<std::string> parsePortList(std::string_view text) {
  std::string error;
  return parsePortList(text, error);
}

std::vector<std::string> parsePortList(std::string_view raw, std::string& error) {
  std::vector<std::string> ports;
  const std::string utf8 = portListText(raw);
  std::string_view text = utf8;
  std::map<std::string, int> lineOf;
  for (int number = 1; !text.empty() && error.empty(); ++number) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::string_view name = trimmed(withoutComment(line));
    if (line.find('\0') != std::string_view::npos) {
      error = texts::cli::portsFileLine(number, texts::cli::kZeroByte);
    } else if (name.empty()) {
      continue;  // a blank line or a comment
    } else if (blanksOnly(name)) {
      error = texts::cli::portsFileLine(number, texts::cli::kBlanksOnly);
    } else if (const auto [first, fresh] = lineOf.emplace(name, number); !fresh) {
      error = texts::cli::portsFileLine(number,
                                        texts::cli::portAgain(std::string(name), first->second));
    } else {
      ports.emplace_back(name);
    }
  }
  if (!error.empty()) {
    ports.clear();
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

BatchPlan planBatch(const std::vector<std::string>& ports, const std::string& logDir,
                    bool waitForAdapters) {
  BatchPlan plan;
  if (ports.empty()) {
    plan.error = texts::cli::kNoPortGiven;
    return plan;
  }
  std::map<std::string, std::string> seen;  // device -> the name that took it
  std::set<std::string> logNames;
  for (const std::string& port : ports) {
    // A port named by what it is must name one device now; the process that
    // updates it chooses again and checks again before its first byte.
    std::string device = port;
    if (kv::isPortSelector(port)) {
      const kv::PortSelection selection =
          kv::selectPort(port, kv::listSerialDevices(kv::deviceSources()));
      if (!selection.error.empty() && !(waitForAdapters && selection.noneMatched)) {
        plan.error = selection.error;
        plan.ports.clear();
        return plan;
      }
      device = selection.error.empty() ? selection.device.devicePath : port;
    }
    const auto [taken, fresh] = seen.emplace(deviceIdentity(device), port);
    if (!fresh) {
      plan.error = taken->second == port ? texts::cli::portGivenTwice(port)
                                         : texts::cli::sameDevice(port, taken->second);
      plan.ports.clear();
      return plan;
    }
    // Two paths may flatten to one name ("/x/a/b", "/x/a_b"): the later gets
    // the first number that no other port's log has, in any case, as a
    // Windows folder compares names.
    std::string name = batchLogName(port);
    for (int count = 2; !logNames.insert(caseFolded(name)).second; ++count) {
      name = batchLogName(port + "-" + std::to_string(count));
    }
    plan.ports.push_back({port, logDir.empty() ? name : logDir + "/" + name});
  }
  return plan;
}

std::optional<std::vector<std::string>> portsOf(const Options& options, std::string& error) {
  if (options.portsFrom.empty()) {
    return options.ports;
  }
  std::error_code fsError;
  const auto path = kv::fsPath(options.portsFrom);
  if (std::filesystem::is_directory(path, fsError)) {
    error = texts::cli::portListIsFolder(options.portsFrom);
    return std::nullopt;
  }
  if (!std::filesystem::exists(path, fsError)) {
    error = texts::cli::portListMissing(options.portsFrom);
    return std::nullopt;
  }
  // A plain file only (/dev/zero would never end, a FIFO would wait for
  // ever), and no larger than any list of ports can be.
  std::string why;
  std::FILE* file = kv::openRegularForReading(options.portsFrom, why);
  if (!file) {
    error = texts::cli::cannotReadPortList(options.portsFrom, why);
    return std::nullopt;
  }
  std::string text(kMaxPortListBytes + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed || text.size() > kMaxPortListBytes) {
    error = readFailed ? texts::cli::cannotReadPortList(options.portsFrom, std::strerror(EIO))
                       : texts::cli::portListTooLarge(options.portsFrom, kMaxPortListBytes);
    return std::nullopt;
  }
  std::vector<std::string> ports = parsePortList(text, error);
  if (!error.empty()) {
    error = texts::cli::portListFault(options.portsFrom, error);
    return std::nullopt;
  }
  return ports;
}

}  // namespace kvcli
