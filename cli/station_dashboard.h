#pragma once
// The station as its web page shows it (--dashboard): a JSON object of the
// slots, totals and recent results, published to the page's server whenever
// it changes. The server writes to the browsers on a thread of its own, so
// the station's loop never waits for one.

#include <chrono>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/station.h"
#include "cli/station_view.h"

namespace kvdash {
class DashboardServer;
}

namespace kvcli {

// A board's verdict, for its slot and the list of recent results.
struct StationResult {
  std::chrono::system_clock::time_point time;
  int slot = 0;
  std::string port;
  bool passed = false;
  std::string cause;  // the update's outcome ("no-answer", "transfer-failed", ...)
  std::optional<int> failingLine;
  std::string message;
  std::string log;  // the kept log's path; empty when none was kept
};

// The recent results that the page lists, newest first.
inline constexpr size_t kRecentResults = 20;

struct StationPicture {
  struct Slot {
    int number = 0;
    const SlotView* view = nullptr;
    const std::optional<StationResult>* last = nullptr;
  };
  std::string station;
  std::string image;
  std::string sha256;
  std::string header;
  std::chrono::system_clock::time_point startedAt;
  const StationTotals* totals = nullptr;
  std::vector<Slot> slots;
  const std::deque<StationResult>* recent = nullptr;
};

// The object that /api/state answers, as of `now` (the clock seam's).
nlohmann::ordered_json stationStateJson(const StationPicture& picture, StationTime now);

class StationDashboard {
 public:
  // Serving at `given` ([ADDRESS:]PORT) before it returns; none and `error`
  // when the address cannot be had.
  static std::unique_ptr<StationDashboard> start(const std::string& given, std::string& error);
  ~StationDashboard();
  // "http://127.0.0.1:8080/"
  const std::string& url() const { return m_url; }
  // Publishes `state` when it differs from the last one published.
  void show(const nlohmann::ordered_json& state);

 private:
  StationDashboard(std::unique_ptr<kvdash::DashboardServer> server, std::string url);
  std::unique_ptr<kvdash::DashboardServer> m_server;
  std::string m_url;
  std::string m_last;
};

}  // namespace kvcli
