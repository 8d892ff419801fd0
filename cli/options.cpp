/*
 * Turns the argument list into Options or into one error text. parseLine walks the arguments once:
 * operands and modes are collected, and take() stores option values as they come, with
 * takeStation(), value() and number() doing parts of the work. Rules that concern several options
 * wait for finish(), which picks the mode and passes on to finishHistory(), finishStation() or
 * finishPorts() where needed. The first failure ends the parse, with its text in Parser::error.
 * parseOptions then adds the answer of asksForJson, a separate scan that works on wrong lines too.
 */
#include "cli/options.h"

#include <vector>

#include "engine/update_log.h"

#include "kv_version.h"

namespace kvcli {

namespace {

// Declared ahead because parseOptions, which calls it, stands before its definition.
ParsedOptions parseLine(std::span<const std::string_view> args);

// The state of one parse. A method that returns false has stored the reason in error, and its
// caller must stop there. The views in args, modes and operands point into the caller's strings
// and are good only while those live; image and port are copied into strings of their own.
struct Parser {
  std::span<const std::string_view> args;
  // Index of the first unread argument. The loop in parseLine and value() both move it, so a value
  // taken by an option is not read a second time.
  size_t next = 0;
  Options options;
  std::vector<std::string_view> modes;  // as written, for the error message
  // Arguments that are not options, in the order written; the finish methods check how many there
  // are.
  std::vector<std::string_view> operands;
  // Set by options that do not go with --check or --list-ports; finish() refuses those modes when
  // it is set.
  bool updateOnlyFlag = false;
  // Set by --since, --result and --csv; finish() refuses them when the mode is not --history.
  bool historyFlag = false;
  std::string error;

