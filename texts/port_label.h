#pragma once
// The port as every message names it, in the window program, the command line
// and the texts around the log.

#include <string>

// The name the user gave, with the device it was opened as when that is
// another path ("COM6 (\\.\COM6)", "COM3 (/dev/ttyUSB0)"). A device that is no
// path (a test's stand-in) tells the user nothing more.
std::string portLabel(const std::string& port, const std::string& device);
