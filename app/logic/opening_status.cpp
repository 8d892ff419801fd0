#include "app/logic/opening_status.h"

#include "engine/protocol.h"
#include "engine/update_job.h"

namespace {

long long seconds(std::chrono::nanoseconds span) {
  return std::chrono::duration_cast<std::chrono::seconds>(span).count();
}

}  // namespace

std::string openingStatus(std::chrono::nanoseconds waited) {
  using protocol::kAttentionPollLimit;
  using protocol::kAttentionPollPause;
  const std::string elapsed = std::to_string(seconds(waited)) + " 秒";
  if (g_job.m_bErasing.load()) {
    // An erase ends after this much silence; a device that talks meanwhile
    // gets twice as long.
    return "機器がフラッシュを消去しています… " + elapsed + " (無応答なら最長 " +
           std::to_string(seconds(protocol::kEraseIdleLimit * protocol::kErasePollPause)) + " 秒)";
  }
  return "機器の応答を待っています… " + elapsed + " (応答がなければ最長 " +
         std::to_string(seconds(kAttentionPollLimit * kAttentionPollPause)) + " 秒)";
}