  // The result is false in every case, so a caller can store the reason and leave in one
  // statement.
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }
  // "--name VALUE" or "--name=VALUE".
  bool value(std::string_view arg, std::string_view name, std::string& out);
  bool take(std::string_view arg);
  bool finish();
  bool finishPorts();
  bool finishHistory();
  bool finishStation();
  bool takeStation(std::string_view arg, bool& taken);
  bool number(std::string_view arg, std::string_view name, int low, int high, int& out);
};

// Gets its text through value(), so both spellings work, and accepts digits only, with low and
// high both included. A sign, a blank or a decimal point is refused: --retry -1 fails on its
// minus.
bool Parser::number(std::string_view arg, std::string_view name, int low, int high, int& out) {
  std::string text;
  if (!value(arg, name, text)) {
    return false;
  }
  const auto bad = [&] {
    return fail(std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not " + text);
  };
  // Four digits at most keep stoi from overflowing, which would throw; a limit above 9999 would
  // need this length raised. Leading zeros count as digits: 0005 passes as 5, 00005 does not.
  // Empty text, on which stoi would throw as well, has been refused by value().
  if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    return bad();
  }
  // Written before the range is tested, so after a failure the option may hold a number out of
  // range. That does no harm as parseLine then returns no options.
  out = std::stoi(text);
  return out >= low && out <= high ? true : bad();
}

// The station's options; `taken` says whether `arg` was one of them.
bool Parser::takeStation(std::string_view arg, bool& taken) {
  // The same test as in take(): --retry and --retry=3 match, --retry3 does not.
  const auto is = [&](std::string_view name) {
    return arg == name ||
           (arg.size() > name.size() && arg.substr(0, name.size() + 1) == std::string(name) + "=");
  };
  // Set ahead for all the branches below. A false return with taken still true means that the
  // option was known but its value was not accepted.
  taken = true;
  // A flag without a value: --station=1 matches nothing in this method and ends as an unknown
  // option.
  if (arg == "--station") {
    options.station = updateOnlyFlag = true;
    return true;
  }
  if (is("--retry")) {
    return number(arg, "--retry", 0, kMostRetries, options.retries);
  }
  if (is("--rearm")) {
    // Read as text first, since the rule may be the bare word auto or carry a number behind a
    // second equals sign, as in --rearm=auto=30.
    std::string rule;
    if (!value(arg, "--rearm", rule)) {
      return false;
    }
    if (rule == "auto") {
      options.rearmAfterSeconds = kDefaultRearmSeconds;
      return true;
    }
    // The seconds go back to number() as a made-up argument: auto=30 becomes --rearm=30, which
    // value() splits without taking anything more from the line. The prefix is tested first
    // because substr(5) throws on a rule shorter than five characters.
    int seconds = 0;
    if (rule.rfind("auto=", 0) != 0 ||
        !number("--rearm=" + rule.substr(5), "--rearm", 0, kMostRearmSeconds, seconds)) {
      // Replaces the text that number() may have stored, so a bad word and a bad number give the
      // same message, one that names both forms.
      return fail("--rearm takes auto or auto=SECONDS (0 to 3600), not " + rule);
    }
    options.rearmAfterSeconds = seconds;
    return true;
  }
  if (is("--station-name")) {
    return value(arg, "--station-name", options.stationName);
  }
  if (is("--profile")) {
    return value(arg, "--profile", options.profilePath);
  }
  if (is("--write-profile")) {
    return value(arg, "--write-profile", options.writeProfilePath);
  }
  // The range starts at 1, which leaves 0 to mean not given; the checks in finish() and
  // finishStation() count on that. The try number below follows the same rule.
  if (is("--station-slot")) {
    return number(arg, "--station-slot", 1, 999, options.slot);
  }
  if (is("--station-try")) {
    return number(arg, "--station-try", 1, 999, options.tryNumber);
  }
  // Not an error at this point: the method returns true, and take() makes the message about an
  // unknown option when taken is false.
  taken = false;
  return true;
}

// Stores the value of an option whose name the caller has already matched. With --log=a.txt the
// value is cut out of the argument itself; with --log a.txt it is the next argument, and next
// moves past it so that parseLine does not take it for an image.
bool Parser::value(std::string_view arg, std::string_view name, std::string& out) {
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    out = arg.substr(name.size() + 1);
  } else if (next < args.size()) {
    // The next argument is taken whatever it looks like, even when it begins with a dash.
    out = args[next++];
  } else {
    return fail(std::string(name) + " needs a value");
  }
  // Catches --log= as well as an empty argument after --log. The later checks read an empty string
  // as an option that was not given, so an empty value must not get through.
  if (out.empty()) {
    return fail(std::string(name) + " needs a value");
  }
  // Every option that takes its value here is marked as belonging to an update; take() puts the
  // flag back for --since and --result.
  updateOnlyFlag = true;
  return true;
}

