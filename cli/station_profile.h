#pragma once
// The station's profile: what a line engineer locks down for a bench (the
// image and its SHA-256, the slots, the record, the log folder, retries, the
// re-arm rule, the S0 header the image must carry), as a JSON file.

#include <string>

#include "cli/options.h"

namespace kvcli {

// Reads `path` into `options`, over what the command line gave. False, with
// the reason in `error` naming the file or the key, for a file that cannot be
// read, is not such a profile, has a key it does not know, or names an image
// that is not there.
bool applyStationProfile(const std::string& path, Options& options, std::string& error);

// The profile of `options` (the image's SHA-256 taken now) as the file's text.
// False, with the reason in `error`, when the image cannot be read.
bool stationProfileText(const Options& options, std::string& text, std::string& error);

// Whether the image is still the one locked in `options` (its SHA-256 and,
// when one is expected, its S0 header). False, with what differs in `error`.
bool stationImageUnchanged(const Options& options, std::string& error);

}  // namespace kvcli
