#pragma once
// What the window program is started with: `kvuploader [--port COMn] [FILE.mot]`,
// as a desktop entry or a file manager passes it, so that the main window
// opens with that file and port already chosen.

#include <optional>
#include <string>
#include <vector>

struct StartChoice {
  std::optional<std::string> image;  // made absolute: the working folder may change
  int portIndex = -1;                // in the port list (COM1 is 0); -1 for none
};

// The arguments after the program's name (UTF-8). Anything it does not know
// is left alone, so that a toolkit's own options do no harm.
StartChoice parseStartArguments(const std::vector<std::string>& arguments);

// The index of "COMn" (any case) in the port list, -1 for another name.
int portIndexOf(const std::string& name);
