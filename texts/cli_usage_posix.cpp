/*
 * Fills in the POSIX wording of the help parts, as plain character arrays. The include does more
 * than lend names: a const array at namespace scope is private to its source file unless an extern
 * declaration comes first, so without it other files could not link to these. Several pieces begin
 * or end inside a sentence of the surrounding help, and the numbers in them are typed text, tied
 * to no constant.
 */
#include "texts/cli_usage_system.h"

namespace texts::cli::usage_parts {

// The fallbacks stand in the order they apply. With no COM3 entry in the port directory, COM3
// means /dev/ttyS2, since the ttyS numbers start at 0.
const char kPortNames[] =
    "  --port NAME|PATH  COM1 to COM256, or a device path such as /dev/ttyUSB0.\n"
    "                    COMn is the entry COMn of the port directory\n"
    "                    ($KVUPLOADER_PORTS, else $XDG_CONFIG_HOME/kvuploader/ports,\n"
    "                    else ~/.config/kvuploader/ports), else /dev/ttyS<n-1>.\n";

// No newline at the end, so whatever follows carries on the same line.
const char kLocationExample[] = "(1-1.4, or 1-1.4:1.0 for one interface)";

// Starts inside a parenthesis, so the text before it must hold the opening bracket and the start
// of the sentence.
const char kRecordDefault[] =
    "                    rewritten) instead of $XDG_STATE_HOME/kvuploader/updates.jsonl\n"
    "                    (default ~/.local/state/kvuploader/updates.jsonl)\n";

const char kRecordDb[] =
    "The record in a PostgreSQL database (the record file stays, and holds what\n"
    "waits while the server is away):\n"
    "  --record-db CONNINFO  forward every line of the record to the database: a\n"
    "                    libpq connection string or URI (postgresql://kv@db/records,\n"
    "                    service=line3; sslmode and certificates pass through). An\n"
    "                    update or a batch waits at most 5 s for the server before it\n"
    "                    exits (what is left waits in the record, with a warning; the\n"
    "                    exit status is the update's own); a station forwards all\n"
    "                    along and shows how many lines wait. Keep a password in\n"
    "                    ~/.pgpass or PGPASSFILE; one given in CONNINFO is written\n"
    "                    over in the process's arguments and shown nowhere\n"
    "  --sync-record CONNINFO  forward what the database lacks of the record\n"
    "                    (--record FILE: one copied from another station); says how\n"
    "                    many lines went and how many were there already\n"
    "  --history --record-db CONNINFO  the history of every station forwarding to\n"
    "                    the database, with the same filters and forms as the file's\n";

const char kBatchLogNames[] =
    "                    port: KVuploader_Log.COM3.txt, KVuploader_Log.dev_ttyUSB2.txt\n";

// 137 is 128 + 9, the number of SIGKILL. The 65 s are the 60 s that kInterrupt gives an image to
// finish plus the same 5 s of grace, so a change to either limit touches both texts.
const char kBatchEnded[] =
    "  was not; a port whose process was killed counts 128 + the signal's number\n"
    "  (137 for SIGKILL) and keeps its log.\n"
    "  A port that has not stopped 5 s after the second Ctrl-C or SIGTERM (65 s\n"
    "  after the first SIGTERM) is ended (SIGTERM, then SIGKILL 2 s later). A port\n"
    "  held stopped by a signal (SIGSTOP) shows \"stopped by a signal since 12 s\"\n"
    "  and its JSON object stoppedBySignalSeconds. A port whose process could not be\n"
    "  started or was killed gets its record line from the batch.\n"
    "  --force is passed on to every port.\n";

const char kStationStop[] =
    "result. q (q and Enter when stdin is no terminal), or Ctrl-C, stop once the\n"
    "running updates end; a second Ctrl-C stops them after their current exchange,\n"
    "a third at once.\n";

// By the 128 + signal rule, SIGTERM (15) gives 143 and SIGHUP (1) gives 129.
const char kStationExit[] =
    "  image changed on disk stops the station (exit 2). SIGHUP (its terminal gone)\n"
    "  stops it as q does; SIGTERM too, the running updates finishing their images\n"
    "  first (60 s at most). Exit status 0 after q, 130 after Ctrl-C, 128 + the\n"
    "  signal after SIGTERM or SIGHUP, 1 for a refused profile.\n";

// The order runs from the name that follows the adapter to the one tied to the current device
// node: a path such as /dev/ttyUSB0 can change when the adapter is plugged in again.
const char kWriteProfile[] =
    "  --write-profile FILE  write the profile of the options given, and end; a COMn\n"
    "                    slot is stored as what it leads to now: usb:VID:PID:SERIAL\n"
    "                    when that names its adapter alone, else its by-id or by-path\n"
    "                    link, else its device path\n";

const char kListPorts[] =
    "  --list-ports      list serial devices (USB ids, serial number, place, stable\n"
    "                    names, latency timer) and the port directory's COMn entries;\n"
    "                    --json prints them as one object\n";

// The stages differ from a station's: here the first Ctrl-C only warns, while in kStationStop the
// first one already stops the station once its running updates end.
const char kInterrupt[] =
    "Ctrl-C once warns; twice stops the update within about a second\n"
    "(the device then needs a new update). A closed terminal (SIGHUP) never stops\n"
    "an update, nor does a closed stdout or stderr: the update runs to its end,\n"
    "and the signal and the result go to the end of the log, which is kept, and\n"
    "the signal to the record. SIGTERM (as a service manager sends it) lets the\n"
    "image under way finish first, 60 s at most, then stops the update after its\n"
    "current exchange; a second SIGTERM stops it then, a third at once. During the\n"
    "opening commands SIGTERM ends the update at once (nothing is sent yet).\n"
    "A batch and a station pass both on to their ports in the same way.\n";

// 128 + SIGINT (2) is 130, and 128 + SIGTERM (15) is 143.
const char kInterruptExit[] = "130 stopped with Ctrl-C; 143 stopped by SIGTERM.\n";

}  // namespace texts::cli::usage_parts
