#include "cli/station/station_lines.h"

#include "platform/json_text.h"

namespace kvcli {

std::string stationTryJson(std::string_view rawReport, int exitStatus, const TryPlace& place) {
  using kv::JsonValue;
  JsonValue object = kv::parseJson(rawReport);
  if (!object.is_object()) {
    object = {{"outcome", "process-failed"}, {"exitStatus", exitStatus}};
  }
  object.update(JsonValue{{"station", place.station},
                          {"slot", place.slot},
                          {"try", place.tries},
                          {"port", place.port}});
  return kv::dumpJson(std::move(object));
}

}  // namespace kvcli
