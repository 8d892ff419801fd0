#pragma once
// The end of the user's session held off while a board is written: from the
// moment the port is open until the shared finish closes it again, whichever
// front end runs the update.

#include <functional>
#include <memory>
#include <string>

#include "platform/session_inhibitor.h"

// The words the lock is taken with, naming the port (in the front end's language).
using HoldReason = std::function<std::string(const std::string& port)>;

// The front end's lock, installed once at start-up. Without one (the engine
// in a test, a program that never installs one) nothing is held.
void installSessionHold(std::unique_ptr<kv::SessionInhibitor> inhibitor, HoldReason reason);
// Takes the lock for an update on `port`. Empty when it is held (or there is
// no session manager to ask); otherwise why none could be taken. The update
// goes on either way: the caller turns the reason into a warning of the
// outcome, never an entry of the log, whose entries are the exchange's alone.
std::string holdSession(const std::string& port);
void releaseSession();
