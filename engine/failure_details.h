#pragma once
// What actually went wrong and with which port or file, under the fixed
// message: in Japanese (UTF-8) for the window program's failure boxes, in
// English for the command line, which scripts and logs read. The words are
// those of texts/; here is which of them an outcome gets.

#include <string>

#include "engine/update_session.h"

// The headline of a start that failed: the fixed message, or for a file that
// stopped it, the one that names that file.
const char* startFailureHeadline(const UpdateOutcome& outcome);
// For a start that failed; empty when the fixed message says it all.
std::string startFailureDetail(const UpdateRequest& request, const UpdateOutcome& outcome);
// For an update that failed on `port` with the image `image`; empty when the
// device's own answer (in the fixed message) is the reason. `stopPoint`: where
// the transfer stopped when the device went silent or away, if known.
std::string updateFailureDetail(const std::string& port, const std::string& image,
                                const UpdateOutcome& outcome, const std::string& stopPoint = {});

namespace en {

// For a start that failed on `port` with the image `image` and the log `logPath`.
std::string startFailureDetail(const UpdateOutcome& outcome, const std::string& port,
                               const std::string& image, const std::string& logPath);
// For an update that ended with `result`; empty after a success.
std::string resultDetail(UploadResult result, const UpdateOutcome& outcome, const std::string& port,
                         const std::string& image);
// The same without the port it is told on, for a view that names the port
// already.
std::string resultReason(UploadResult result, const UpdateOutcome& outcome,
                         const std::string& image);
}  // namespace en
