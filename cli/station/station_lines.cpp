/*
 * Builds one try's JSON line from the object the update process printed, or from a substitute when
 * it printed none, and adds the station's own fields.
 */
#include "cli/station/station_lines.h"

#include "engine/update_cause.h"
#include "platform/json_text.h"

namespace kvcli {

std::string stationTryJson(std::string_view rawReport, int exitStatus, int endSignal,
                           const TryPlace& place) {
  using kv::JsonValue;
  JsonValue object = kv::parseJson(rawReport);
  // An array or a bare number counts as no report too.
  if (!object.is_object()) {
    const UpdateCause cause =
        endSignal != 0 ? UpdateCause::ProcessEnded : UpdateCause::ProcessFailed;
    object = {{"outcome", "process-failed"}, {"cause", causeName(cause)}, {"exitStatus", exitStatus}};
  }
  object.update(JsonValue{{"station", place.station},
                          {"slot", place.slot},
                          {"try", place.tries},
                          {"port", place.port}});
  return kv::dumpJson(std::move(object));
}

}  // namespace kvcli
