/*
 * Builds the window program's command-line replies as strings and hands them back; nothing here
 * prints. The usage text brings its own final line break, while the two errors leave it to the
 * caller.
 */
#include "texts/app_usage.h"

#include "texts/version_text.h"

namespace texts::app {

// Adjacent literals join into one string, so each help line needs its own \n.
std::string usage() {
  // The man page (packaging/man) says the same at more length: change both together.
  return "Usage: kvuploader [--port COMn] [IMAGE.mot]\n"
         "  or:  kvuploader --help | --version\n"
         "Opens the window that updates the firmware of a Stellan-KQ device over a\n"
         "serial port, with the image (.mot, .s19, .srec) and the port already chosen\n"
         "when they are given.\n"
         "\n"
         "  --port COMn   open with COMn (COM1 to COM256) chosen\n"
         "  --            what follows is the image, even when it begins with '-'\n"
         "  -h, --help    print this help and end\n"
         "  --version     print the version and end\n"
         "\n"
         "Exit status: 0 once the window is closed (each update tells its outcome in\n"
         "its own box); 1 for a command line that cannot be run.\n";
}

std::string version() {
  return versionText("kvuploader");
}

// The option goes in exactly as given: "--foo" yields "kvuploader: unknown option --foo".
std::string unknownOption(const std::string& option) {
  return "kvuploader: unknown option " + option;
}

std::string needsValue(const std::string& option) {
  return "kvuploader: " + option + " needs a value";
}

}  // namespace texts::app
