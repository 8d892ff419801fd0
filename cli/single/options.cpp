/*
 * Turns the command line into Options in two stages. The first walks the arguments once, storing
 * values and noting modes, operands and a few flags; the second picks the mode and applies the
 * rules between options, so their order on the line seldom matters. The flags record which kinds
 * of option were seen, which lets a mode refuse those that are not its own. The first error ends
 * the parse and is returned as text in place of the options.
 */
#include "cli/single/options.h"

#include <algorithm>
#include <vector>

#include "cli/single/history_options.h"
#include "dashboard/listen_address.h"
#include "engine/update_log.h"
#include "texts/cli_usage.h"
#include "texts/dashboard.h"
#include "texts/record_db.h"

namespace kvcli {

namespace {

ParsedOptions parseLine(std::span<const std::string_view> args);

// The state of one parse. `modes` and `operands` are views, so the text behind the arguments must
// outlive the parser; values are copied into `options`.
struct Parser {
  std::span<const std::string_view> args;
  // The next unread argument. value() advances it too when an option's value stands in an argument
  // of its own.
  size_t next = 0;
  Options options;
  std::vector<std::string_view> modes;  // as written, for the error message
  std::vector<std::string_view> operands;
  // Set by options that --check and --list-ports refuse. value() sets it as a side effect, so an
  // option that should not count must save and restore it.
  bool updateOnlyFlag = false;
  bool historyFlag = false;
  bool recordDbFlag = false;  // --record-db, which --history takes too
  // --history is on the line: --station then names a station to look for.
  bool historyLine = false;
  std::string error;

