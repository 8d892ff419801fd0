#pragma once
// Why an update ended as it did, as one fact that the views, the record and
// a batch's or station's parent read instead of a sentence. The failing
// line, the port and the words for people stay fields of their own.

#include <optional>
#include <string_view>

struct UpdateOutcome;

enum class UpdateCause {
  None,  // updated
  // The start, before anything was sent.
  NoImageChosen,
  ImageRefused,     // the check before the start found a fault (at its line, if it has one)
  ImageUnreadable,  // the image could not be opened, or a read of it failed while it was sent
  LogUnavailable,
  RecordUnusable,  // the record named is no file to write
  NoPortChosen,
  PortUnresolved,  // a port named by what it is matched no device or several
  DeviceChanged,   // the device behind the port is no longer the chosen one
  PortNotFound,
  PortBusy,  // held by another program
  PortDenied,
  PortNameInvalid,
  PortOpenFailed,  // any other reason the port could not be opened
  NoAnswer,        // the opening commands got no answer
  // The transfer.
  PortLost,    // hang-up or removal, at the opening commands or during the transfer
  PortFailed,  // the port gave an error of another kind during the transfer
  WorkerNotStarted,
  NoResult,      // the worker stored no result of the table
  DeviceSilent,  // no answer to a line for the silence limit
  SumError,      // at the failing line
  DeviceError,   // "ERROR" at the failing line
  DownloadError,
  EraseTimeout,
  NoVerdict,  // the lines went out, no verdict came
  ImageChanged,
  ResetUnanswered,  // the image went in, the restart got no answer
  Stopped,          // by the user
  StoppedBySignal,
  // The update's own process could not tell its end; its parent does.
  ProcessFailed,  // it could not be started, or ended without its report
  ProcessEnded,   // a signal ended it before it reported
  // New causes go here, and kLastUpdateCause moves with them.
};
inline constexpr UpdateCause kLastUpdateCause = UpdateCause::ProcessEnded;

// Computed from the outcome's facts alone, never from its texts.
UpdateCause causeOf(const UpdateOutcome& outcome);
// The image's line where the update stopped: the refused line for a refused
// image, the lines sent for a transfer that did not succeed; none otherwise.
std::optional<int> failingLineOf(const UpdateOutcome& outcome);

// The stable lower-case name scripts and the record read ("device-silent").
const char* causeName(UpdateCause cause);
std::optional<UpdateCause> causeFromName(std::string_view name);
