#pragma once
// The local time zone for one scope (POSIX TZ rules need no zone database).

#include <ctime>
#include <string>

#include "tests/support/scoped_env.h"

namespace kvtest {

// TZ for one scope, read again by the C library on the way in and out.
class LocalZone {
 public:
  explicit LocalZone(const std::string& zone) : m_env("TZ", zone) { tzset(); }

 private:
  struct ReadAgain {
    ~ReadAgain() { tzset(); }
  } m_readAgain;  // destroyed after m_env has put TZ back
  ScopedEnv m_env;
};

inline constexpr char kTokyo[] = "JST-9";
inline constexpr char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace kvtest
