/*
 * Builds the command line's help text, its version text and the messages for options given
 * wrongly. usage() joins kSynopsis, long literals and named pieces into one string, version()
 * hands the program's name to versionText, and the other functions set the caller's option names,
 * bounds and values into a fixed sentence. Nothing here parses, checks or prints: the caller finds
 * the mistake, picks the message and shows it. No state is kept, so the calls need no order.
 * Defaults, ranges and result names in the words are copies of what the program does elsewhere and
 * have to change together with it.
 */
#include "texts/cli_usage.h"

#include "texts/cli_usage_system.h"
#include "texts/version_text.h"

namespace texts::cli {

namespace {

// "Usage:" and "or:" as GNU programs write them.
constexpr char kSynopsis[] =
    "Usage: kvuploader-cli --port NAME|PATH [--log FILE] [--json] [--quiet] [--force]\n"
    "                      [--record FILE | --no-record] IMAGE.mot\n"
    "  or:  kvuploader-cli --port NAME|PATH --port NAME|PATH... [--log-dir DIR]\n"
    "                      [--json] [--quiet] [--force] IMAGE.mot\n"
    "  or:  kvuploader-cli --ports-from FILE [--log-dir DIR] [--json] [--quiet] [--force]\n"
    "                      IMAGE.mot\n"
    "  or:  kvuploader-cli --station --port NAME|PATH|SELECTOR... | --ports-from FILE\n"
    "                      [--retry N] [--max-fails N] [--rearm auto[=N]] [--record-required]\n"
    "                      [--station-name NAME] [--dashboard [ADDRESS:]PORT]\n"
    "                      [--record FILE | --no-record] [--log-dir DIR] [--json]\n"
    "                      [--profile FILE] [--write-profile FILE] IMAGE.mot\n"
    "  or:  kvuploader-cli --check IMAGE.mot\n"
    "  or:  kvuploader-cli --list-ports [--json]\n"
    "  or:  kvuploader-cli --history [--since TIME] [--until TIME] [--result NAME]...\n"
    "                      [--failed] [--port NAME] [--station NAME] [--slot N]\n"
    "                      [--serial SERIAL] [--sha256 PREFIX] [--host HOST]\n"
    "                      [--summary] [--record FILE | --record-db CONNINFO]\n"
    "                      [--json | --csv]\n"
    "  or:  kvuploader-cli --sync-record CONNINFO [--record FILE] [--json]\n"
    "  or:  kvuploader-cli --help | --version\n"
    "\n"
    "Updates the firmware of a Stellan-KQ device over a serial port.\n"
    "\n";

}  // namespace

// The named pieces continue the sentence of the literal before them, so neither side reads whole
// alone. A piece that stands before a new option must end its own line, as kRecordDefault does
// before --no-record; kLocationExample must not, since the full stop and line break follow it. The
// text starts from a std::string because kSynopsis is a bare char array, which + cannot join to
// another. In the exit statuses, "10 + result" for results 2 to 7 gives 12 to 17, which keeps them
// apart from 0 to 7 and from 20.
std::string usage() {
  using namespace usage_parts;
  // The man page (packaging/man) says the same at more length; a test holds
  // that it names every option listed here.
  return std::string(kSynopsis) + kPortNames +
         "  --port SELECTOR   the port by what is plugged in (see --list-ports):\n"
         "                    usb:VID:PID, usb:VID:PID:SERIAL, serial:SERIAL or\n"
         "                    location:PLACE " +
         kLocationExample +
         ".\n"
         "                    None or several matching: nothing is sent (exit 3). The\n"
         "                    device is read again just before the first byte; another\n"
         "                    one there: nothing is sent (exit 6).\n"
         "  --log FILE        the update log (default KVuploader_Log.txt in the working\n"
         "                    directory, else the per-user folder when the working\n"
         "                    directory cannot take it); deleted after a successful\n"
         "                    update, kept otherwise; never written through a link, and\n"
         "                    never the image, the port, the record or their kept name\n"
         "  --json            print one JSON object on stdout instead of the messages:\n"
         "                    outcome, result, exitStatus, message, detail, image, port,\n"
         "                    device, linesSent, linesTotal, seconds, log (null when none),\n"
         "                    warnings (an array, only when there are some); a byte of\n"
         "                    a name that is not UTF-8 appears as U+10FE00 + the byte.\n"
         "                    linesSent counts the lines sent, a line the device never\n"
         "                    acknowledged (sent 10 times, then passed over) included: a\n"
         "                    warning gives their number\n"
         "  --quiet, -q       no progress bar\n"
         "  --record FILE     add the update's line to FILE (one JSON object a line, never\n" +
         kRecordDefault +
         "  --no-record       no line in any record\n"
         "  --force           send the image even when the check before sending finds\n"
         "                    faults in it (without it: exit 20 and nothing is sent)\n"
         "\n"
         "Several devices at once (the batch), each by a process of its own:\n"
         "  --port ... --port  one --port per device\n"
         "  --ports-from FILE  the ports one a line, UTF-8 or UTF-16 with its byte order\n"
         "                    mark; # at a line's start or after a blank begins a comment\n"
         "  --log-dir DIR      where the logs go (default the working directory), one a\n" +
         kBatchLogNames +
         "  A summary table ends the run; --json prints {\"outcome\":\"updated\" or\n"
         "  \"failed\", ..., \"ports\":[...]} with one object as above per port. Exit\n"
         "  status 0 when every port was updated, else the status of the first port that\n" +
         kBatchEnded +
         "  (--status-lines, with --json, is how the batch hears from its processes;\n"
         "  they then take its Ctrl-Cs as bytes on their standard input.)\n"
         "\n"
         "A production station (--station): each --port is a slot. For ever, each slot\n"
         "waits for its port to be there and a device to answer \"at\" (one look a\n"
         "second; a second of answers before anything is sent), updates it by a process\n"
         "of its own, shows PASS or FAIL, and holds the port open until the board is\n"
         "taken out (the port hangs up or goes, or leads to another device, or the board\n"
         "is silent on two looks a second apart), however soon the next is seated; or\n"
         "until a key re-arms it: 1 to 9 that slot alone (a line \"1\" to \"9\" from a\n"
         "pipe), Enter every slot but a held one, showing a\n" +
         kStationStop +
         "  --retry N          update a failed board again, up to N times, when another\n"
         "                    try may cure the failure (no answer, the port or the\n"
         "                    connection lost, no verdict); never after DOWNLOAD SUCCESS,\n"
         "                    an image the device or the check refused, or a stop. A board\n"
         "                    that does not answer again within 10 s keeps its FAIL\n"
         "  --rearm auto[=N]   re-arm a slot N seconds (default 5) after its result instead\n"
         "                    of waiting for the board to go: for fixtures that keep the\n"
         "                    port; a board that never left is said to be flashed again\n"
         "  --max-fails N      hold a slot after N FAILs in a row (\"held: N FAILs in a row,\n"
         "                    check the fixture\") until its key re-arms it\n"
         "  --record-required  a record line that cannot be written holds every slot (no\n"
         "                    new board starts) until the record takes lines again;\n"
         "                    without it the failure stays on the screen below the footer\n"
         "  --station-name NAME  the station in the record (default the host's name)\n"
         "  --dashboard [ADDRESS:]PORT  serve the station's live page and its read-only API\n"
         "                    (/api/state, /api/events) at http://ADDRESS:PORT/; on\n"
         "                    127.0.0.1 only unless an ADDRESS is given (PORT 0: a free\n"
         "                    one, shown at the start)\n"
         "  --log-dir DIR      where each failed board's log is kept, under a name no other\n"
         "                    log has: KVuploader_Log.COM3.slot2.20261215T221007Z.SERIAL.txt\n"
         "                    (the serial number when the adapter has one)\n"
         "  --profile FILE     what the line locks down, as JSON: the image and its SHA-256,\n"
         "                    the slots, the record, the log folder, the retries, the re-arm\n"
         "                    rule, maxFailsInARow, recordRequired, the S0 header the image must "
         "carry\n" +
         kWriteProfile +
         "  On a terminal a line per slot and a footer with totals, pass rate and boards\n"
         "  per hour; otherwise a timestamped line per event on stdout; --json: one object\n"
         "  per try (the update's object with station, slot and try) and one per board's\n"
         "  end. Every try is a line of the record with station, slot and try; the end of\n"
         "  a board's cycle adds {\"event\":\"cycle-end\",...,\"endedBy\":\"unplug\",\n"
         "  \"re-arm\", \"auto-re-arm\" or \"station-stopped\"}, which --history passes over.\n"
         "  An image the check refuses (exit 20, its faults by line) is neither locked in\n"
         "  a profile nor started, nor is a station whose record cannot be written.\n"
         "  Every board is flashed from a private copy of the image made at the start,\n"
         "  whose SHA-256 is checked; the file is checked again before every board: an\n" +
         kStationExit +
         "\n"
         "  --check           check the image's records without sending anything\n" +
         kListPorts +
         "  --history         the record as a table, oldest first; --json the lines as\n"
         "                    they are, --csv for a spreadsheet (the table's columns, then\n"
         "                    end, station, slot, try, user, the adapter's serialNumber,\n"
         "                    vendorId, productId and location, header, result,\n"
         "                    failingLine, message, error, stopSignal, log, cause, id,\n"
         "                    program, version); a damaged line (or one over 64 KiB) is\n"
         "                    skipped with a warning; the record must be a plain file.\n"
         "                    Filters, each narrowing the rest:\n"
         "  --since TIME       updates started at or after TIME: 2026-12-18,\n"
         "                    \"2026-12-18 12:37\", 2026-12-18T12:37:05, 12:37 (today),\n"
         "                    today, yesterday; local time unless a zone follows the time\n"
         "                    (2026-12-18T12:37Z, 12:37+09:00)\n"
         "  --until TIME       updates started before the end of TIME, the whole day,\n"
         "                    minute or second it names (--since X --until X: all of X)\n"
         "  --result NAME      updates with this result (again: with any of them):\n"
         "                    updated, transfer-failed, stopped, worker-not-started,\n"
         "                    image-refused, image-or-log-unavailable, port-open-failed,\n"
         "                    identity-changed, no-answer, process-failed, process-ended\n"
         "  --failed           updates with any result but updated\n"
         "  --port NAME        updates of the port as it was given, or of that device\n"
         "  --station NAME     tries of this station (its --station-name)\n"
         "  --slot N           tries of a station's slot N\n"
         "  --serial SERIAL    updates through the adapter with this USB serial number\n"
         "  --sha256 PREFIX    updates of an image whose SHA-256 begins so (hexadecimal)\n"
         "  --host HOST        updates run on this host\n"
         "  --summary          per station and day (local time): boards, passed, failed\n"
         "                    and pass rate; a slot's tries in a row are one board, which\n"
         "                    passed when its last try updated it; an update outside a\n"
         "                    station counts under its host\n"
         "\n" +
         kRecordDb + "\n" + kInterrupt +
         "\n"
         "Exit status: 0 updated; 1 usage error; 2 image or log cannot be opened;\n"
         "3 port cannot be opened; 4 no answer to the opening commands;\n"
         "5 the transfer could not be started; 6 the port leads to another device than\n"
         "the one its selector chose; 10 + result for the failed results\n"
         "2 to 7; 7 --sync-record could not forward the whole record;\n"
         "20 the image has faults (--check, or an update without --force);\n" +
         kInterruptExit;
}

// The wording lives in versionText; only the program's name is chosen here. It is the same name
// that kSynopsis prints in each usage line, so a renamed program needs both changed.
std::string version() {
  return versionText("kvuploader-cli");
}

// For an option that stands without the value it takes. `name` opens the sentence, so it is passed
// with its dashes: "--port" gives "--port needs a value".
std::string needsValue(const std::string& name) {
  return name + " needs a value";
}

// For an option whose value is not a number or lies outside its range. `given` is text, not an
// int, so that words and numbers too large for an int can be shown back just as they were typed.
std::string wholeNumber(const std::string& name, int low, int high, const std::string& given) {
  // Both bounds belong to the range as worded. "--slot", 1, 9 and "x" give "--slot takes a whole
  // number from 1 to 9, not x". The bounds come from the caller, so passing the same values the
  // check uses keeps the message true.
  return name + " takes a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not " + given;
}

// Serves the options that take a time, such as --since and --until, which is why the option's name
// is a parameter here, while unknownResult, sha256Takes and rearmTakes have theirs fixed in the
// words.
std::string historyTimeTakes(const std::string& option, const std::string& given) {
  // The message runs over three lines: the complaint, then two indented lines with the accepted
  // forms. The last has no line break, so the caller ends it. The forms repeat those listed under
  // --since in usage(), so a new form has to be added in both places.
  return option + " takes a date or a time, not " + given +
         ":\n  2026-12-18, \"2026-12-18 12:37\", 2026-12-18T12:37:05, 12:37 (today), today or\n"
         "  yesterday; local time unless a zone follows the time (Z, +09:00)";
}

// `names` arrives as one finished text, already joined by the caller, and goes in unchanged after
// the colon. usage() spells out the result names as well under --result, so a new result has to be
// added to that list too.
std::string unknownResult(const std::string& given, const std::string& names) {
  return "--result takes the name of a result, not " + given + ": " + names;
}

// The option filters by a prefix, so a part of the hash is enough; the upper bound is the whole of
// it, as a SHA-256 has 32 bytes and each is written with two hexadecimal digits.
std::string sha256Takes(const std::string& given) {
  // Any count of digits in the range is accepted by these words, odd ones included: "3fa" is a
  // valid beginning, though it ends in the middle of a byte.
  return "--sha256 takes the beginning of a SHA-256 in hexadecimal (1 to 64 digits), not " + given;
}

// The command line's counterpart of rearmWanted, which words the same limit for a profile. There
// the wait for the board to go is written "unplug"; here it is what happens when --rearm is not
// given, so the message offers only the timed forms.
std::string rearmTakes(const std::string& given, int mostSeconds) {
  // With "off" and 3600 this gives "--rearm takes auto or auto=SECONDS (0 to 3600), not off". Zero
  // seconds is within the range, and a bare auto stands for the default that usage() states.
  return "--rearm takes auto or auto=SECONDS (0 to " + std::to_string(mostSeconds) + "), not " +
         given;
}

// The option is shown as passed in, dashes included, so that the user can find it again in the
// line typed.
std::string unknownOption(const std::string& option) {
  return "unknown option " + option;
}

// For two options that exclude each other, such as the pairs kSynopsis separates with a bar. The
// sentence gives no reason; where one is needed, a text of its own does it, as
// kRecordRequiredWithout does for --record-required and --no-record.
std::string cannotBeCombined(const std::string& first, const std::string& second) {
  // The arguments appear in the order given: "--record" and "--no-record" give "--record and
  // --no-record cannot be combined".
  return first + " and " + second + " cannot be combined";
}

// One message for a whole group of options, so it does not say which of them was typed. `mode`
// ends the sentence and is passed as the user writes it, such as --check.
std::string updateOptionsNotWith(const std::string& mode) {
  // The words fit only a mode that takes none of the options named. --check is one; --history is
  // not, since it has a --port and a --json of its own. An option added to the update by name has
  // to be considered for this list too.
  return "--port, --log, --json, --quiet, --force and the batch's options belong to an update, "
         "not to " +
         mode;
}

}  // namespace texts::cli
