// kvuploader-cli: updates a Stellan-KQ device from the command line.

#include <string_view>
#include <vector>

#include "cli/run.h"
#include "platform/broken_pipe.h"

int main(int argc, char** argv) {
  kv::ignoreBrokenPipes();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  kvcli::Console console = kvcli::processConsole();
  return kvcli::runMain(args, console);
}
