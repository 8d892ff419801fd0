/*
 * Gives the same help parts their Windows wording, with console keys in place of signals and no
 * forwarding to PostgreSQL. The names, and the points in a sentence where the pieces begin and
 * end, match the POSIX set, because the surrounding help has to read on with either.
 */
#include "texts/cli_usage_system.h"

namespace texts::cli::usage_parts {

// Windows names its ports itself: no port directory, and a console stops a
// program with Ctrl-C or Ctrl-Break rather than with signals.
const char kPortNames[] =
    "  --port NAME|PATH  COM1 to COM256 (COMn opens \\\\.\\COMn), or a device path\n"
    "                    such as \\\\.\\COM12 or \\\\.\\CNCA0.\n";

// The line break and the spaces put the second half in the column of the option descriptions.
// There is no newline at the end, as in the POSIX text.
const char kLocationExample[] =
    "(as --list-ports shows\n"
    "                    it: Port_#0004.Hub_#0001)";

// Each doubled backslash prints as one. The percent signs are ordinary characters here, but would
// start conversions if this text were used as a printf format.
const char kRecordDefault[] =
    "                    rewritten) instead of %LOCALAPPDATA%\\KVuploader\\updates.jsonl\n";

const char kRecordDb[] =
    "The record in a PostgreSQL database: --record-db CONNINFO and --sync-record\n"
    "CONNINFO are not in this build (it has no PostgreSQL client). Copy the record\n"
    "(%LOCALAPPDATA%\\KVuploader\\updates.jsonl, or the --record FILE) to a shared\n"
    "folder and forward it from a Linux host with\n"
    "kvuploader-cli --sync-record CONNINFO --record FILE.\n";

const char kBatchLogNames[] =
    "                    port: KVuploader_Log.COM3.txt, KVuploader_Log.COM12.txt\n";

// 143 equals 128 + 15, the status a POSIX shell gives a process ended by SIGTERM, though no signal
// is involved here.
const char kBatchEnded[] =
    "  was not; a port whose process had to be ended counts 143 and keeps its log.\n"
    "  A port that has not stopped 5 s after the second Ctrl-C is ended.\n"
    "  --force is passed on to every port.\n";

const char kStationStop[] =
    "result. q (q and Enter when stdin is no console), or Ctrl-C or Ctrl-Break,\n"
    "stop once the running updates end; a second one stops them after their\n"
    "current exchange, a third at once.\n";

const char kStationExit[] =
    "  image changed on disk stops the station (exit 2). Exit status 0 after q, 130\n"
    "  after Ctrl-C or Ctrl-Break, 1 for a refused profile.\n";

const char kWriteProfile[] =
    "  --write-profile FILE  write the profile of the options given, and end; a COMn\n"
    "                    slot is stored as usb:VID:PID:SERIAL when that names its\n"
    "                    adapter alone\n";

const char kListPorts[] =
    "  --list-ports      list serial devices (name, USB ids, serial number and the\n"
    "                    location as Windows reports it); --json prints them as one\n"
    "                    object\n";

const char kInterrupt[] =
    "Ctrl-C or Ctrl-Break once warns; twice stops the update within about a\n"
    "second (the device then needs a new update). A closed stdout or stderr never\n"
    "stops an update: the result then goes to the end of the log, which is kept.\n";

// One status covers both keys, so a caller cannot tell Ctrl-C from Ctrl-Break by it.
const char kInterruptExit[] = "130 stopped with Ctrl-C or Ctrl-Break.\n";

}  // namespace texts::cli::usage_parts
