/*
 * Gives fixed answers: reading and writing a profile return false with a reason in `error`, and
 * the image check returns true.
 */
#include "cli/station_profile.h"

namespace kvcli {

bool applyStationProfile(const std::string& path, Options&, std::string& error) {
  error = path + ": profiles are not read yet";
  return false;
}

bool stationProfileText(const Options&, std::string&, std::string& error) {
  error = "profiles are not written yet";
  return false;
}

bool stationImageUnchanged(const Options&, std::string&) {
  return true;
}

}  // namespace kvcli
