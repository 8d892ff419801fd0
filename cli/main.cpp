// kvuploader-cli: updates a Stellan-KQ device from the command line.

#include <string_view>
#include <vector>

#include "cli/single/run.h"
#include "engine/session_hold.h"
#include "platform/broken_pipe.h"
#include "platform/session_inhibitor.h"
#include "texts/en.h"

// Sets up the process, then hands the arguments and console to runMain, whose return value becomes
// the exit status.
int main(int argc, char** argv) {
  kv::ignoreBrokenPipes();
  installSessionHold(kv::makeSystemSessionInhibitor(), texts::en::sessionHeldFor);
  // Skips the program name; an argc of 0 gives an empty list.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  kvcli::Console console = kvcli::processConsole();
  return kvcli::runMain(args, console);
}
