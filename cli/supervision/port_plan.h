#pragma once
// The ports of a batch or a station, checked before anything starts: the
// list as given, each port's log, and no device under two names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/options.h"
#include "platform/device_identity.h"

namespace kvcli {

using kv::deviceIdentity;
using kv::windowsPortIdentity;

struct BatchPort {
  std::string name;     // as the user gave it
  std::string logPath;  // KVuploader_Log.COM3.txt, under --log-dir
};

struct BatchPlan {
  std::vector<BatchPort> ports;
  std::string error;  // why the batch must not start; empty when it may
};

// The ports of a --ports-from file: one a line, in UTF-8 or, after its byte
// order mark, UTF-16 (as Notepad saves); blank lines, spaces around a name and
// comments (from a '#' at the start or after a blank) do not count.
std::vector<std::string> parsePortList(std::string_view text);
// The same, refusing a name of blanks only, a name twice and a zero byte:
// `error` then names the line ("line 4: COM3 again (first on line 2)") and
// no port is returned.
std::vector<std::string> parsePortList(std::string_view text, std::string& error);
// "KVuploader_Log.COM3.txt"; a device path becomes a name without folders
// ("/dev/ttyUSB2" -> "KVuploader_Log.dev_ttyUSB2.txt").
std::string batchLogName(const std::string& port);
// The ports of --port, or those of the --ports-from file; none, with the
// reason in `error`, when that file cannot be read or is wrong.
// A list of ports is a few KiB at most; a larger file is not one.
inline constexpr size_t kMaxPortListBytes = 1024 * 1024;
std::optional<std::vector<std::string>> portsOf(const Options& options, std::string& error);
// Checks the ports (none twice, no device under two names) and names their logs.
// `waitForAdapters`: a selector that matches no device yet is planned as it
// is (the station's slot waits for its adapter); otherwise it is an error.
BatchPlan planBatch(const std::vector<std::string>& ports, const std::string& logDir,
                    bool waitForAdapters = false);

}  // namespace kvcli
