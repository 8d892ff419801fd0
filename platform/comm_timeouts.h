#pragma once
// The time-outs of a Windows port, as the wait for bytes changes them: only
// the read time-outs, set on the driver only when they change, and the
// driver's own put back when the port is closed, for the next program (the
// driver keeps them past our handle). Kept apart from the Windows calls so
// that the bookkeeping can be tried anywhere.

#include <cstdint>
#include <optional>

namespace kv {

// The fields of the driver's COMMTIMEOUTS, in its order.
struct CommTimeouts {
  uint32_t readInterval = 0;
  uint32_t readMultiplier = 0;
  uint32_t readConstant = 0;
  uint32_t writeMultiplier = 0;
  uint32_t writeConstant = 0;
  bool operator==(const CommTimeouts&) const = default;
};

// The driver calls; false when the driver refuses (the caller reads why).
class CommTimeoutsDriver {
 public:
  virtual ~CommTimeoutsDriver() = default;
  virtual bool getTimeouts(CommTimeouts& timeouts) = 0;
  virtual bool setTimeouts(const CommTimeouts& timeouts) = 0;
};

class ReadTimeouts {
 public:
  explicit ReadTimeouts(CommTimeoutsDriver& driver) : m_driver(driver) {}
  // A read of one byte returns as soon as it is there, or after `ms` (1 or
  // more) without one; the write time-outs stay the driver's.
  bool use(uint32_t ms);
  // The driver's own again, if they were changed; once.
  void restore();

 private:
  CommTimeoutsDriver& m_driver;
  std::optional<CommTimeouts> m_original;
  std::optional<uint32_t> m_inForce;  // the read time-out set last
};

}  // namespace kv
