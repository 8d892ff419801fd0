/*
 * Builds the English sentences for failures, refusals and warnings out of smaller phrases. The
 * functions join their arguments with fixed words, and the results nest: lineOf() or theImage()
 * makes a noun phrase, another function puts it into a clause, and onPort() sets the port in
 * front. They add no final full stop, so one text can stand inside another. Arguments are not
 * checked or shortened on the way.
 */
#include "texts/en.h"

namespace texts::en {

std::string portFailed(const std::string& why) {
  return "the port failed: " + why;
}

std::string deviceSilentFor(int64_t seconds) {
  return "the device stopped answering for " + std::to_string(seconds) + " s";
}

std::string imageReadFailed(const std::string& why) {
  return "reading the image failed: " + why;
}

std::string lineTooLong(int64_t lineNo, const std::string& why) {
  return "line " + std::to_string(lineNo) + " is " + why;
}

std::string lineFault(int64_t lineNo, const std::string& why) {
  return "line " + std::to_string(lineNo) + ": " + why;
}

std::string tooManyLines(int64_t limit) {
  return "more than " + std::to_string(limit) + " lines";
}

std::string theImage(const std::string& image) {
  return "the image " + image;
}

std::string thePortsDevice(const std::string& port) {
  return "the port " + port + "'s device";
}

std::string theRecord(const std::string& record) {
  return "the update record " + record;
}

std::string theProfile(const std::string& profile) {
  return "the station profile " + profile;
}

std::string isItself(const std::string& file) {
  return "it is " + file + " itself";
}

// `file` is a phrase such as theRecord() returns, so the result can read "a failed update's log is
// kept as a.txt, which is the update record a.txt".
std::string keptOver(const std::string& kept, const std::string& file) {
  return "a failed update's log is kept as " + kept + ", which is " + file;
}

std::string cannotUseRecord(const std::string& record, const std::string& why) {
  return "cannot use the update record " + record + ": " + why;
}

std::string heldByProgramOf(const std::string& owner) {
  return owner.empty() ? std::string("the file is in use by another program")
                       : "the file is in use by a program of the user " + owner;
}

std::string backupFailed(const std::string& backup, const std::string& why) {
  return backup + ": " + why;
}

// The settings in brackets are fixed words, not read from the port, so they have to be changed
// along with the code that sets the line.
std::string lineSettingsFailed(const std::string& osText) {
  return osText + " (setting 115200 baud, 8 bits, no parity, raw mode)";
}

std::string deviceNoLongerChosen(const std::string& device, const std::string& chosen,
                                 const std::string& now) {
  return device + " was " + chosen + " when it was chosen and is now " + now + "; nothing was sent";
}

// The delay counts once per line, as each waits for its acknowledgement: at 16 ms, 10000 lines can
// lose up to 160 s.
std::string slowAdapter(const std::string& devicePath, int latencyMs, const std::string& advice) {
  return "the adapter on " + devicePath + " holds received bytes for " + std::to_string(latencyMs) +
         " ms before passing them on (latency_timer), and every line waits for its "
         "acknowledgement; to lower it: " +
         advice;
}

std::string sessionNotHeld(const std::string& reason) {
  return "no inhibitor lock could be taken, so logging off or shutting down will not wait for "
         "this update: " +
         reason;
}

std::string sessionHeldFor(const std::string& port) {
  return "updating the firmware of the device on " + port +
         "; the device is left unusable if the update is cut off";
}

std::string recordNotWritten(const std::string& why) {
  return "the update record could not be written: " + why;
}

std::string cannotReadImage(const std::string& image, const std::string& why) {
  return "cannot read the image " + image + ": " + why;
}

std::string cannotCreateLog(const std::string& logPath, const std::string& why) {
  return "cannot create the log " + logPath + ": " + why;
}

std::string deviceChanged(const std::string& port, const std::string& why) {
  return "the device behind " + port + " changed: " + why;
}

std::string cannotChoosePort(const std::string& why) {
  return "cannot choose the port: " + why;
}

std::string cannotOpenPort(const std::string& port, const std::string& device,
                           const std::string& osError) {
  // Without a device path in the OS's text, the port's name is the only clue to what was tried.
  if (device.empty()) {
    return "cannot open the port " + port + ": " + osError;
  }
  // COM3 leading to /dev/ttyUSB0 reads "cannot open the port COM3 -> /dev/ttyUSB0: ...". When the
  // port was given as that very path, the prefix is left out, so the path does not appear twice.
  return "cannot open the port " + (device == port ? "" : port + " -> ") + osError;
}

std::string noOpeningAnswer(const std::string& portLabel) {
  return "no answer from the device on " + portLabel +
         " to the opening commands \"at\" and \"!!download2cf\"";
}

std::string lineOf(int32_t lineNo, const std::string& image) {
  return "line " + std::to_string(lineNo) + " of " + image;
}

std::string onPort(const std::string& portLabel, const std::string& what) {
  return portLabel + ": " + what;
}

std::string transferFailedAt(const std::string& why, const std::string& line) {
  return why + " at " + line;
}

std::string deviceReportedFor(const std::string& reply, const std::string& line) {
  return "the device reported " + reply + " for " + line;
}

std::string downloadErrorAfter(const std::string& line) {
  return "the device reported DOWNLOAD ERROR after " + line;
}

std::string noVerdictAfter(const std::string& line) {
  return "no DOWNLOAD SUCCESS or DOWNLOAD ERROR came after " + line;
}

std::string eraseNotEnded(const std::string& line) {
  return "the device began a sector erase at " + line + " and did not end it";
}

}  // namespace texts::en