// Handles one argument that begins with a dash, together with its value if that follows
// separately. An option with a value that is given twice keeps the last one, except --port, which
// adds an entry each time.
bool Parser::take(std::string_view arg) {
  // The equals sign is part of the test, so --ports-from is not read as --port, nor --log-dir as
  // --log.
  const auto is = [&](std::string_view name) {
    return arg == name ||
           (arg.size() > name.size() && arg.substr(0, name.size() + 1) == std::string(name) + "=");
  };
  // The batch's options: --port may be given again, one device each.
  if (is("--port")) {
    // The entry is added first so that value() has a string to write into. If value() fails, an
    // empty entry stays behind, but the parse ends there.
    options.ports.emplace_back();
    return value(arg, "--port", options.ports.back());
  }
  if (is("--ports-from")) {
    return value(arg, "--ports-from", options.portsFrom);
  }
  if (is("--log-dir")) {
    return value(arg, "--log-dir", options.logDir);
  }
  if (arg == "--status-lines") {
    options.statusLines = updateOnlyFlag = true;
    return true;
  }
  if (is("--log")) {
    return value(arg, "--log", options.logPath);
  }
  if (is("--record")) {
    return value(arg, "--record", options.recordPath);
  }
  if (arg == "--no-record") {
    options.noRecord = updateOnlyFlag = true;
    return true;
  }
  // --history's filters, which belong to it alone.
  if (is("--since") || is("--result") || arg == "--csv") {
    historyFlag = true;
    if (arg == "--csv") {
      options.csv = true;
      return true;
    }
    // value() sets updateOnlyFlag, so the flag is saved and put back: a filter of --history must
    // not count as an option of an update, while a mark left by an earlier option has to stay.
    const bool update = updateOnlyFlag;
    const bool ok = is("--since") ? value(arg, "--since", options.since)
                                  : value(arg, "--result", options.historyResult);
    updateOnlyFlag = update;
    return ok;
  }
  // Leaves updateOnlyFlag alone, or --list-ports --json would be refused; --check has a test of
  // its own in finish().
  if (arg == "--json") {
    options.json = true;  // also for the listings
    return true;
  }
  if (arg == "--quiet" || arg == "-q" || arg == "--force") {
    (arg == "--force" ? options.force : options.quiet) = true;
    updateOnlyFlag = true;
    return true;
  }
  // Modes are only collected here. Whether there is more than one, and what may stand beside it,
  // can be told only when the whole line has been read.
  if (arg == "--check" || arg == "--list-ports" || arg == "--history" || arg == "--help" ||
      arg == "-h" || arg == "--version") {
    modes.push_back(arg);
    return true;
  }
  // The station's options are tried last. The first return passes on an error that is already
  // stored; the second makes one for an argument that no branch took.
  bool station = false;
  if (!takeStation(arg, station)) {
    return false;
  }
  return station || fail("unknown option " + std::string(arg));
}

// Checks the line as a whole and settles options.mode. The order of the tests decides which
// message a line with several mistakes gets. Help and version leave before images and ports are
// looked at, so neither has to be given with them.
bool Parser::finish() {
  // port is the first entry of ports; finishHistory() empties both again when the port is a
  // filter.
  if (!options.ports.empty()) {
    options.port = options.ports.front();
  }
  // This counts what was written, not different modes: --check given twice is refused as well.
  if (modes.size() > 1) {
    return fail(std::string(modes[0]) + " and " + std::string(modes[1]) + " cannot be combined");
  }
  // An empty mode stands for an update, which has no mode option of its own.
  const std::string_view mode = modes.empty() ? std::string_view() : modes[0];
  if (mode == "--help" || mode == "-h") {
    options.mode = Mode::Help;  // help wins over anything else on the line
    return true;
  }
  if (mode == "--version") {
    options.mode = Mode::Version;
    return true;
  }
  // --json does not set updateOnlyFlag, so the general test further down would let this pair
  // through.
  if (options.json && mode == "--check") {
    return fail("--json belongs to an update or a listing, not to --check");
  }
  // Must leave before the test of updateOnlyFlag: --port and --record set that flag, yet --history
  // accepts both.
  if (mode == "--history") {
    return finishHistory();
  }
  if (historyFlag) {
    return fail("--since, --result and --csv belong to --history");
  }
  // For example, --check --log a.txt x.mot stops here, because value() set the flag for --log.
  if (!mode.empty() && updateOnlyFlag) {
    return fail(
        "--port, --log, --json, --quiet, --force and the batch's options belong to an update, "
        "not to " +
        std::string(mode));
  }
  // --station beside --check or --list-ports has been refused just above, since it sets
  // updateOnlyFlag too.
  if (options.station && mode.empty()) {
    options.mode = Mode::Update;
    return finishStation();
  }
  // Only --check, --list-ports and the empty mode come this far, so the last case is the update.
  options.mode = mode == "--check"        ? Mode::Check
                 : mode == "--list-ports" ? Mode::ListPorts
                                          : Mode::Update;
  // A check and an update take exactly one image, the port listing none. The message below tells
  // too few from too many.
  const size_t wanted = options.mode == Mode::ListPorts ? 0 : 1;
  if (operands.size() != wanted) {
    return fail(wanted == 0        ? "--list-ports takes no image"
                : operands.empty() ? "no image given (IMAGE.mot)"
                                   : "more than one image given");
  }
  if (wanted == 1) {
    options.image = operands[0];
  }
  // Reached only without --station. --retry 0 passes, as it asks for no further try.
  if (options.retries > 0 || options.rearmAfterSeconds || !options.profilePath.empty() ||
      !options.writeProfilePath.empty()) {
    return fail("--retry, --rearm, --profile and --write-profile belong to --station");
  }
  // Slot and try number come as a pair, and a station name needs a slot. --station-slot 2
  // --station-try 1 passes, with or without a name; --station-slot 2 alone is refused.
  if ((options.slot > 0) != (options.tryNumber > 0) ||
      (!options.stationName.empty() && options.slot == 0)) {
    return fail("--station-name belongs to --station");
  }
  // A check and a port listing need no port and are done here; only an update has to meet the
  // rules of finishPorts().
  return options.mode != Mode::Update || finishPorts();
}

