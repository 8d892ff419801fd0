/*
 * Builds the sentences a station shows about its profile, image, slots and record. Each function
 * joins the caller's values with fixed words and returns a new string; none reads a file, prints
 * or keeps state, so they can be called in any order. Some return only a part for another to take
 * in: the words of notJson or keyTwice fit profileFault as `why`, those of wholeNumberUpTo or
 * rearmWanted fit keyMustBe as `wanted`. Only stationStarted ends its text with a line break of
 * its own.
 */
#include "texts/cli_station.h"

#include <cstdio>

#include "texts/cli.h"

namespace texts::cli {

std::string cannotReadProfile(const std::string& path, const std::string& why) {
  return "cannot read the profile " + path + ": " + why;
}

std::string profileTooLarge(const std::string& path) {
  // The limit is written into the words, so it has to change together with the one the profile's
  // reader applies.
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
  // The reason given holds only for keys that lock the image, so the absence of an optional key
  // does not belong here.
  return "no \"" + key + "\": a profile locks the image and its SHA-256";
}

std::string keyMustBe(const std::string& key, const std::string& wanted) {
  return "\"" + key + "\" must be " + wanted;
}

// Zero is in the range. With `most` 20, keyMustBe for maxFailsInARow ends in: must be a whole
// number, 0 to 20.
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
  // `setting` opens the sentence and `key` is quoted, because an option and its profile key may be
  // spelled differently.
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
  // An empty `header` stands for an image without an S0 header and gets words of its own instead
  // of empty quotes. The brackets around the choice are needed, since + binds tighter than ?:.
  return "the image " + image +
         (header.empty() ? " has no S0 header" : " has the S0 header \"" + header + "\"") +
         ", not the expected \"" + expected + "\"";
}

std::string stationStarted(const std::string& name, size_t slots, const std::string& image,
                           const std::string& sha256, bool singleKeys) {
  return "station " + name + ": " + std::to_string(slots) + (slots == 1 ? " slot" : " slots") +
         ", image " + image + " (SHA-256 " + sha256 +
         ")\nEnter re-arms the slots showing a result; " + (singleKeys ? "q" : "q and Enter") +
         ", or Ctrl-C, stop once the running updates finish\n";
}

std::string slotUpdating(const char* state, int percent, double seconds, int tryNumber) {
  char text[160];
  // The widths keep the columns in place as the numbers grow: "sending", 42, 12.4 and 1 give
  // "sending  42%   12 s (try 1)". snprintf cuts a text that would not fit in the buffer.
  std::snprintf(text, sizeof text, "%s %3d%% %4.0f s (try %d)", state, percent, seconds, tryNumber);
  return text;
}

std::string slotRetryWait(int nextTry) {
  // The number is printed as given, so the caller passes the coming try, not the one that failed.
  return "FAIL, try " + std::to_string(nextTry) + " once it answers";
}

std::string stationImageFaults(const std::string& faults, bool firstOnly, const std::string& image,
                               bool profile) {
  // `faults` must end with a line break, because the closing sentence follows it directly and
  // would otherwise run on from the last fault.
  return "the image has faults:\n" + faults + (firstOnly ? "(the first faults only) " : "") +
         (profile ? "no profile is written" : "the station starts no board") +
         " with it: kvuploader-cli --check " + image + " lists every finding";
}

std::string needsNewUpdate(const std::string& port, int slot) {
  return "the board in " + port + " (slot " + std::to_string(slot) +
         ") was stopped halfway: it needs a new update";
}

std::string stationRecordUnwritable(const std::string& why) {
  return "the record cannot be written (" + why + "): the station starts no board without it";
}

std::string recordFailing(const std::string& error, bool required) {
  return error + (required ? "; no new board starts until the record takes a line"
                           : "; the boards' lines are missing from the record");
}

std::string impossibleSlot(const std::string& port) {
  return port +
         " can never be a port: a slot is COM1 to COM256, a serial device's path or a "
         "port selector";
}

