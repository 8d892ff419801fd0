#pragma once
// The second line of the window program's failure boxes: under the fixed
// message, what actually went wrong and with which port or file, in Japanese
// (UTF-8) like the rest of the window.

#include <string>

#include "engine/update_session.h"

// For a start that failed; empty when the fixed message says it all.
std::string startFailureDetail(const UpdateRequest& request, const UpdateOutcome& outcome);
// For an update that failed on `port` with the image `image`; empty when the
// device's own answer (in the fixed message) is the reason.
std::string updateFailureDetail(const std::string& port, const std::string& image,
                                const UpdateOutcome& outcome);
