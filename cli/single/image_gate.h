#pragma once
// The image looked over before an update touches the device: a device put into
// download mode by a wrong file needs a new update, and every fault the check
// can find is one the device would find later, halfway through.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/single/options.h"
#include "cli/single/report.h"

namespace kvcli {

// The first faults this check shows before it refuses.
inline constexpr int64_t kGateFaultsShown = 10;

// The faults the check found, the first kGateFaultsShown of them.
struct ImageFaults {
  std::string list;              // "FILE:LINE: fault", a line each
  bool firstOnly = false;        // there may be more
  std::optional<int> firstLine;  // of the first fault, when it has one
};

// The image's faults; none when it has none, or cannot be opened or read
// (which the update's own opening step, or the station's, says).
std::optional<ImageFaults> imageFaults(const Options& options);

// The report of a refusal (exit 20, the first faults as FILE:LINE: fault),
// or none when the image may be sent. Warnings never refuse. An image that
// cannot be opened or read is left to the update's own opening step, which
// says why.
// `faultLine` receives the first fault's line, when that fault has one.
std::optional<UpdateReport> imageRefusal(const Options& options, std::optional<int>& faultLine);

}  // namespace kvcli
