#pragma once
// What the main window shows along its foot while it greets the device and
// takes no input: what it waits for, how long it has waited, and how long it
// waits at most, so that a silent device or a long erase never looks like a
// hung program.

#include <chrono>
#include <string>

// `waited`: since Start. Reads whether the device is erasing from the job.
std::string openingStatus(std::chrono::nanoseconds waited);
