#pragma once
// The command line's wording and the reasons the engine gives, in English:
// scripts and logs read them, so they stay as they are.

#include <cstdint>
#include <string>

namespace texts::en {

// Why a transfer ended when the device could not say so.
inline constexpr char kStoppedByUser[] = "stopped by the user";
inline constexpr char kImageChanged[] =
    "the image changed on disk while it was being sent (it is no longer the image counted "
    "at the start)";
inline constexpr char kNoPort[] = "no port";
std::string portFailed(const std::string& why);
std::string deviceSilentFor(int64_t seconds);
std::string imageReadFailed(const std::string& why);

// Why the image or the log could not be opened.
std::string lineTooLong(int64_t lineNo, const std::string& why);
std::string lineFault(int64_t lineNo, const std::string& why);
inline constexpr char kEmptyImage[] = "the image holds no line (an empty file)";
std::string tooManyLines(int64_t limit);
// The files an update must not write over, as a refusal names them.
std::string theImage(const std::string& image);
std::string thePortsDevice(const std::string& port);
std::string theRecord(const std::string& record);
std::string theProfile(const std::string& profile);
// "it is the image fw.mot itself"
std::string isItself(const std::string& file);
// The previous log would be moved to `kept`, which is `file`.
std::string keptOver(const std::string& kept, const std::string& file);
std::string cannotUseRecord(const std::string& record, const std::string& why);
// Why a file we write was not opened: we never write through a final link.
inline constexpr char kIsASymbolicLink[] =
    "it is a symbolic link, and files are not written through a link";
// A log that another program holds open and locked, with its owner when
// that is not the user running this one.
std::string heldByProgramOf(const std::string& owner);
// The kept copy of the previous log, and why it could not be made.
std::string backupFailed(const std::string& backup, const std::string& why);

// Why the port could not be used.
std::string lineSettingsFailed(const std::string& osText);
std::string deviceNoLongerChosen(const std::string& device, const std::string& chosen,
                                 const std::string& now);
std::string slowAdapter(const std::string& devicePath, int latencyMs, const std::string& advice);
// The warning when logind refused to hold off the end of the session for an update.
std::string sessionNotHeld(const std::string& reason);
// What logind shows to whoever tries to shut down during an update.
std::string sessionHeldFor(const std::string& port);

// The update record.
inline constexpr char kRecordHasNoPlace[] =
    "the update record has no place: set XDG_STATE_HOME or HOME, or give --record FILE";
std::string recordNotWritten(const std::string& why);

// A start that failed on `port`.
std::string cannotReadImage(const std::string& image, const std::string& why);
std::string cannotCreateLog(const std::string& logPath, const std::string& why);
std::string deviceChanged(const std::string& port, const std::string& why);
std::string cannotChoosePort(const std::string& why);
// `device` empty: the name resolved to nothing; the OS's text begins with the
// device path otherwise.
std::string cannotOpenPort(const std::string& port, const std::string& device,
                           const std::string& osError);
std::string noOpeningAnswer(const std::string& portLabel);

// An update that failed: what went wrong, told after the port (onPort());
// `line` is lineOf().
std::string onPort(const std::string& portLabel, const std::string& what);
std::string lineOf(int32_t lineNo, const std::string& image);
std::string transferFailedAt(const std::string& why, const std::string& line);
inline constexpr char kWorkerNotStarted[] = "the upload worker could not be started";
inline constexpr char kWorkerWithoutResult[] = "the upload worker ended without a result";
inline constexpr char kResetUnanswered[] =
    "the device took the image, but the restart (\"at\", \"!!reset\") got no answer";
// `reply`: "SUM ERROR" or "ERROR".
std::string deviceReportedFor(const std::string& reply, const std::string& line);
std::string downloadErrorAfter(const std::string& line);
std::string noVerdictAfter(const std::string& line);
std::string eraseNotEnded(const std::string& line);

}  // namespace texts::en
