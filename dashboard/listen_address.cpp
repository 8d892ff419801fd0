#include "dashboard/listen_address.h"

#include <charconv>

namespace kvdash {

std::optional<ServerAddress> parseListenAddress(const std::string& given) {
  ServerAddress address;
  std::string portText = given;
  if (const size_t colon = given.rfind(':'); colon != std::string::npos) {
    address.host = given.substr(0, colon);
    portText = given.substr(colon + 1);
    if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
      address.host = address.host.substr(1, address.host.size() - 2);
    }
    if (address.host.empty()) {
      return std::nullopt;
    }
  }
  unsigned port = 0;
  const char* end = portText.data() + portText.size();
  const auto [stop, error] = std::from_chars(portText.data(), end, port);
  if (portText.empty() || error != std::errc() || stop != end || port > 65535) {
    return std::nullopt;
  }
  address.port = static_cast<uint16_t>(port);
  return address;
}

std::string addressText(const std::string& host, unsigned port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace kvdash
