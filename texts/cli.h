#pragma once
// The command line's own wording (English): what it tells the user on stderr
// and in its reports, beside the reasons of texts/en.h.

#include <cstddef>
#include <cstdint>
#include <string>

namespace texts::cli {

// What stands before an error of the command line on stderr.
inline constexpr char kErrorPrefix[] = "kvuploader-cli: ";

// While an update runs, and when it is stopped.
inline constexpr char kOpeningRunning[] =
    "the opening commands are running; press Ctrl-C again to stop\n";
inline constexpr char kUpdateRunning[] =
    "an update is running; press Ctrl-C again to stop it; the device will need a new update\n";
std::string stoppedBy(const std::string& signalName);
std::string stopping(const std::string& reason);
std::string stoppedAtOnce(const std::string& reason);
// A request to end (SIGTERM) during the transfer: the image goes on for up to
// `seconds` first.
std::string finishingFirst(const std::string& signalName, int64_t seconds);
// Written to the log at its end: a signal that came at line `line`, and
// `what` came of it.
std::string signalInLog(const std::string& signalName, int32_t line, const char* what);
inline constexpr char kHungUpWentOn[] = "the terminal went away; the update went on";
inline constexpr char kAskedToEndFinished[] =
    "the update was asked to end; it finished its image first";
inline constexpr char kAskedToEnd[] = "the update was asked to end";
// The last line of a log whose end says more than the exchanges.
std::string resultInLog(const std::string& resultName, int result, int32_t linesSent,
                        int32_t linesTotal);

// The end of an update.
std::string logKept(const std::string& path);
std::string logNotRemoved(const std::string& why);
std::string logNotKept(const std::string& why);
std::string logWriteFailed(const std::string& logPath, const std::string& why);
// Lines sent `sends` times each without an acknowledgement.
std::string unacknowledged(int32_t lines, int sends);
// Written to the log when `lost` ("stdout", "stderr", "stdout and stderr")
// had no reader any more.
std::string outputsLost(const std::string& lost, const std::string& resultName, int result,
                        int32_t linesSent, int32_t linesTotal);

// An image the check refused before the start.
inline constexpr char kImageFaults[] = "the image has faults; nothing was sent";
// `faults`: the findings, one a line; `firstOnly`: the check stopped early.
std::string imageFaultsDetail(const std::string& faults, bool firstOnly, const std::string& image);

// --check
std::string imageReadFailedAfter(const std::string& image, int64_t line, const std::string& why);
std::string imageEndMark(const std::string& image);

// --list-ports
inline constexpr char kSerialDevices[] = "Serial devices:";
inline constexpr char kNoneFound[] = "none found";
inline constexpr char kPortNames[] = "Port names (COMn entries of the port directory):";
inline constexpr char kLeadsNowhere[] = "(leads nowhere)";
inline constexpr char kDriverLabel[] = "driver ";
inline constexpr char kUsbLabel[] = "USB ";
inline constexpr char kSerialLabel[] = "serial ";
inline constexpr char kLocationLabel[] = "at ";
std::string slowLatency(int latencyMs, const std::string& advice);
// No COMn entry yet: how to make one in `quotedDirectory` (for a shell).
inline constexpr char kNoMappings[] = "none; other COMn names stand for /dev/ttyS<n-1>.";
inline constexpr char kNoPortDirectory[] =
    "Without a home directory, set KVUPLOADER_PORTS to a directory\n  for the COMn entries.";
std::string howToMap(const std::string& quotedDirectory);

// --history
inline constexpr const char* kHistoryHeadings[] = {"START (UTC)", "HOST",   "PORT",  "DEVICE",
                                                   "RESULT",      "SENT",   "LINES", "SECONDS",
                                                   "IMAGE",       "SHA-256"};
inline constexpr const char* kHistorySummaryHeadings[] = {"DAY",    "STATION", "BOARDS",
                                                          "PASSED", "FAILED",  "PASS RATE"};
std::string damagedRecordLine(size_t line);
std::string cannotReadRecord(const std::string& path, const std::string& why);
std::string warningAbout(const std::string& path, const std::string& warning);
// The working folder could not take the log; where it went instead.
std::string logFellBack(const std::string& usual, const std::string& used);

// A batch's ports, from the command line or a file of them.
std::string portsFileLine(int line, const std::string& problem);
inline constexpr char kZeroByte[] = "a zero byte; is it UTF-16 without a byte order mark?";
inline constexpr char kBlanksOnly[] = "a name of blanks only";
std::string portAgain(const std::string& port, int firstLine);
inline constexpr char kNoPortGiven[] = "no port given";
std::string portGivenTwice(const std::string& port);
std::string sameDevice(const std::string& port, const std::string& earlier);

// A batch of ports: what it says while they run and when one stops.
inline constexpr char kBatchRunning[] =
    "the updates are running; press Ctrl-C again to stop every port after its current exchange; "
    "the devices will need a new update";
inline constexpr char kBatchStopping[] =
    "stopping every port after its current exchange (Ctrl-C once more ends them at once)";
inline constexpr char kBatchEndingAtOnce[] = "ending every port at once";
std::string batchStoppedBy(const std::string& signalName);
std::string batchFinishingFirst(const std::string& signalName, int64_t seconds);
std::string batchHungUp(const std::string& signalName);
// `ports`: the names of the ports still running, comma-separated.
std::string stillRunningKilled(const std::string& ports);
std::string didNotStopWithin(const std::string& ports, int64_t seconds);
std::string logDirNotFolder(const std::string& logDir);
std::string portListIsFolder(const std::string& path);
std::string portListMissing(const std::string& path);
std::string cannotReadPortList(const std::string& path, const std::string& why);
std::string portListTooLarge(const std::string& path, size_t limit);
// `problem`: what is wrong on one of its lines (portsFileLine()).
std::string portListFault(const std::string& path, const std::string& problem);
std::string processNotStarted(const std::string& why);
std::string processEndedBy(const std::string& signalName, int exitStatus);
std::string processEndedWithoutResult(int exitStatus);
std::string portWarning(const std::string& port, const std::string& warning);

// The batch's table at its end: the headings, then a line per port.
inline constexpr char kPortHeading[] = "port";
inline constexpr char kExitHeading[] = "exit";
inline constexpr char kLinesHeading[] = "lines";
inline constexpr char kTimeHeading[] = "time";
inline constexpr char kLogHeading[] = "log";
inline constexpr char kOutcomeHeading[] = "outcome";
inline constexpr char kLogRemoved[] = "removed";
std::string allUpdated(size_t ports);
std::string notUpdated(int failed, size_t ports, int exitStatus, const std::string& firstPort);
// The ports that have no line of their own on the screen: "+ 3 more", or
// "5 ports" when none has.
std::string morePorts(size_t count);
std::string portCount(size_t count);

// The progress line's figures: "12/340 lines", "01:02 elapsed", "00:40 left".
std::string linesOf(int32_t done, int32_t total);
std::string elapsed(const std::string& clock);
std::string left(const std::string& clock);

// A port's state, for people.
inline constexpr char kStarting[] = "starting";
inline constexpr char kHandshake[] = "handshake";
inline constexpr char kSending[] = "sending";
inline constexpr char kErasing[] = "erasing";
inline constexpr char kWaitingForVerdict[] = "waiting for the verdict";
inline constexpr char kDone[] = "done";
inline constexpr char kFailed[] = "failed";

// A port's process held stopped by a signal (SIGSTOP) for `seconds`.
std::string stoppedBySignalSince(int64_t seconds);
inline constexpr char kStoppedBySignal[] = "stopped by a signal";

// Why a port's update process could not be started; `why`: the OS's words.
std::string noDescriptorForPipes(const std::string& why);
std::string noProcess(const std::string& why);
// A signal without a name of its own.
std::string signalNumber(int signal);

}  // namespace texts::cli