// The station takes its image and slots from the command line or from its
// profile (which is read later, when the station starts).
bool Parser::finishStation() {
  if (operands.size() > 1) {
    return fail("more than one image given");
  }
  if (operands.size() == 1) {
    options.image = operands[0];
  }
  // With a profile named, a missing image or missing slots are no error yet, because the profile
  // may supply them. Without one, both must be on the line.
  const bool profile = !options.profilePath.empty();
  if (!profile && options.image.empty()) {
    return fail("no image given (IMAGE.mot)");
  }
  if (!profile && options.ports.empty() && options.portsFrom.empty()) {
    return fail("--station needs its slots: --port (once per slot) or --ports-from FILE");
  }
  if (!options.ports.empty() && !options.portsFrom.empty()) {
    return fail("--port and --ports-from cannot be combined");
  }
  if (!options.logPath.empty()) {
    return fail("--log names the log of one update; a station keeps its logs under --log-dir");
  }
  if (options.statusLines || options.force || options.slot > 0) {
    return fail(
        "--status-lines, --force, --station-slot and --station-try do not go with "
        "--station");
  }
  if (options.noRecord && !options.recordPath.empty()) {
    return fail("--record and --no-record cannot be combined");
  }
  if (!options.ports.empty()) {
    options.port = options.ports.front();
  }
  return true;
}

// --history reads the record: --port filters it, --record names it.
bool Parser::finishHistory() {
  options.mode = Mode::History;
  if (!operands.empty()) {
    return fail("--history takes no image");
  }
  // updateOnlyFlag is not looked at on this path, so the refused options are tested one by one. A
  // single --port is accepted as a filter; a second one is not.
  if (options.ports.size() > 1 || options.noRecord || options.quiet || options.force ||
      !options.portsFrom.empty() || !options.logDir.empty() || !options.logPath.empty() ||
      options.statusLines) {
    return fail("--history takes --since, --port, --result, --record FILE, --json or --csv");
  }
  if (options.json && options.csv) {
    return fail("--json and --csv cannot be combined");
  }
  // As a filter the port belongs in historyPort. It is taken out of both places where it stood for
  // a device, port included, which finish() had already filled.
  if (!options.ports.empty()) {
    options.historyPort = options.ports.front();
    options.ports.clear();
    options.port.clear();
  }
  return true;
}

// The batch's rules: a device from --port or --ports-from, not both; one log
// name (--log) cannot serve several ports.
bool Parser::finishPorts() {
  // The file of --ports-from is not opened here; naming it is enough to meet this rule.
  if (options.ports.empty() && options.portsFrom.empty()) {
    return fail("--port is required: a name such as COM3 or a device path");
  }
  if (!options.ports.empty() && !options.portsFrom.empty()) {
    return fail("--port and --ports-from cannot be combined");
  }
  // --log-dir makes a batch even of one port: --port COM3 --log-dir logs sets batch, and --log or
  // --status-lines is then refused below.
  options.batch = options.ports.size() > 1 || !options.portsFrom.empty() || !options.logDir.empty();
  if (options.batch && !options.logPath.empty()) {
    return fail("--log names the log of one port; with several, --log-dir names their folder");
  }
  if (options.batch && options.statusLines) {
    return fail("--status-lines belongs to an update of one port");
  }
  if (options.statusLines && !options.json) {
    return fail("--status-lines goes with --json");
  }
  if (options.noRecord && !options.recordPath.empty()) {
    return fail("--record and --no-record cannot be combined");
  }
  return true;
}

}  // namespace

