#pragma once
// The record of updates: one JSON object per update, one line each, added to
// a file that is never rewritten, so that a returned board's history can be
// told (which image, when, from which station, and how it went).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/update_cause.h"
#include "image/image_facts.h"
#include "platform/serial_devices.h"

// Everything one line of the record holds. The front ends never fill it:
// the shared start and finish do.
struct UpdateRecordEntry {
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  std::string program;
  std::string port;    // as the user named it
  std::string device;  // what it resolved to; empty when it was not opened
  std::optional<kv::SerialDevice> identity;
  std::string image;
  std::optional<kv::image::ImageFacts> facts;  // none when there was no image to read
  std::optional<int> result;                   // the worker's number; none before the transfer
  std::string resultName;                      // "updated", "port-open-failed", ...
  std::string message;                         // the system's text for it
  std::string error;                           // the OS's or the engine's reason, when there is one
  int linesSent = 0;
  int resends = 0;
  int linesUnacknowledged = 0;
  int eraseReplies = 0;
  std::optional<int> failingLine;
  UpdateCause cause = UpdateCause::None;  // why it ended so, as the line's "cause" names it
  bool stoppedByUser = false;
  // The signal whose stop ended the update ("SIGTERM"); empty when it was the
  // user's own stop, or none.
  std::string stopSignal;
  // Signals that came during the update, by name, in the order they first came.
  std::vector<std::string> signals;
  std::string keptLog;  // empty when no log was kept
  // The station's slot and try; none outside a station.
  std::string stationName;
  int slot = 0;
  int tryNumber = 0;
};

// The entry as one line of JSON, ending in LF.
std::string recordLine(const UpdateRecordEntry& entry);
// "2026-12-15T20:41:07.315Z"
std::string utcTimestamp(std::chrono::system_clock::time_point time);

// Adds the entry to `path` (empty: the per-user default). Empty when it was
// written; otherwise why not, for a warning: a record that cannot be written
// never fails an update.
std::string appendRecord(const std::string& path, const UpdateRecordEntry& entry,
                         std::string& writtenTo);