  // Returns false so that a rule can store its message and leave in one statement: return
  // fail(...).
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
  bool finishSync();
  bool finishStation();
  bool takeStation(std::string_view arg, bool& taken);
  bool takeHistory(std::string_view arg, bool& taken);
  bool number(std::string_view arg, std::string_view name, int low, int high, int& out);
};

bool Parser::number(std::string_view arg, std::string_view name, int low, int high, int& out) {
  std::string text;
  if (!value(arg, name, text)) {
    return false;
  }
  const auto bad = [&] {
    return fail(texts::cli::wholeNumber(std::string(name), low, high, text));
  };
  // Digits only and at most four of them, so stoi can neither throw nor overflow: "007" is 7,
  // while "-1", "+5" and "10000" are refused before the range is looked at.
  if (text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
    return bad();
  }
  out = std::stoi(text);
  return out >= low && out <= high ? true : bad();
}

// --history's filters, which belong to it alone; `taken` says whether `arg`
// was one of them (false with `taken` when it was one but wrong).
bool Parser::takeHistory(std::string_view arg, bool& taken) {
  const HistoryOption* option = findHistoryOption(arg, historyLine);
  taken = option != nullptr;
  if (!taken) {
    return true;
  }
  historyFlag = true;
  // value() would mark the line as having update options, and then a filter would count as one.
  // The flag is put back whether or not the value was good.
  const bool update = updateOnlyFlag;
  std::string text;
  const bool ok = !option->takesValue || value(arg, option->name, text);
  updateOnlyFlag = update;
  if (!ok) {
    return false;
  }
  const std::string problem = applyHistoryOption(*option, text, options);
  return problem.empty() || fail(problem);
}

// The station's options; `taken` says whether `arg` was one of them.
bool Parser::takeStation(std::string_view arg, bool& taken) {
  // The character after the name must be "=", so "--station-slot=2" does not match a shorter name
  // that it begins with.
  const auto is = [&](std::string_view name) {
    return arg == name ||
           (arg.size() > name.size() && arg.substr(0, name.size() + 1) == std::string(name) + "=");
  };
  taken = true;
  if (arg == "--station" && !historyLine) {
    options.station = updateOnlyFlag = true;
    return true;
  }
  if (is("--retry")) {
    return number(arg, "--retry", 0, kMostRetries, options.retries);
  }
  if (arg == "--record-required") {
    options.recordRequired = true;
    return true;
  }
  if (is("--max-fails")) {
    return number(arg, "--max-fails", 0, kMostFailsInARow, options.maxFailsInARow);
  }
  if (is("--rearm")) {
    std::string rule;
    if (!value(arg, "--rearm", rule)) {
      return false;
    }
    // Plain "auto" takes the default delay; "auto=30" gives the number itself.
    if (rule == "auto") {
      options.rearmAfterSeconds = kDefaultRearmSeconds;
      return true;
    }
    int seconds = 0;
    // "auto=30" is handed on as "--rearm=30", so the digit and range checks of number() serve here
    // too. The prefix is tested first, which keeps substr(5) within the text. If number() fails,
    // its message is replaced by the one below, which quotes the rule as written.
    if (rule.rfind("auto=", 0) != 0 ||
        !number("--rearm=" + rule.substr(5), "--rearm", 0, kMostRearmSeconds, seconds)) {
      return fail(texts::cli::rearmTakes(rule, kMostRearmSeconds));
    }
    options.rearmAfterSeconds = seconds;
    return true;
  }
  if (is("--station-name")) {
    return value(arg, "--station-name", options.stationName);
  }
  if (is("--dashboard")) {
    if (!value(arg, "--dashboard", options.dashboard)) {
      return false;
    }
    // Parsed only to report a bad address as a usage error now; the options keep the text, not the
    // parsed result.
    return kvdash::parseListenAddress(options.dashboard)
               ? true
               : fail(texts::dashboard::badAddress(options.dashboard));
  }
  if (is("--profile")) {
    return value(arg, "--profile", options.profilePath);
  }
  if (is("--write-profile")) {
    return value(arg, "--write-profile", options.writeProfilePath);
  }
  // Starts at 1 because finish() reads a slot of 0 as not given. The same holds for --station-try.
  if (is("--station-slot")) {
    return number(arg, "--station-slot", 1, 999, options.slot);
  }
  if (is("--station-copy")) {
    return value(arg, "--station-copy", options.imageCopy);
  }
  if (is("--station-try")) {
    return number(arg, "--station-try", 1, 999, options.tryNumber);
  }
  // Not a station option, which is no error here: take() then reports it as unknown.
  taken = false;
  return true;
}

// With "=", the rest of the argument is the value and the next argument is left alone. Otherwise
// the next argument is consumed as it stands, even when it begins with a dash.
bool Parser::value(std::string_view arg, std::string_view name, std::string& out) {
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    out = arg.substr(name.size() + 1);
  } else if (next < args.size()) {
    out = args[next++];
  } else {
    return fail(texts::cli::needsValue(std::string(name)));
  }
  // Refusing an empty value in both forms lets the later rules read an empty string as "option not
  // given".
  if (out.empty()) {
    return fail(texts::cli::needsValue(std::string(name)));
  }
  updateOnlyFlag = true;
  return true;
}

bool Parser::take(std::string_view arg) {
  const auto is = [&](std::string_view name) {
    return arg == name ||
           (arg.size() > name.size() && arg.substr(0, name.size() + 1) == std::string(name) + "=");
  };
  // The batch's options: --port may be given again, one device each.
  if (is("--port")) {
    // The entry is added first so that value() can write into it. When that fails an empty port
    // stays behind, but the parse ends there.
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
  if (is("--record-db") || is("--sync-record")) {
    const bool sync = is("--sync-record");
    if (sync) {
      modes.push_back("--sync-record");
    }
    // Also for --history, which it points at the database.
    const bool update = updateOnlyFlag;
    const bool ok = value(arg, sync ? "--sync-record" : "--record-db", options.recordDb);
    // --record-db counts as an update option. --sync-record is a mode, so it leaves the flag as it
    // was before value() set it.
    updateOnlyFlag = update || !sync;
    // Both options fill recordDb, so its content cannot show which was given; finishSync() needs
    // this flag to refuse the two together.
    recordDbFlag = recordDbFlag || !sync;
    return ok;
  }
  if (arg == "--no-record") {
    options.noRecord = updateOnlyFlag = true;
    return true;
  }
  // Asked before takeStation(), so that on a --history line --station can be taken as a filter
  // before it is read as the production station.
  bool history = false;
  if (!takeHistory(arg, history)) {
    return false;
  }
  if (history) {
    return true;
  }
  if (arg == "--json") {
    options.json = true;  // also for the listings
    return true;
  }
  if (arg == "--quiet" || arg == "-q" || arg == "--force") {
    (arg == "--force" ? options.force : options.quiet) = true;
    updateOnlyFlag = true;
    return true;
  }
  // Modes are only collected here. finish() compares them once the whole line is known.
  if (arg == "--check" || arg == "--list-ports" || arg == "--history" || arg == "--help" ||
      arg == "-h" || arg == "--version") {
    modes.push_back(arg);
    return true;
  }
  bool station = false;
  if (!takeStation(arg, station)) {
    return false;
  }
  return station || fail(texts::cli::unknownOption(std::string(arg)));
}

// The order of the tests matters: help and version leave before the rules on other options, and
// --history and --sync-record branch off to their own rules before the update's rules could refuse
// what they accept.
bool Parser::finish() {
  if (!options.ports.empty()) {
    options.port = options.ports.front();
  }
  // Two modes are refused before either is looked at, so --help with --version is an error, and so
  // is --check given twice.
  if (modes.size() > 1) {
    return fail(texts::cli::cannotBeCombined(std::string(modes[0]), std::string(modes[1])));
  }
  const std::string_view mode = modes.empty() ? std::string_view() : modes[0];
  if (mode == "--help" || mode == "-h") {
    options.mode = Mode::Help;  // help wins over anything else on the line
    return true;
  }
  if (mode == "--version") {
    options.mode = Mode::Version;
    return true;
  }
  if (options.json && mode == "--check") {
    return fail(texts::cli::kJsonNotWithCheck);
  }
  if (mode == "--history") {
    return finishHistory();
  }
  if (mode == "--sync-record") {
    return finishSync();
  }
  if (options.noRecord && !options.recordDb.empty()) {
    return fail(texts::recorddb::kNotWithNoRecord);
  }
  if (historyFlag) {
    return fail(texts::cli::kHistoryFiltersAlone);
  }
  // --check and --list-ports stop here if an update option was seen; --json does not set the flag
  // and so passes for --list-ports.
  if (!mode.empty() && updateOnlyFlag) {
    return fail(texts::cli::updateOptionsNotWith(std::string(mode)));
  }
  if (options.station && mode.empty()) {
    options.mode = Mode::Update;
    return finishStation();
  }
  options.mode = mode == "--check"        ? Mode::Check
                 : mode == "--list-ports" ? Mode::ListPorts
                                          : Mode::Update;
  // --list-ports takes no image; a check or a plain update takes exactly one.
  const size_t wanted = options.mode == Mode::ListPorts ? 0 : 1;
  if (operands.size() != wanted) {
    return fail(wanted == 0        ? texts::cli::kListPortsTakesNoImage
                : operands.empty() ? texts::cli::kNoImage
                                   : texts::cli::kMoreThanOneImage);
  }
  if (wanted == 1) {
    options.image = operands[0];
  }
  if (options.retries > 0 || options.maxFailsInARow > 0 || options.rearmAfterSeconds ||
      options.recordRequired || !options.profilePath.empty() || !options.writeProfilePath.empty() ||
      !options.dashboard.empty()) {
    return fail(texts::cli::kStationOptionsAlone);
  }
  // Slot and try come together or not at all: slot 3 with try 1 passes, slot 3 alone is refused. A
  // station name needs a slot as well.
  if ((options.slot > 0) != (options.tryNumber > 0) ||
      (!options.stationName.empty() && options.slot == 0)) {
    return fail(texts::cli::kStationNameAlone);
  }
  if (!options.imageCopy.empty() && options.slot == 0) {
    return fail(texts::cli::kStationCopyAlone);
  }
  // A check or a listing needs no port, so only an update goes on to the port rules.
  return options.mode != Mode::Update || finishPorts();
}

// The station takes its image and slots from the command line or from its
// profile (which is read later, when the station starts).
bool Parser::finishStation() {
  if (operands.size() > 1) {
    return fail(texts::cli::kMoreThanOneImage);
  }
  if (operands.size() == 1) {
    options.image = operands[0];
  }
  // With a profile, a missing image or missing slots are no error yet, as the profile may supply
  // them. Without one, both must be on the line.
  const bool profile = !options.profilePath.empty();
  if (!profile && options.image.empty()) {
    return fail(texts::cli::kNoImage);
  }
  if (!profile && options.ports.empty() && options.portsFrom.empty()) {
    return fail(texts::cli::kStationNeedsSlots);
  }
  if (!options.ports.empty() && !options.portsFrom.empty()) {
    return fail(texts::cli::cannotBeCombined("--port", "--ports-from"));
  }
  if (!options.logPath.empty()) {
    return fail(texts::cli::kStationLog);
  }
  if (options.statusLines || options.force || options.slot > 0 || !options.imageCopy.empty()) {
    return fail(texts::cli::kNotWithStation);
  }
  if (options.noRecord && !options.recordPath.empty()) {
    return fail(texts::cli::cannotBeCombined("--record", "--no-record"));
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
    return fail(texts::cli::kHistoryTakesNoImage);
  }
  // Named one by one, since updateOnlyFlag is no help here: value() sets it for --port and
  // --record too, which --history accepts.
  if (options.ports.size() > 1 || options.noRecord || options.quiet || options.force ||
      !options.portsFrom.empty() || !options.logDir.empty() || !options.logPath.empty() ||
      options.statusLines) {
    return fail(texts::cli::kHistoryTakes);
  }
  if (options.json && options.csv) {
    return fail(texts::cli::cannotBeCombined("--json", "--csv"));
  }
  // One record answers: the file or the database.
  if (!options.recordPath.empty() && !options.recordDb.empty()) {
    return fail(texts::cli::cannotBeCombined("--record", "--record-db"));
  }
  // The port becomes a filter and is removed as a device. finish() has already copied it to
  // options.port, so that is cleared as well.
  if (!options.ports.empty()) {
    options.history.port = options.ports.front();
    options.ports.clear();
    options.port.clear();
  }
  // Comes last, so that the rules between filters see the port already in the query.
  const std::string problem = finishHistoryQuery(options);
  return problem.empty() || fail(problem);
}

// --sync-record takes the record to forward and nothing else.
bool Parser::finishSync() {
  options.mode = Mode::SyncRecord;
  // Tests recordDbFlag and not recordDb, which --sync-record has itself filled with its value.
  if (!operands.empty() || recordDbFlag || historyFlag || options.noRecord || options.quiet ||
      options.force || options.station || !options.ports.empty() || !options.portsFrom.empty() ||
      !options.logDir.empty() || !options.logPath.empty() || options.statusLines) {
    return fail(texts::recorddb::kSyncTakes);
  }
  return true;
}

// The batch's rules: a device from --port or --ports-from, not both; one log
// name (--log) cannot serve several ports.
bool Parser::finishPorts() {
  if (options.ports.empty() && options.portsFrom.empty()) {
    return fail(texts::cli::kPortRequired);
  }
  if (!options.ports.empty() && !options.portsFrom.empty()) {
    return fail(texts::cli::cannotBeCombined("--port", "--ports-from"));
  }
  // A single --port with --log-dir is a batch too, and so is --ports-from however many devices it
  // yields. The rules below depend on this, so it is set before them.
  options.batch = options.ports.size() > 1 || !options.portsFrom.empty() || !options.logDir.empty();
  if (options.batch && !options.logPath.empty()) {
    return fail(texts::cli::kBatchLog);
  }
  if (options.batch && options.statusLines) {
    return fail(texts::cli::kStatusLinesOnePort);
  }
  if (options.statusLines && !options.json) {
    return fail(texts::cli::kStatusLinesWithJson);
  }
  if (options.noRecord && !options.recordPath.empty()) {
    return fail(texts::cli::cannotBeCombined("--record", "--no-record"));
  }
  return true;
}

}  // namespace

namespace {

// Whether --json stands among the options, wherever the line goes wrong: a
// script that asked for JSON gets its usage error as JSON too.
bool asksForJson(std::span<const std::string_view> args) {
  // Looks at the raw arguments, so it also counts a "--json" that the parser took as another
  // option's value. After "--" the word is an operand and does not count.
  for (const std::string_view arg : args) {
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

ParsedOptions parseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed = parseLine(args);
  // Set on success and failure alike, because parseLine stops at the first wrong option and may
  // not have reached --json.
  parsed.json = asksForJson(args);
  return parsed;
}

namespace {

ParsedOptions parseLine(std::span<const std::string_view> args) {
  Parser parser;
  parser.args = args;
  // Only before "--": after it, "--history" is an image's name.
  const auto operands = std::find(args.begin(), args.end(), "--");
  // Found before the walk begins, so "--station X --history" and "--history --station X" are read
  // alike.
  parser.historyLine = std::find(args.begin(), operands, "--history") != operands;
  bool operandsOnly = false;
  while (parser.next < args.size()) {
    // Advanced before take() runs, so that value() finds the argument after the option.
    const std::string_view arg = args[parser.next++];
    // An empty argument and a lone "-" are operands too, as is anything after "--", dashes or not.
    if (operandsOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      parser.operands.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (!parser.take(arg)) {
      return {std::nullopt, parser.error};
    }
  }
  if (!parser.finish()) {
    return {std::nullopt, parser.error};
  }
  // Noted before the default name is filled in; afterwards a log named on the line could not be
  // told from the default. The rules in finish() also need the path still empty when none was
  // given.
  parser.options.logNamed = !parser.options.logPath.empty();
  if (parser.options.logPath.empty()) {
    parser.options.logPath = kDefaultLogName;
  }
  return {parser.options, {}, false};
}

}  // namespace

}  // namespace kvcli