namespace {

// Whether --json stands among the options, wherever the line goes wrong: a
// script that asked for JSON gets its usage error as JSON too.
bool asksForJson(std::span<const std::string_view> args) {
  // Compares whole arguments without asking whether one is the value of another option, so it
  // needs nothing from the parse and cannot fail.
  for (const std::string_view arg : args) {
    // What follows is operands, so an image named --json does not ask for JSON.
    if (arg == "--") {
      return false;
    }
    if (arg == "--json") {
      return true;
    }
  }
  return false;
}

}  // namespace

// The json field comes from the scan and not from parsed.options, which is empty on a wrong line.
// The parse may also have stopped before it reached --json, as in --unknown --json.
ParsedOptions parseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed = parseLine(args);
  parsed.json = asksForJson(args);
  return parsed;
}

namespace {

// Makes the single pass over the arguments, then has finish() check the whole. The loop runs on
// parser.next and not on a local index because take() may use up a value as well.
ParsedOptions parseLine(std::span<const std::string_view> args) {
  Parser parser;
  parser.args = args;
  bool operandsOnly = false;
  while (parser.next < args.size()) {
    const std::string_view arg = args[parser.next++];
    // An empty argument and a lone dash count as operands. The test for empty must stand before
    // arg[0], which an empty view does not have. Once operandsOnly is set everything lands here, a
    // second -- included.
    if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      parser.operands.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (!parser.take(arg)) {
      // An error goes back without options, so a caller cannot go on with a half-filled set.
      return {std::nullopt, parser.error};
    }
  }
  if (!parser.finish()) {
    return {std::nullopt, parser.error};
  }
  // The default is filled in last because the checks in finish() read a non-empty logPath as --log
  // having been given. Set earlier, the default name would make every station, batch and history
  // line fail.
  if (parser.options.logPath.empty()) {
    parser.options.logPath = kDefaultLogName;
  }
  // The false holds only until parseOptions writes the result of its own scan over it.
  return {parser.options, {}, false};
}

}  // namespace

