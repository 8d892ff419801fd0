#pragma once
// The end of the user's session held off while a board is written: from the
// moment the port is open until the shared finish closes it again, whichever
// front end runs the update.

#include <functional>
#include <memory>
#include <string>

#include "platform/session_inhibitor.h"

class UpdateLog;

// The words the lock is taken with, naming the port (in the front end's language).
using HoldReason = std::function<std::string(const std::string& port)>;

// The front end's lock, installed once at start-up. Without one (the engine
// in a test, a program that never installs one) nothing is held or logged.
void installSessionHold(std::unique_ptr<kv::SessionInhibitor> inhibitor, HoldReason reason);
// Takes the lock for an update on `port`. When none can be taken the update
// goes on, and the log says so, so that a board cut off by a shutdown can be
// explained afterwards.
void holdSession(const std::string& port, UpdateLog& log);
void releaseSession();
