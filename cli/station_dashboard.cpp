/*
 * Turns a picture of the station into one JSON object and hands its text to the dashboard server
 * when that text has changed. stationStateJson() gathers the object from the slots, the totals and
 * the recent results; show() writes it out and compares it with the last text published. Figures
 * taken from the running clock are therefore cut to whole numbers, or nearly every look would
 * count as a change. The picture only points at the station's data, which must stay alive and
 * unchanged during the call.
 */
#include "cli/station_dashboard.h"

#include "dashboard/dashboard_server.h"
#include "dashboard/listen_address.h"
#include "engine/update_record.h"
#include "texts/cli.h"
#include "texts/cli_station.h"
#include "texts/dashboard.h"

namespace kvcli {

namespace {

using json = nlohmann::ordered_json;

double secondsBetween(StationTime from, StationTime to) {
  return std::chrono::duration<double>(to - from).count();
}

const char* stateName(SlotState state) {
  switch (state) {
    case SlotState::Waiting:
      return "waiting";
    case SlotState::Settling:
      return "settling";
    case SlotState::Updating:
      return "updating";
    case SlotState::RetryWait:
      return "retry-wait";
    case SlotState::Result:
      return "result";
  }
  // Reached by a value that no case names; without a `default`, compilers can warn of an
  // enumerator left out.
  return "waiting";
}

json resultJson(const StationResult& result) {
  // The JSON library makes an object of a braced list only while each element is a pair that
  // starts with a string; json() is null.
  return {{"result", result.passed ? "pass" : "fail"},
          {"resultName", result.passed ? texts::cli::kPass : texts::cli::kFail},
          {"cause", result.cause},
          {"failingLine", result.failingLine ? json(*result.failingLine) : json()},
          {"message", result.message},
          {"log", result.log},
          {"end", utcTimestamp(result.time)}};
}

json slotJson(const StationPicture::Slot& slot, StationTime now) {
  const SlotView& view = *slot.view;
  const bool updating = view.state == SlotState::Updating;
  // 100LL widens the product before the division, which rounds down: 2 of 3 lines give 66. A total
  // of 0, before the size is known, gives 0 instead of a division by zero.
  const int percent = view.status.linesTotal > 0
                          ? static_cast<int>(100LL * view.status.linesDone / view.status.linesTotal)
                          : 0;
  // What does not apply is null rather than 0. `last` is a pointer to an optional: the first `*`
  // follows the pointer, which must not be null, the second opens the result.
  return {
      {"slot", slot.number},
      {"port", view.name},
      {"identity", view.identity},
      {"state", stateName(view.state)},
      {"percent", updating ? json(percent) : json()},
      // Whole seconds: the page changes once a second, not on every look.
      {"seconds", updating ? json(static_cast<int>(secondsBetween(view.startedAt, now))) : json()},
      {"try", view.tries > 0 ? json(view.tries) : json()},
      {"passed", view.passed},
      {"failed", view.failed},
      {"last", *slot.last ? resultJson(**slot.last) : json()}};
}

json recentJson(const StationResult& result) {
  return {{"time", utcTimestamp(result.time)},
          {"slot", result.slot},
          {"port", result.port},
          {"result", result.passed ? "pass" : "fail"},
          {"resultName", result.passed ? texts::cli::kPass : texts::cli::kFail},
          {"log", result.log}};
}

}  // namespace

json stationStateJson(const StationPicture& picture, StationTime now) {
  const StationTotals& totals = *picture.totals;
  const int boards = totals.passed + totals.failed;
  // The rate counts on the clock of `now`; the `startedAt` shown below is the picture's own
  // wall-clock time.
  const double hours = secondsBetween(totals.startedAt, now) / 3600.0;
  json slots = json::array();
  for (const StationPicture::Slot& slot : picture.slots) {
    slots.push_back(slotJson(slot, now));
  }
  json recent = json::array();
  for (const StationResult& result : *picture.recent) {
    recent.push_back(recentJson(result));
  }
  // passRate is a fraction, 3 of 4 boards being 0.75, and null before the first result. The hourly
  // figure rounds down: 7 boards in 2 hours give 3.
  return {
      {"station", picture.station},
      {"image", {{"path", picture.image}, {"sha256", picture.sha256}, {"header", picture.header}}},
      {"startedAt", utcTimestamp(picture.startedAt)},
      {"slots", std::move(slots)},
      {"totals",
       {{"passed", totals.passed},
        {"failed", totals.failed},
        {"passRate", boards > 0 ? json(static_cast<double>(totals.passed) / boards) : json()},
        // Whole boards: a figure that moves with every tick of the clock
        // would publish a change ten times a second.
        {"boardsPerHour",
         boards > 0 && hours > 0 ? json(static_cast<int>(boards / hours)) : json()}}},
      {"recent", std::move(recent)}};
}

std::unique_ptr<StationDashboard> StationDashboard::start(const std::string& given,
                                                          std::string& error) {
  const std::optional<kvdash::ServerAddress> address = kvdash::parseListenAddress(given);
  if (!address) {
    error = texts::dashboard::badAddress(given);
    return nullptr;
  }
  auto server = kvdash::DashboardServer::start(*address, {}, error);
  if (!server) {
    return nullptr;
  }
  // The port comes from the running server, not from `given`.
  std::string url = "http://" + kvdash::addressText(address->host, server->port()) + "/";
  return std::unique_ptr<StationDashboard>(new StationDashboard(std::move(server), std::move(url)));
}

StationDashboard::StationDashboard(std::unique_ptr<kvdash::DashboardServer> server, std::string url)
    : m_server(std::move(server)), m_url(std::move(url)) {}

// Defined here because the header only declares DashboardServer, and unique_ptr needs the whole
// type to delete it.
StationDashboard::~StationDashboard() = default;

void StationDashboard::show(const json& state) {
  // Bytes that are not UTF-8, as a path may hold, are replaced; by default dump() would throw on
  // them.
  std::string text = state.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text != m_last) {
    m_server->publishText(text);
    m_last = std::move(text);
  }
}

}  // namespace kvcli
