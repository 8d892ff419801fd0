#include "platform/comm_timeouts.h"

namespace kv {

namespace {
constexpr uint32_t kMaxDword = 0xFFFFFFFF;
}  // namespace

// {MAXDWORD, MAXDWORD, ms}: the one combination that makes a read return at
// once with a byte that is there or comes, and with none after ms.
bool ReadTimeouts::use(uint32_t ms) {
  if (!m_original) {
    CommTimeouts original;
    if (!m_driver.getTimeouts(original)) {
      return false;
    }
    m_original = original;
  } else if (m_inForce == ms) {
    return true;
  }
  CommTimeouts timeouts = *m_original;
  timeouts.readInterval = kMaxDword;
  timeouts.readMultiplier = kMaxDword;
  timeouts.readConstant = ms;
  // Unknown after a refusal: the next use sets them again.
  m_inForce.reset();
  if (!m_driver.setTimeouts(timeouts)) {
    return false;
  }
  m_inForce = ms;
  return true;
}

void ReadTimeouts::restore() {
  if (m_original) {
    (void)m_driver.setTimeouts(*m_original);
    m_original.reset();
    m_inForce.reset();
  }
}

}  // namespace kv
