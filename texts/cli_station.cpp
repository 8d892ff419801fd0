#include "texts/cli_station.h"

namespace texts::cli {

std::string cannotReadProfile(const std::string& path, const std::string& why) {
  return "cannot read the profile " + path + ": " + why;
}

std::string profileTooLarge(const std::string& path) {
  return "the profile " + path + " is larger than 1 MiB: not a profile";
}

std::string profileFault(const std::string& path, const std::string& why) {
  return "the profile " + path + ": " + why;
}

std::string notJson(const std::string& parserWords) {
  return "not JSON (" + parserWords + ")";
}

std::string keyTwice(const std::string& key) {
  return "the key \"" + key + "\" is there twice";
}

std::string unknownKey(const std::string& key, const std::string& knownKeys) {
  return "unknown key \"" + key + "\" (a profile has " + knownKeys + ")";
}

std::string keyMissing(const std::string& key) {
  return "no \"" + key + "\": a profile locks the image and its SHA-256";
}

std::string keyMustBe(const std::string& key, const std::string& wanted) {
  return "\"" + key + "\" must be " + wanted;
}

std::string wholeNumberUpTo(int most) {
  return "a whole number, 0 to " + std::to_string(most);
}

std::string rearmWanted(int mostSeconds) {
  return "\"unplug\", or the seconds (0 to " + std::to_string(mostSeconds) +
         ") after which a slot re-arms by itself";
}

std::string profileImageMissing(const std::string& image, const std::string& path, bool there) {
  return "the image " + image + " named by the profile " + path +
         (there ? " is not a regular file" : " does not exist");
}

std::string differsFromProfile(const std::string& setting, const std::string& key,
                               const std::string& path) {
  return setting + " on the command line differs from \"" + key + "\" in the profile " + path +
         ": what a profile sets is changed in the profile";
}

std::string imageShaChanged(const std::string& image, const std::string& sha256,
                            const std::string& locked) {
  return "the image " + image + " has changed: its SHA-256 is now " + sha256 + ", not the locked " +
         locked;
}

std::string imageHeaderDiffers(const std::string& image, const std::string& header,
                               const std::string& expected) {
  return "the image " + image +
         (header.empty() ? " has no S0 header" : " has the S0 header \"" + header + "\"") +
         ", not the expected \"" + expected + "\"";
}

}  // namespace texts::cli