// Limits and defaults are written out by hand here, such as the 5 seconds of --rearm, while the
// parser takes them from constants: a change to one needs a change to the other. The doubled
// backslash before udcXX prints as one; a single one would begin a character escape in C++.
std::string usageText() {
  // "Usage:" and "or:" as GNU programs write them. The man page
  // (packaging/man) says the same at more length: change both together.
  return "Usage: kvuploader-cli --port NAME|PATH [--log FILE] [--json] [--quiet] [--force]\n"
         "                      [--record FILE | --no-record] IMAGE.mot\n"
         "  or:  kvuploader-cli --port NAME|PATH --port NAME|PATH... [--log-dir DIR]\n"
         "                      [--json] [--quiet] [--force] IMAGE.mot\n"
         "  or:  kvuploader-cli --ports-from FILE [--log-dir DIR] [--json] [--quiet] [--force]\n"
         "                      IMAGE.mot\n"
         "  or:  kvuploader-cli --station --port NAME|PATH|SELECTOR... | --ports-from FILE\n"
         "                      [--retry N] [--rearm auto[=N]] [--station-name NAME]\n"
         "                      [--record FILE | --no-record] [--log-dir DIR] [--json]\n"
         "                      [--profile FILE] [--write-profile FILE] IMAGE.mot\n"
         "  or:  kvuploader-cli --check IMAGE.mot\n"
         "  or:  kvuploader-cli --list-ports [--json]\n"
         "  or:  kvuploader-cli --history [--since DATE] [--port NAME] [--result NAME]\n"
         "                      [--record FILE] [--json | --csv]\n"
         "  or:  kvuploader-cli --help | --version\n"
         "\n"
         "Updates the firmware of a Stellan-KQ device over a serial port.\n"
         "\n"
         "  --port NAME|PATH  COM1 to COM256, or a device path such as /dev/ttyUSB0.\n"
         "                    COMn is the entry COMn of the port directory\n"
         "                    ($KVUPLOADER_PORTS, else $XDG_CONFIG_HOME/kvuploader/ports,\n"
         "                    else ~/.config/kvuploader/ports), else /dev/ttyS<n-1>.\n"
         "  --port SELECTOR   the port by what is plugged in (see --list-ports):\n"
         "                    usb:VID:PID, usb:VID:PID:SERIAL, serial:SERIAL or\n"
         "                    location:PLACE (1-1.4, or 1-1.4:1.0 for one interface).\n"
         "                    None or several matching: nothing is sent (exit 3). The\n"
         "                    device is read again just before the first byte; another\n"
         "                    one there: nothing is sent (exit 6).\n"
         "  --log FILE        the update log (default KVuploader_Log.txt in the working\n"
         "                    directory); deleted after a successful update, kept otherwise\n"
         "  --json            print one JSON object on stdout instead of the messages:\n"
         "                    outcome, result, exitStatus, message, detail, image, port,\n"
         "                    device, linesSent, linesTotal, seconds, log (null when none),\n"
         "                    warnings (an array, only when there are some); a byte of\n"
         "                    a name that is not UTF-8 appears as \\udcXX. linesSent\n"
         "                    counts the lines sent, a line the device never acknowledged\n"
         "                    (sent 10 times, then passed over) included: a warning\n"
         "                    gives their number\n"
         "  --quiet, -q       no progress bar\n"
         "  --record FILE     add the update's line to FILE (one JSON object a line, never\n"
         "                    rewritten) instead of $XDG_STATE_HOME/kvuploader/updates.jsonl\n"
         "                    (default ~/.local/state/kvuploader/updates.jsonl)\n"
         "  --no-record       no line in any record\n"
         "  --force           send the image even when the check before sending finds\n"
         "                    faults in it (without it: exit 20 and nothing is sent)\n"
         "\n"
         "Several devices at once (the batch), each by a process of its own:\n"
         "  --port ... --port  one --port per device\n"
         "  --ports-from FILE  the ports one a line, UTF-8 or UTF-16 with its byte order\n"
         "                    mark; # at a line's start or after a blank begins a comment\n"
         "  --log-dir DIR      where the logs go (default the working directory), one a\n"
         "                    port: KVuploader_Log.COM3.txt, KVuploader_Log.dev_ttyUSB2.txt\n"
         "  A summary table ends the run; --json prints {\"outcome\":\"updated\" or\n"
         "  \"failed\", ..., \"ports\":[...]} with one object as above per port. Exit\n"
         "  status 0 when every port was updated, else the status of the first port that\n"
         "  was not; a port whose process was killed counts 128 + the signal's number\n"
         "  (137 for SIGKILL) and keeps its log.\n"
         "  A port that has not stopped 5 s after the second Ctrl-C is ended (SIGTERM,\n"
         "  then SIGKILL 2 s later). --force is passed on to every port.\n"
         "  (--status-lines, with --json, is how the batch hears from its processes;\n"
         "  they then take its Ctrl-Cs as bytes on their standard input.)\n"
         "\n"
         "A production station (--station): each --port is a slot. For ever, each slot\n"
         "waits for its port to be there and a device to answer \"at\" (one look a\n"
         "second; a second of answers before anything is sent), updates it by a process\n"
         "of its own, shows PASS or FAIL, and waits for the board to be taken out (port\n"
         "gone or silent on two looks) or for Enter, which re-arms the slots showing a\n"
         "result. q (q and Enter when stdin is no terminal), or Ctrl-C, stop once the\n"
         "running updates end; a second Ctrl-C stops them after their current exchange,\n"
         "a third at once.\n"
         "  --retry N          update a failed board again, up to N times, when another\n"
         "                    try may cure the failure (no answer, the port or the\n"
         "                    connection lost, no verdict); never after DOWNLOAD SUCCESS,\n"
         "                    an image the device or the check refused, or a stop. A board\n"
         "                    that does not answer again within 10 s keeps its FAIL\n"
         "  --rearm auto[=N]   re-arm a slot N seconds (default 5) after its result instead\n"
         "                    of waiting for the board to go: for fixtures that keep the port\n"
         "  --station-name NAME  the station in the record (default the host's name)\n"
         "  --log-dir DIR      where each failed board's log is kept, under a name no other\n"
         "                    log has: KVuploader_Log.COM3.slot2.20261215T221007Z.SERIAL.txt\n"
         "                    (the serial number when the adapter has one)\n"
         "  --profile FILE     what the line locks down, as JSON: the image and its SHA-256,\n"
         "                    the slots, the record, the log folder, the retries, the re-arm\n"
         "                    rule, the S0 header the image must carry\n"
         "  --write-profile FILE  write the profile of the options given, and end\n"
         "  On a terminal a line per slot and a footer with totals, pass rate and boards\n"
         "  per hour; otherwise a timestamped line per event on stdout; --json: one object\n"
         "  per try (the update's object with station, slot and try) and one per board's\n"
         "  end. Every try is a line of the record with station, slot and try; the end of\n"
         "  a board's cycle adds {\"event\":\"cycle-end\",...,\"endedBy\":\"unplug\",\n"
         "  \"re-arm\", \"auto-re-arm\" or \"station-stopped\"}, which --history passes over.\n"
         "  The image's SHA-256 is taken at the start and checked before every board: an\n"
         "  image changed on disk stops the station (exit 2). Exit status 0 after q, 130\n"
         "  after Ctrl-C, 128 + the signal after SIGTERM or SIGHUP, 1 for a refused profile.\n"
         "\n"
         "  --check           check the image's records without sending anything\n"
         "  --list-ports      list serial devices (USB ids, serial number, place, stable\n"
         "                    names, latency timer) and the port directory's COMn entries;\n"
         "                    --json prints them as one object\n"
         "  --history         the record as a table, oldest first; --since 2026-12-01,\n"
         "                    --port COM3, --result updated (or any result name) keep\n"
         "                    what matches; --json the lines as they are, --csv for a\n"
         "                    spreadsheet; a damaged line is skipped with a warning\n"
         "\n"
         "Ctrl-C once warns; twice stops the update within about a second\n"
         "(the device then needs a new update). SIGTERM and SIGHUP stop it as a\n"
         "second Ctrl-C does. A closed stdout or stderr never stops an update: the\n"
         "result then goes to the end of the log, which is kept.\n"
         "\n"
         "Exit status: 0 updated; 1 usage error; 2 image or log cannot be opened;\n"
         "3 port cannot be opened; 4 no answer to the opening commands;\n"
         "5 the transfer could not be started; 6 the port leads to another device than\n"
         "the one its selector chose; 10 + result for the failed results\n"
         "2 to 7; 20 the image has faults (--check, or an update without --force);\n"
         "130 stopped with Ctrl-C; 143 stopped by SIGTERM, 129 by SIGHUP.\n";
}

// Without a line end, unlike the other two texts, so the caller has to add it.
std::string usageHint() {
  return "Try 'kvuploader-cli --help' for more information.";
}

// The KV_ names must be macros for string literals, since the text is joined by placing literals
// side by side.
std::string versionText() {
  return "kvuploader-cli " KV_VERSION "\n" KV_COPYRIGHT
         "\n"
         "Released under the " KV_LICENCE ": free to use, change and share, without warranty.\n";
}

}  // namespace kvcli
