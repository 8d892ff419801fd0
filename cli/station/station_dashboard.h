#pragma once
// The station's view in a browser (--dashboard): the model's state as the
// JSON object of /api/state, handed to the page's server whenever it
// changes. The server writes to the browsers on a thread of its own, so the
// station's loop never waits for one.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/station/station_model.h"

namespace kvdash {
class DashboardServer;
}

namespace kvcli {

// stationStateJson() with, for each slot whose update runs, its whole
// "seconds" since the try started, which the page shows beside the percent.
nlohmann::ordered_json dashboardStateJson(const StationSnapshot& snapshot);

class StationDashboard {
 public:
  // Serving at `given` ([ADDRESS:]PORT) before it returns; none and `error`
  // when the address cannot be had.
  static std::unique_ptr<StationDashboard> start(const std::string& given, std::string& error);
  ~StationDashboard();
  // "http://127.0.0.1:8080/"
  const std::string& url() const { return m_url; }
  // A station model's observer: publishes the state when its object changed.
  void show(const StationSnapshot& snapshot);

 private:
  StationDashboard(std::unique_ptr<kvdash::DashboardServer> server, std::string url);
  std::unique_ptr<kvdash::DashboardServer> m_server;
  std::string m_url;
  std::string m_last;
};

}  // namespace kvcli
