#pragma once
// The station's profile: why one cannot be read, written or used.

#include <cstddef>
#include <cstdint>
#include <string>

namespace texts::cli {

// Reading it; `path`: the profile as the user named it.
std::string cannotReadProfile(const std::string& path, const std::string& why);
inline constexpr char kReadingFailed[] = "reading it failed";
std::string profileTooLarge(const std::string& path);
// `why`: one of the faults below.
std::string profileFault(const std::string& path, const std::string& why);
std::string notJson(const std::string& parserWords);
inline constexpr char kNotJsonObject[] = "not a JSON object";
std::string keyTwice(const std::string& key);
std::string unknownKey(const std::string& key, const std::string& knownKeys);
std::string keyMissing(const std::string& key);
// A key's value that is not what the key takes: "must be " + one of these.
std::string keyMustBe(const std::string& key, const std::string& wanted);
inline constexpr char kNonEmptyString[] = "a string, not empty";
inline constexpr char kSha256Wanted[] = "the image's SHA-256: 64 hexadecimal digits";
inline constexpr char kSlotsWanted[] = "a list of port names, device paths or selectors, not empty";
inline constexpr char kRecordWanted[] = "the record file's path, or false for no record";
inline constexpr char kTrueOrFalseWanted[] = "true or false";
inline constexpr char kDashboardWanted[] = "a port up to 65535, or \"ADDRESS:PORT\"";
std::string wholeNumberUpTo(int most);
std::string rearmWanted(int mostSeconds);

// Using it beside the command line.
std::string profileImageMissing(const std::string& image, const std::string& path, bool there);
// `setting`: an option as written, or one of these.
inline constexpr char kImageSetting[] = "the image";
inline constexpr char kHeaderSetting[] = "the expected header";
std::string differsFromProfile(const std::string& setting, const std::string& key,
                               const std::string& path);

// The locked image, checked before each board and before a profile is written.
// (An image that cannot be read: texts::en::cannotReadImage.)
std::string imageShaChanged(const std::string& image, const std::string& sha256,
                            const std::string& locked);
std::string imageHeaderDiffers(const std::string& image, const std::string& header,
                               const std::string& expected);

// Writing it.
inline constexpr char kNoImageToLock[] = "no image to lock in the profile";
inline constexpr char kProfileNotUtf8[] =
    "a path or name for the profile is not UTF-8 text, which a JSON file must hold";

// The station at work.
std::string stationStarted(const std::string& name, size_t slots, const std::string& image,
                           const std::string& sha256, bool singleKeys);
inline constexpr char kStationStopped[] = "station stopped: ";
inline constexpr char kWaitingForBoard[] = "waiting for a board";
inline constexpr char kBoardFound[] = "board found, starting";
inline constexpr char kWaitingForAdapter[] = "waiting for its adapter";
// Waiting, with the last board's result.
std::string waitingAfter(bool passed);
// The terminal has `rows`, fewer than the station's `wanted` lines.
std::string screenTooSmall(int rows, size_t wanted);
// A slot named `port` that can never be a port.
std::string impossibleSlot(const std::string& port);
// The record refused a line at the start: `why` names it and the reason.
std::string stationRecordUnwritable(const std::string& why);
// The screen's line while the record takes no line: `error` says why.
std::string recordFailing(const std::string& error, bool required);
inline constexpr char kRecordRequiredWithout[] =
    "--record-required needs a record: it cannot be combined with --no-record";
// After a stop: the board in a slot whose update was cut short.
std::string needsNewUpdate(const std::string& port, int slot);
inline constexpr char kRearmedWithoutUnplug[] = "re-armed by the timer, the board never left";
// A slot held after `fails` FAILs in a row.
std::string heldAfterFails(int fails);
// A slot's update: its state ("sending"), percent, seconds and try.
std::string slotUpdating(const char* state, int percent, double seconds, int tryNumber);
std::string slotRetryWait(int nextTry);
inline constexpr char kPass[] = "PASS";
inline constexpr char kFail[] = "FAIL";
std::string failBecause(const std::string& reason);
std::string slotCounts(int passed, int failed);
std::string stationFooter(int passed, int failed, double boardsPerHour);
std::string slotEvent(const std::string& port, int slot, const std::string& what);
std::string updatingTry(int tryNumber);
std::string triesAgain(const std::string& reason);
std::string cycleEnded(const std::string& how);
std::string stationStops(const std::string& why);
// "dashboard: http://127.0.0.1:8080/"
std::string dashboardAt(const std::string& url);
inline constexpr char kStoppingNoNewBoard[] =
    "stopping: no new board is started; the running updates finish";
inline constexpr char kStoppingFirstCtrlC[] =
    "stopping: no new board is started; the running updates finish "
    "(Ctrl-C again stops them; the boards then need a new update)";
inline constexpr char kStoppingSecondCtrlC[] =
    "stopping the running updates after their current exchange (Ctrl-C once more ends them at "
    "once)";
inline constexpr char kStoppingThirdCtrlC[] = "ending the running updates at once";
std::string stationStoppedBy(const std::string& signalName);
std::string stationFinishingFirst(const std::string& signalName, int64_t seconds);
std::string stationHungUp(const std::string& signalName);
std::string profileNotWritten(const std::string& path);
std::string profileWritten(const std::string& path);
// What a name a profile stores for a slot goes on naming, by how lasting it is.
inline constexpr char kNamesTheAdapterEverywhere[] = "the same adapter for every user and machine";
inline constexpr char kNamesTheAdapterByItsLink[] =
    "the adapter's own link, the same for every user and machine with udev";
inline constexpr char kNamesTheSocket[] =
    "whatever is plugged into that USB socket, for every user of this machine";
inline constexpr char kNamesTheDevice[] = "the same device for every user of this machine";
// A profile's slot `port` (COMn) that leads to `device` through this user's
// port map, stored as `stored`, which names what `lasting` says.
std::string profileComSlot(const std::string& port, const std::string& device,
                           const std::string& stored, const char* lasting);
// The same where COMn is the system's own name.
std::string profileSlotNamed(const std::string& port, const std::string& stored,
                             const char* lasting);
// A COMn slot that leads to no device now, kept as it is; `portMap` when the
// name leads through this user's port map.
std::string profileComSlotNowhere(const std::string& port, bool portMap);
inline constexpr char kNoImageGiven[] = "no image given";
// An image the check refuses: `faults` a line each, `firstOnly` when there
// may be more; `profile` when it was to be locked in a profile.
std::string stationImageFaults(const std::string& faults, bool firstOnly, const std::string& image,
                               bool profile);
inline constexpr char kNoSlots[] = "the station has no slots";

// The terminal's word for a slot's adapter of which the system knows no USB
// facts (the station leaves its identity empty).
inline constexpr char kNoUsbIdentity[] = "no USB identity";

}  // namespace texts::cli
