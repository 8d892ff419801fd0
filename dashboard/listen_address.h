#pragma once
// "--dashboard [ADDRESS:]PORT": the loopback address unless one is given.

#include <optional>
#include <string>

#include "dashboard/dashboard_server.h"

namespace kvdash {

// "8080", "0.0.0.0:8080", "[::1]:8080" ("0": any free port); none for
// anything else.
std::optional<ServerAddress> parseListenAddress(const std::string& given);
// "127.0.0.1:8080", "[::1]:8080": as a browser's address bar takes it.
std::string addressText(const std::string& host, unsigned port);

}  // namespace kvdash
