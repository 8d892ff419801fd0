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
  // What the command line asks for: the window, or a text and the end.
  enum class Ask { Window, Help, Version, UsageError };
  Ask ask = Ask::Window;
  std::string usageError = {};  // of a UsageError: what is wrong, for the usage line
};

// The arguments after the program's name (UTF-8), the toolkit's own options
// already taken out. --help and --version win over anything else; another
// option is a usage error.
StartChoice parseStartArguments(const std::vector<std::string>& arguments);
// Only whether the arguments ask for --help or --version, before the toolkit
// has taken its options out (it may need a display to do so).
StartChoice::Ask textAsked(const std::vector<std::string>& arguments);

// The index of "COMn" (any case) in the port list, -1 for another name.
int portIndexOf(const std::string& name);
