// The batch spawns a process per port with POSIX calls; on Windows it is
// refused for now.

#include "batch.h"

namespace kvcli {

int runBatch(const Options& options, Console& console) {
  const std::string error = "several ports at once are not available on Windows yet";
  console.err << "kvuploader-cli: " << error << '\n';
  if (options.json) {
    console.out << toJson(usageErrorReport(error));
  }
  return exitstatus::kUsage;
}

}  // namespace kvcli
