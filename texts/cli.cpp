/*
 * Composes the command line's messages from values the caller passes in; the functions print
 * nothing and keep no state. Several results are fragments meant to be nested: a signal's name
 * goes into a reason, a line's problem into a fault of the whole port list. Line ends are not
 * uniform: the notes for the log and the stopping messages end in a line break, while most others
 * leave it to the caller. Names, paths and reasons are inserted as they come, without quoting or
 * escaping.
 */
#include "texts/cli.h"

namespace texts::cli {

// A bare fragment with no line end, because batchStoppedBy() and batchFinishingFirst() continue
// the sentence after it.
std::string stoppedBy(const std::string& signalName) {
  return "stopped by " + signalName;
}

std::string stopping(const std::string& reason) {
  return reason + ": stopping; the device needs a new update (Ctrl-C once more ends at once)\n";
}

std::string stoppedAtOnce(const std::string& reason) {
  return reason +
         ": stopped at once; the log may be incomplete and the device needs a new update\n";
}

std::string finishingFirst(const std::string& signalName, int64_t seconds) {
  return signalName + ": the update finishes its image first (" + std::to_string(seconds) +
         " s at most, then it stops); " + signalName +
         " again stops it after the current exchange\n";
}

// The leading line break starts the note on a fresh line even when the log breaks off in the
// middle of one. `what` must not be null, since it is appended as a C string.
std::string signalInLog(const std::string& signalName, int32_t line, const char* what) {
  return "\n[KVUPLOADER-CLI] " + signalName + " at line " + std::to_string(line) + ": " + what +
         "\n";
}

// Unlike signalInLog(), this has no leading line break, so the text before it must have ended its
// line; outputsLost() sees to that itself. With "success", 1, 12 and 340 it ends in "result:
// success (1), 12 of 340 lines sent".
std::string resultInLog(const std::string& resultName, int result, int32_t linesSent,
                        int32_t linesTotal) {
  return "[KVUPLOADER-CLI] result: " + resultName + " (" + std::to_string(result) + "), " +
         std::to_string(linesSent) + " of " + std::to_string(linesTotal) + " lines sent\n";
}

std::string logKept(const std::string& path) {
  return "log kept: " + path;
}

std::string logNotRemoved(const std::string& why) {
  return "the log could not be removed: " + why;
}

std::string logNotKept(const std::string& why) {
  return "the previous log could not be kept as " + why;
}

std::string logWriteFailed(const std::string& logPath, const std::string& why) {
  return "writing the log " + logPath + " failed: " + why;
}

// Only a count of exactly 1 takes the singular; 0 gives "0 lines".
std::string unacknowledged(int32_t lines, int sends) {
  return std::to_string(lines) + (lines == 1 ? " line" : " lines") +
         " got no acknowledgement from the device after " + std::to_string(sends) +
         " sends each; the transfer went on past them and the device's verdict decides";
}

// Yields two log lines: the lost outputs, then the result line from resultInLog(), which also
// brings the final line break.
std::string outputsLost(const std::string& lost, const std::string& resultName, int result,
                        int32_t linesSent, int32_t linesTotal) {
  return "\n[KVUPLOADER-CLI] " + lost + " had no reader any more; the update went on to its end\n" +
         resultInLog(resultName, result, linesSent, linesTotal);
}

// `faults` must end with its own line break, since the next words follow it directly and would
// otherwise run on from the last finding.
std::string imageFaultsDetail(const std::string& faults, bool firstOnly, const std::string& image) {
  return faults + (firstOnly ? "(the first faults only) " : "") +
         "nothing was sent: kvuploader-cli --check " + image +
         " lists every finding, --force sends the image anyway";
}

std::string imageReadFailedAfter(const std::string& image, int64_t line, const std::string& why) {
  return "reading the image " + image + " failed after line " + std::to_string(line) + ": " + why;
}

std::string imageEndMark(const std::string& image) {
  return image +
         ": ends with an end-of-file mark (0x1A), which ends the image: it is neither sent nor "
         "counted";
}

std::string slowLatency(int latencyMs, const std::string& advice) {
  return "latency timer " + std::to_string(latencyMs) +
         " ms: each acknowledgement waits for it; to lower it: " + advice;
}

// The directory must arrive already quoted for a shell. Adding /COM3 after the closing quote still
// makes one word: '/my dir' becomes '/my dir'/COM3.
std::string howToMap(const std::string& quotedDirectory) {
  return "To map one:\n    mkdir -p " + quotedDirectory +
         "\n    ln -s /dev/serial/by-id/<adapter> " + quotedDirectory + "/COM3";
}

std::string damagedRecordLine(size_t line) {
  return "line " + std::to_string(line) + " of the record is damaged and was skipped";
}

// Brings the program's prefix itself, so the caller must not add it again. The parentheses build a
// std::string first; without them a char array and a literal would be added, which does not
// compile.
std::string cannotReadRecord(const std::string& path, const std::string& why) {
  return kErrorPrefix + ("cannot read the update record " + path + ": " + why);
}

std::string warningAbout(const std::string& path, const std::string& warning) {
  return "warning: " + path + ": " + warning;
}

std::string logFellBack(const std::string& usual, const std::string& used) {
  return "warning: the log cannot be written as " + usual + " (a link is there, another program " +
         "holds it, or the folder is not writable); it is written to " + used;
}

std::string portsFileLine(int line, const std::string& problem) {
  return "line " + std::to_string(line) + ": " + problem;
}

std::string portAgain(const std::string& port, int firstLine) {
  return port + " again (first on line " + std::to_string(firstLine) + ")";
}

std::string portGivenTwice(const std::string& port) {
  return "the port " + port + " is given twice";
}

std::string sameDevice(const std::string& port, const std::string& earlier) {
  return port + " and " + earlier + " are the same device";
}

std::string batchStoppedBy(const std::string& signalName) {
  return stoppedBy(signalName) + ": every port stops after its current exchange";
}

std::string batchFinishingFirst(const std::string& signalName, int64_t seconds) {
  return stoppedBy(signalName) + ": every port finishes its image first (" +
         std::to_string(seconds) + " s at most, then it stops; " + signalName +
         " again stops them after their current exchange)";
}

std::string batchHungUp(const std::string& signalName) {
  return signalName + ": the terminal went away; every port goes on to its end";
}

std::string stillRunningKilled(const std::string& ports) {
  return ports + " still running: killed (SIGKILL)";
}

std::string didNotStopWithin(const std::string& ports, int64_t seconds) {
  return ports + " did not stop within " + std::to_string(seconds) + " s: ended (SIGTERM)";
}

std::string logDirNotFolder(const std::string& logDir) {
  return "--log-dir " + logDir + " is not a folder";
}

namespace {

// The shared opening of the port list messages, kept local to this file; changing it changes all
// of them.
std::string portList(const std::string& path) {
  return "the port list " + path;
}

}  // namespace

std::string portListIsFolder(const std::string& path) {
  return portList(path) + " is a folder";
}

std::string portListMissing(const std::string& path) {
  return portList(path) + " does not exist";
}

std::string cannotReadPortList(const std::string& path, const std::string& why) {
  return "cannot read " + portList(path) + ": " + why;
}

// `limit` is in bytes, and the division drops any remainder: 65536 shows as 64 KiB, 1536 as 1 KiB.
std::string portListTooLarge(const std::string& path, size_t limit) {
  return portList(path) + " is larger than " + std::to_string(limit / 1024) +
         " KiB, more than any list of ports";
}

std::string portListFault(const std::string& path, const std::string& problem) {
  return portList(path) + ", " + problem;
}

std::string processNotStarted(const std::string& why) {
  return "the update process could not be started: " + why;
}

std::string processEndedBy(const std::string& signalName, int exitStatus) {
  return "the update process was ended by " + signalName + " (exit status " +
         std::to_string(exitStatus) + "); the device needs a new update";
}

std::string processEndedWithoutResult(int exitStatus) {
  return "the update process ended without a result (exit status " + std::to_string(exitStatus) +
         ")";
}

std::string portWarning(const std::string& port, const std::string& warning) {
  return port + ": warning: " + warning;
}

std::string allUpdated(size_t ports) {
  return "all " + std::to_string(ports) + " ports updated";
}

// `exitStatus` has to be that of `firstPort`, as the sentence ties them together: 2, 5, 3 and
// "COM4" give "2 of 5 ports not updated; exit status 3 from COM4, the first of them".
std::string notUpdated(int failed, size_t ports, int exitStatus, const std::string& firstPort) {
  return std::to_string(failed) + " of " + std::to_string(ports) +
         " ports not updated; exit status " + std::to_string(exitStatus) + " from " + firstPort +
         ", the first of them";
}

std::string morePorts(size_t count) {
  return "+ " + std::to_string(count) + " more";
}

std::string portCount(size_t count) {
  return std::to_string(count) + " ports";
}

std::string linesOf(int32_t done, int32_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " lines";
}

std::string elapsed(const std::string& clock) {
  return clock + " elapsed";
}

std::string left(const std::string& clock) {
  return clock + " left";
}

std::string noDescriptorForPipes(const std::string& why) {
  return "no file descriptor left for its pipes (" + why + ")";
}

// Like noDescriptorForPipes(), worded to follow the colon in processNotStarted().
std::string noProcess(const std::string& why) {
  return "no process could be made (" + why + ")";
}

// The constant is a char array, so it is turned into a std::string before + can join text to it.
std::string stoppedBySignalSince(int64_t seconds) {
  return std::string(kStoppedBySignal) + " since " + std::to_string(seconds) + " s";
}

// Fits wherever a signal's name is expected: stoppedBy(signalNumber(34)) reads "stopped by signal
// 34".
std::string signalNumber(int signal) {
  return "signal " + std::to_string(signal);
}

}  // namespace texts::cli
