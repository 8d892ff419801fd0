#include "app/logic/opening_status.h"

#include "engine/protocol.h"
#include "engine/update_job.h"
#include "texts/ja.h"

namespace {

long long seconds(std::chrono::nanoseconds span) {
  return std::chrono::duration_cast<std::chrono::seconds>(span).count();
}

}  // namespace

std::string openingStatus(std::chrono::nanoseconds waited) {
  using protocol::kAttentionPollLimit;
  using protocol::kAttentionPollPause;
  if (g_job.m_bErasing.load()) {
    // An erase ends after this much silence; a device that talks meanwhile
    // gets twice as long.
    return texts::ja::erasing(seconds(waited),
                              seconds(protocol::kEraseIdleLimit * protocol::kErasePollPause));
  }
  return texts::ja::waitingForAnswer(seconds(waited),
                                     seconds(kAttentionPollLimit * kAttentionPollPause));
}
