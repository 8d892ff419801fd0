#include "cli/station/station_dashboard.h"

#include "platform/json_text.h"

#include "cli/station/station_state_json.h"
#include "dashboard/dashboard_server.h"
#include "dashboard/listen_address.h"
#include "texts/dashboard.h"

namespace kvcli {

using json = nlohmann::ordered_json;

json dashboardStateJson(const StationSnapshot& snapshot) {
  json state = stationStateJson(snapshot);
  json& slots = state["slots"];
  for (size_t i = 0; i < snapshot.slots.size() && i < slots.size(); ++i) {
    const SlotModel& slot = snapshot.slots[i];
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(snapshot.now - slot.tryStartedAt);
    slots[i]["seconds"] = slot.phase == SlotPhase::Updating ? json(seconds.count()) : json();
  }
  return state;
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
  std::string url = "http://" + kvdash::addressText(address->host, server->port()) + "/";
  return std::unique_ptr<StationDashboard>(new StationDashboard(std::move(server), std::move(url)));
}

StationDashboard::StationDashboard(std::unique_ptr<kvdash::DashboardServer> server, std::string url)
    : m_server(std::move(server)), m_url(std::move(url)) {}

StationDashboard::~StationDashboard() = default;

void StationDashboard::show(const StationSnapshot& snapshot) {
  std::string text = kv::dumpJson(dashboardStateJson(snapshot));
  if (text != m_last) {
    m_server->publishText(text);
    m_last = std::move(text);
  }
}

}  // namespace kvcli
