#pragma once
// The station's profile: what a line engineer locks down for a bench (the
// image and its SHA-256, the slots, the record, the log folder, retries, the
// re-arm rule, the S0 header the image must carry), as a JSON file. The keys
// and their rules are in docs/station-profile.md.

#include <string>

#include "cli/single/options.h"

namespace kvcli {

// Reads `path` into `options`. The profile holds what it sets: a value the
// command line gave for the same thing must be the profile's, or the profile
// is refused; what the profile leaves out stays as the command line gave it.
// Relative paths in the profile are taken from the profile's folder.
// False, with the reason in `error` naming the file or the key, for a file
// that cannot be read, is not such a profile, has a key it does not know or
// of the wrong type, names an image that is not there, or whose image is no
// longer the one it locked (as stationImageUnchanged()).
bool applyStationProfile(const std::string& path, Options& options, std::string& error);

// The profile of `options` (the image's SHA-256 taken now) as the file's text,
// every path in it absolute so that the file can be kept anywhere. False, with
// the reason in `error`, when the image cannot be read, is no longer the one
// that `options` lock, or a path is not UTF-8.
bool stationProfileText(const Options& options, std::string& text, std::string& error);

// Whether the image is still the one locked in `options` (its SHA-256 and,
// when one is expected, its S0 header). False, with the file and what differs
// in `error`.
bool stationImageUnchanged(const Options& options, std::string& error);

}  // namespace kvcli
