#pragma once
// What actually went wrong and with which port or file, under the fixed
// message: in Japanese (UTF-8) for the window program's failure boxes, in
// English for the command line, which scripts and logs read.

#include <cstdint>
#include <string>

#include "engine/update_session.h"

// For a start that failed; empty when the fixed message says it all.
std::string startFailureDetail(const UpdateRequest& request, const UpdateOutcome& outcome);
// For an update that failed on `port` with the image `image`; empty when the
// device's own answer (in the fixed message) is the reason.
std::string updateFailureDetail(const std::string& port, const std::string& image,
                                const UpdateOutcome& outcome);

namespace en {

inline constexpr char kStoppedByUser[] = "stopped by the user";
inline constexpr char kImageChanged[] =
    "the image changed on disk while it was being sent (it is no longer the image counted "
    "at the start)";

// For a start that failed on `port` with the image `image` and the log `logPath`.
std::string startFailureDetail(const UpdateOutcome& outcome, const std::string& port,
                               const std::string& image, const std::string& logPath);
// For an update that ended with `result`; empty after a success.
std::string resultDetail(UploadResult result, const UpdateOutcome& outcome, const std::string& port,
                         const std::string& image);

// Why a transfer ended when the device could not say so.
std::string portFailed(const std::string& why);
std::string deviceSilentFor(int64_t seconds);
std::string imageReadFailed(const std::string& why);

}  // namespace en