std::string screenTooSmall(int rows, size_t wanted) {
  return "the screen is too small: " + std::to_string(rows) + " rows, the slots need " +
         std::to_string(wanted) + "; make it taller";
}

std::string waitingAfter(bool passed) {
  // The conversion to std::string is needed, as two char arrays cannot be joined with +.
  return std::string(kWaitingForBoard) + " (last: " + (passed ? kPass : kFail) + ")";
}

std::string heldAfterFails(int fails) {
  // The help text quotes these words under --max-fails, so both change together.
  return "held: " + std::to_string(fails) + " FAILs in a row, check the fixture";
}

std::string failBecause(const std::string& reason) {
  return std::string(kFail) + ": " + reason;
}

std::string slotCounts(int passed, int failed) {
  // The two leading blanks set the counts off from whatever stands before them on the line.
  return "  " + std::to_string(passed) + " PASS " + std::to_string(failed) + " FAIL";
}

std::string stationFooter(int passed, int failed, double boardsPerHour) {
  const int boards = passed + failed;
  char text[160];
  // 100.0 comes first so that the division is not done in whole numbers: 9 passed and 1 failed
  // give 90.0%. Before the first board the rate is set to 0.0, since dividing by zero boards gives
  // no number to print.
  std::snprintf(text, sizeof text, "%d board%s: %d PASS, %d FAIL (%.1f%% pass), %.0f boards/h",
                boards, boards == 1 ? "" : "s", passed, failed,
                boards > 0 ? 100.0 * passed / boards : 0.0, boardsPerHour);
  return text;
}

std::string slotEvent(const std::string& port, int slot, const std::string& what) {
  // With port COM3, slot 2 and the words of updatingTry(1) this reads "COM3 (slot 2): updating
  // (try 1)".
  return port + " (slot " + std::to_string(slot) + "): " + what;
}

std::string updatingTry(int tryNumber) {
  return "updating (try " + std::to_string(tryNumber) + ")";
}

std::string triesAgain(const std::string& reason) {
  return "FAIL, tries again once the board answers: " + reason;
}

std::string cycleEnded(const std::string& how) {
  return "cycle ended: " + how;
}

std::string stationStops(const std::string& why) {
  // "it" has no noun here, so `why` must name the image, as the texts of imageShaChanged and
  // imageHeaderDiffers do.
  return why + ": the station stops; no further board gets it";
}

std::string stationStoppedBy(const std::string& signalName) {
  return stoppedBy(signalName) + ": the running updates stop after their current exchange";
}

std::string stationFinishingFirst(const std::string& signalName, int64_t seconds) {
  // The signal is named twice, because a second one has another effect: it cuts the wait short.
  return stoppedBy(signalName) + ": no new board is started; the running updates finish their " +
         "images first (" + std::to_string(seconds) + " s at most; " + signalName +
         " again stops them after their current exchange)";
}

std::string stationHungUp(const std::string& signalName) {
  return signalName +
         ": the terminal went away; no new board is started, the running updates go on to "
         "their end";
}

std::string profileNotWritten(const std::string& path) {
  return "the profile " + path + " could not be written";
}

std::string profileWritten(const std::string& path) {
  return "profile written to " + path;
}

std::string dashboardAt(const std::string& url) {
  return "dashboard: " + url;
}

std::string profileComSlot(const std::string& port, const std::string& device,
                           const std::string& stored, const char* lasting) {
  return "warning: the slot " + port + " leads to " + device +
         " through this user's port map; the profile names it " + stored + ", " + lasting;
}

std::string profileSlotNamed(const std::string& port, const std::string& stored,
                             const char* lasting) {
  // Same closing words as profileComSlot, but no "warning:", as no user's port map is involved.
  return "the profile names the slot " + port + " " + stored + ", " + lasting;
}

std::string profileComSlotNowhere(const std::string& port, bool portMap) {
  return "warning: the slot " + port + " leads to no port now" +
         (portMap ? " through this user's port map" : "") + "; the profile keeps it as " + port +
         ", and the station will wait for a port behind it" +
         (portMap ? " in the port map of whoever runs it" : "");
}

}  // namespace texts::cli
