// kvuploader-cli: updates a Stellan-KQ device from the command line.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/record_forwarding.h"
#include "cli/single/run.h"
#include "engine/session_hold.h"
#include "platform/broken_pipe.h"
#include "platform/session_inhibitor.h"
#include "texts/en.h"

namespace {

// A password in the database's connection string is read from our copy of
// the arguments and written over in the process's own, which is what others
// see of it (ps, /proc/PID/cmdline).
std::vector<std::string> takeArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
    std::string shown = args.back();
    if (kvcli::scrubbedPassword(shown, i > 1 ? args[i - 2] : std::string())) {
      std::memcpy(argv[i], shown.data(), shown.size());
    }
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  kv::ignoreBrokenPipes();
  installSessionHold(kv::makeSystemSessionInhibitor(), texts::en::sessionHeldFor);
  const std::vector<std::string> owned = takeArguments(argc, argv);
  const std::vector<std::string_view> args(owned.begin(), owned.end());
  kvcli::Console console = kvcli::processConsole();
  return kvcli::runMain(args, console);
}
