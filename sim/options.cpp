/*
 * Turns kvsim's command line into one set of simulator settings, or into an error text or a
 * request for help. A static table ties each option name to whether it takes a value and to a
 * function that checks and stores it; the parser looks arguments up there and stops at the first
 * one that fails. Settings are collected in a local object and handed over only when the whole
 * command line has passed, so a caller never sees half-applied ones. The help text is kept by hand
 * beside the table, so a new option needs an entry in both.
 */
#include "sim/options.h"

#include <charconv>
#include <functional>
#include <string_view>

namespace kv::sim {
namespace {

// The whole text must be one number: "12x", " 5", "+5" and empty text are refused, as is a value
// outside T's range. from_chars stops at the first character it cannot use, so the comparison of
// ptr with end is what catches the trailing "x".
template <typename T>
bool toNumber(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Decimal, or hex with 0x as addresses and sizes are usually written.
bool toSize(std::string_view text, uint32_t& value) {
  // from_chars takes no 0x prefix in base 16, so it is cut off first: "0x10000" gives 65536. A
  // minus sign is refused, since the target is unsigned.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    return !text.empty() && ec == std::errc() && ptr == end;
  }
  return toNumber(text, value);
}

bool toMillis(std::string_view text, Micros& value) {
  int64_t ms = 0;
  if (!toNumber(text, ms) || ms < 0) {
    return false;
  }
  value = std::chrono::milliseconds(ms);
  return true;
}

// Image lines count from 1, and 0 in the device options means that the fault is off, so 0 is
// refused here.
bool toLineNumber(std::string_view text, int& value) {
  return toNumber(text, value) && value > 0;
}

// "3,7,10-12"
bool toLineSet(std::string_view text, std::set<int>& lines) {
  // Each pass takes the item before the next comma. An empty item fails as a number, so "3,,7" is
  // refused, but a comma at the very end leaves no text and is accepted.
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t dash = item.find('-');
    int first = 0;
    int last = 0;
    // Without a dash, substr(0, npos) yields the whole item, so "7" is read as both first and
    // last. The width limit keeps a mistyped range from flooding the set: one item adds at most
    // 1,000,001 lines.
    if (!toLineNumber(item.substr(0, dash), first) ||
        !toLineNumber(dash == std::string_view::npos ? item : item.substr(dash + 1), last) ||
        last < first || last - first > 1'000'000) {
      return false;
    }
    for (int line = first; line <= last; ++line) {
      lines.insert(line);
    }
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return !lines.empty();
}

// One row of the table. apply returns false for a value it refuses and may have stored something
// by then; parseOptions returns without the settings in that case.
struct Option {
  const char* name;
  bool takesValue;
  std::function<bool(SimOptions&, std::string_view)> apply;
};

Option flag(const char* name, bool SimOptions::*member) {
  // The assignment yields true, which doubles as the report of success.
  return {name, false, [member](SimOptions& o, std::string_view) { return (o.*member) = true; }};
}

Option deviceFlag(const char* name, bool DeviceOptions::*member) {
  return {name, false,
          [member](SimOptions& o, std::string_view) { return (o.device.*member) = true; }};
}

// An empty value is refused: main takes an empty link path to mean that no link was asked for.
Option text(const char* name, std::string SimOptions::*member) {
  return {name, true, [member](SimOptions& o, std::string_view v) {
            o.*member = std::string(v);
            return !v.empty();
          }};
}

Option lineNumber(const char* name, int DeviceOptions::*member) {
  return {name, true, [member](SimOptions& o, std::string_view v) {
            return toLineNumber(v, o.device.*member);
          }};
}

// Serves two options that set the same field, so when both are given the later one counts and the
// delays do not add up.
bool setLineLatency(SimOptions& o, std::string_view v) {
  int64_t us = 0;
  if (!toNumber(v, us) || us < 0) {
    return false;
  }
  o.lineLatency = Micros(us);
  return true;
}

// Built on the first call and kept until the program ends, so the pointers that find returns stay
// valid.
const std::vector<Option>& table() {
  static const std::vector<Option> kOptions = {
      text("--link", &SimOptions::link),
      text("--out", &SimOptions::out),
      text("--trace", &SimOptions::trace),
      text("--trace-raw-rx", &SimOptions::traceRawRx),
      text("--trace-raw-tx", &SimOptions::traceRawTx),
      flag("--exit-after-reset", &SimOptions::exitAfterReset),
      flag("--split", &SimOptions::split),
      {"--baud", true, [](SimOptions& o, std::string_view v) { return toNumber(v, o.baud); }},
      {"--line-latency-us", true, setLineLatency},
      // What a USB adapter's latency timer does to the updater: every reply
      // reaches it that much later.
      {"--ack-delay-us", true, setLineLatency},
      {"--download-reply", true,
       [](SimOptions& o, std::string_view v) {
         // "ready" stores false, which undoes an earlier "ok"; other words store false too but are
         // then refused.
         o.device.downloadReplyOk = v == "ok";
         return v == "ok" || v == "ready";
       }},
      {"--sector-size", true,
       [](SimOptions& o, std::string_view v) { return toSize(v, o.device.sectorSize); }},
      {"--erase-ms", true,
       [](SimOptions& o, std::string_view v) { return toMillis(v, o.device.eraseTime); }},
      {"--verdict-delay-ms", true,
       [](SimOptions& o, std::string_view v) { return toMillis(v, o.device.verdictDelay); }},
      {"--drop-ack", true,
       [](SimOptions& o, std::string_view v) { return toLineSet(v, o.device.dropAcks); }},
      {"--drop-rate", true,
       [](SimOptions& o, std::string_view v) {
         // Both ends are allowed: the device draws from 0 up to but not including 1, so 0 loses
         // nothing and 1 loses every '.'. "nan" parses as a number but fails the comparisons.
         return toNumber(v, o.device.dropRate) && o.device.dropRate >= 0 && o.device.dropRate <= 1;
       }},
      {"--seed", true,
       [](SimOptions& o, std::string_view v) { return toNumber(v, o.device.seed); }},
      lineNumber("--noise", &DeviceOptions::noiseEvery),
      lineNumber("--error-at", &DeviceOptions::errorAt),
      lineNumber("--sum-error-at", &DeviceOptions::sumErrorAt),
      lineNumber("--hangup-at", &DeviceOptions::hangupAt),
      lineNumber("--mute-at", &DeviceOptions::muteAt),
      lineNumber("--chatter-at", &DeviceOptions::chatterAt),
      deviceFlag("--silent", &DeviceOptions::silent),
      deviceFlag("--at-no-crlf", &DeviceOptions::atNoCrlf),
      deviceFlag("--erase-hang", &DeviceOptions::eraseHang),
      deviceFlag("--no-verdict", &DeviceOptions::noVerdict),
      deviceFlag("--download-error", &DeviceOptions::downloadError),
      deviceFlag("--ignore-reset", &DeviceOptions::ignoreReset),
  };
  return kOptions;
}

const Option* find(std::string_view name) {
  for (const Option& option : table()) {
    if (name == option.name) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

// Accepts both "--seed 5" and "--seed=5". Errors and help return at once, so a bad argument hides
// a later --help, and --help hides bad arguments after it.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  SimOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    }
    const size_t equals = arg.find('=');
    // Only the first '=' splits, so a value may contain more of them. Without one, substr(0, npos)
    // is the whole argument.
    const Option* option = find(arg.substr(0, equals));
    if (option == nullptr) {
      parsed.error = "unknown option " + args[i];
      return parsed;
    }
    std::string_view value;
    if (option->takesValue && equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (option->takesValue && i + 1 < args.size()) {
      // The next argument is taken as it is, even when it starts with dashes: "--out --split"
      // names a file "--split". The increment keeps the loop from reading the value again as an
      // option.
      value = args[++i];
    } else if (option->takesValue || equals != std::string_view::npos) {
      // Reached when a value is missing at the end of the command line, or when a flag carries
      // '=', even with nothing after it, as in "--split=".
      parsed.error =
          std::string(option->name) + (option->takesValue ? " needs a value" : " takes no value");
      return parsed;
    }
    if (!option->apply(options, value)) {
      parsed.error = "bad value for " + std::string(option->name) + ": " + std::string(value);
      return parsed;
    }
  }
  parsed.options = std::move(options);
  return parsed;
}

// main prints this to stdout for help and to stderr after an error. The sector size and erase time
// quoted here repeat the defaults in DeviceOptions, and the 15 minutes are the device's 900
// banners at one a second, so a change there needs one here.
const char* usageText() {
  return R"(Usage: kvsim [options]

A simulated Stellan-KQ on a pseudo-terminal. Prints the terminal's path as the
first line of output and runs until SIGTERM/SIGINT.

  --link PATH             also make the symlink PATH -> terminal (e.g. a COM1 entry)
  --out FILE              on "!!reset", write the flashed image there (S-records)
  --exit-after-reset      exit once "!!reset" has been answered
  --trace FILE            every read "R <hex>" and write "S <hex>", one per line
  --trace-raw-rx FILE     exactly the bytes received
  --trace-raw-tx FILE     exactly the bytes sent
  --download-reply ok     answer "!!download2cf" with "OK" (default: "UPDATE READY")
  --sector-size BYTES     erase unit, 0 for none (default 65536; 0x... for hex)
  --erase-ms MS           time a sector erase takes (default 100)
  --verdict-delay-ms MS   pause before the DOWNLOAD verdict (default 0)
  --baud N                pace both directions at 10 bits a byte (default 0: off)
  --line-latency-us N     processing time of every line (default 0)
  --ack-delay-us N        the same delay, seen as a USB adapter's latency timer
                          holding every reply N microseconds
  --split                 write replies one byte at a time, 1 ms apart
Faults (image lines count from 1; a resent line keeps its number):
  --drop-ack LIST         lines whose first '.' is lost, e.g. 3,7,10-12
  --drop-rate P --seed N  lose each '.' with probability P, reproducibly
  --silent                never answer
  --at-no-crlf            answer "at" with "OK" alone
  --noise N               garbage after every N-th acknowledged line
  --error-at N            answer line N with "ERROR"
  --sum-error-at N        answer line N with "SUM ERROR"
  --erase-hang            announce the erase and never finish it
  --no-verdict            no DOWNLOAD line after the last record
  --download-error        always "DOWNLOAD ERROR"
  --ignore-reset          take the image, then never answer "!!reset"
  --hangup-at N           hang up and exit when line N arrives
  --mute-at N             from line N on, answer nothing, line up
  --chatter-at N          from line N on, only a boot banner every second (15 min)
)";
}

}  // namespace kv::sim
