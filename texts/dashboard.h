#pragma once
// The station's web page: its words in Japanese and English, which the page
// takes by key, and why its server could not start.

#include <string>
#include <string_view>
#include <vector>

namespace texts::dashboard {

enum class Language { Japanese, English };

struct PageText {
  std::string_view key;
  std::string_view ja;
  std::string_view en;
};

// Every word the page shows, by the key its script asks for.
const std::vector<PageText>& pageTexts();

// "cannot serve the dashboard on 127.0.0.1:8080: the port is already in use"
std::string notServed(const std::string& address, const std::string& why);
inline constexpr char kPortInUse[] = "the port is already in use";
inline constexpr char kNotAllowed[] = "this user may not listen on that port";
inline constexpr char kNoSuchAddress[] = "this computer has no such address";
std::string badAddress(const std::string& given);

}  // namespace texts::dashboard
