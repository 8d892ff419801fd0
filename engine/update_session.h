#pragma once
// The start of an update and the release after it, shared by the window
// program and the command line so that both do the same steps in the same
// order. Each returns the outcome as one record; showing it is left to the
// caller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/results.h"
#include "engine/update_cause.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"

// What the user chose for one update. The front end owns it.
struct UpdateRequest {
  std::optional<std::string> image;  // none: no file was confirmed
  std::optional<std::string> port;   // none: no entry of the port list selected
  // None keeps the job's log path: the working directory's "KVuploader_Log.txt".
  std::optional<std::string> logPath;
  // The update record: off unless the front end turns it on; an empty path
  // is the per-user default (defaultRecordPath()).
  bool record = false;
  std::string recordPath = {};
  // False: a log that cannot be created adds no line to the record, because
  // the front end goes on to try another place for it (one update, one line).
  bool recordLogRefusal = true;
  // Station profiles that must not be written over (the log, the record).
  std::vector<std::string> profiles = {};
  std::string program = "kvuploader";  // the front end, as the record names it
  // A station's try: its name, the slot (from 1) and the try on this board
  // (from 1); no slot outside a station.
  std::string stationName = {};
  int slot = 0;
  int tryNumber = 0;
  // The name the record gives the image when its bytes are read from a
  // private copy of it; none: `image`.
  std::optional<std::string> imageName = {};
};

// Which file stopped a start that ended in NoImage; None when no image was chosen.
enum class FileAtFault { None, Image, Log, Record };

// How the start and the update went.
struct UpdateOutcome {
  StartOutcome start = StartOutcome::Ready;  // the step that failed, Ready when none did
  FileAtFault fileAtFault = FileAtFault::None;
  std::string imageError;   // the OS's reason the image could not be read
  std::string logError;     // the OS's reason the log could not be created
  std::string recordError;  // why the record named is no file to write (the start was refused)
  std::string device;       // what the port name resolved to
  std::string portError;    // the OS's reason the port could not be opened
  // Why the port could not be opened; Disconnected also when the device went
  // away during the opening commands or the transfer.
  kv::PortError portFailure = kv::PortError::None;
  std::string logPath;       // the log this update writes, as the job names it
  std::string logKeepError;  // why the failed update's log could not be kept before the new one
  // None when the start failed, or when the worker stored a number outside 0 to 7.
  std::optional<UploadResult> result;
  int32_t linesSent = 0;
  int32_t linesTotal = 0;
  // Lines sent as often as the protocol allows without an acknowledgement;
  // counted in linesSent all the same.
  int32_t linesUnacknowledged = 0;
  std::string transferError;  // why the transfer failed when the device could not say
  // The image's line at which a check before the start refused it.
  std::optional<int> refusedAtLine;
  bool imageRefused = false;  // the front end's check refused the image before the start
  TransferCut transferCut = TransferCut::None;  // the same, as a fact
  std::optional<std::string> logWriteError;     // set when a write to the log failed
  bool logDeleted = false;
  std::string logDeleteError;  // set when a success's log could not be removed
  bool stoppedByUser = false;  // the transfer ended because a stop was asked for
  // The signal that asked for that stop ("SIGTERM"); empty when the user did.
  std::string stopSignal = {};
  // What the system knows of the port's device, read once the port was open.
  kv::SerialDevice identity;
  // A port named by what it is (usb:..., serial:..., location:...) that
  // matched no device or several, or whose device changed between the choice
  // and the opening: why nothing was sent (the start is then PortOpenFailed).
  std::string identityError;
  bool identityChanged = false;       // the device behind the port is no longer the chosen one
  std::vector<std::string> warnings;  // things that did not stop the update but cost it
  // Where this update's line of the record went; a record that could not be
  // written is one of the warnings (the update's result stands).
  std::string recordPath = {};
  // Why that line could not be written (the same text as its warning); empty
  // when it was, or when no record was asked for.
  std::string recordWriteError = {};
  // Why it ended so, from the facts above (causeOf()); set by the engine on
  // every outcome it hands back.
  UpdateCause cause = UpdateCause::None;
};

// Keeps the user's last confirmed image (none after a cancelled dialog) in the
// job, where the window program has always kept it between two updates.
void noteImageChoice(const std::optional<std::string>& image);

// For an image that the front end refused before the start (its check found
// faults): adds the update's line to the record, as a start that failed at
// the image's line `faultLine` (none: the fault has no line of its own).
UpdateOutcome recordRefusedImage(const UpdateRequest& request, const std::string& why,
                                 std::optional<int> faultLine = std::nullopt);
// Adds the line of a start that failed before anything was opened, for a
// front end that tried more than one place for the log (startUpdate was told
// not to record the log's refusal) and found none.
void recordFailedStart(const UpdateRequest& request, UpdateOutcome& outcome);

// The start's first step on its own, for a front end that reads the image
// before the start: a log or record that is another file of the update (see
// engine/file_clash.h) refuses the update, with its line in the record when
// the record is not the file refused.
std::optional<UpdateOutcome> refusedForClash(const UpdateRequest& request);

// Opens the image and the log, the port, and sends "at\r" and
// "!!download2cf\r". On failure, what was opened is released again (the log
// stays on disk) and the outcome says which step failed.
UpdateOutcome startUpdate(const UpdateRequest& request);

// Starts the upload worker (g_uploadResult reset to 0 first). False when no
// thread could be made; finishUpdate then frees the rest.
bool startUploadWorker();
// The 0 ms poll of the worker started above.
bool uploadWorkerEnded();
// Asks the running transfer to end (from any thread): whatever it waits for, it
// ends within about a second, and the device then needs a new update.
void requestStop();

struct FinishSteps {
  bool workerStarted = true;        // false after the worker could not be started
  std::function<void()> stopTimer;  // may be empty
  std::function<void(const UpdateOutcome&)> showResult;  // may be empty
};

// Asked after the result was shown, before the log is closed: a text for the
// log when the front end could not tell anyone the result (its output had
// gone). A text keeps the log, even after a success, as the one place left
// that says how the update ended.
using ClosingNote = std::function<std::string(const UpdateOutcome&)>;

// A signal that came during the update (from any thread, even while the
// shared start or finish runs): its name goes in the update's record line.
void noteSignal(const std::string& name);
// The stop asked for (requestStop()) came from this signal ("SIGTERM"), not
// from the user: the record says so.
void noteStopSignal(const std::string& name);

// The program is about to end at once, in the middle of the update started
// last (`reason`: "stopped by SIGTERM"): its record line, unless it was
// written already, as a stop with the lines sent so far. From any thread;
// whatever it writes is on disk when it returns. Warnings: the record could
// not be written.
std::vector<std::string> recordStoppedAtOnce(const std::string& reason,
                                             const std::string& signalName);

// After the worker has ended, or could not start: closes its handle, the port,
// shows the result, closes the log (deleting it after a success) and the image.
UpdateOutcome finishUpdate(const FinishSteps& steps, const ClosingNote& closingNote = {});
