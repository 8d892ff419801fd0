#include "dashboard/routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "dashboard_files.h"

namespace kvdash {

namespace {

using texts::dashboard::Language;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// "ja-JP;q=0.8" -> its weight (1 without one, 0 for what cannot be read).
double weightOf(std::string_view parameters) {
  const size_t q = parameters.find("q=");
  if (q == std::string_view::npos) {
    return 1.0;
  }
  const std::string_view value = trimmed(parameters.substr(q + 2));
  double weight = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
  return error == std::errc() && end == value.data() + value.size() ? weight : 0.0;
}

bool isLanguage(std::string_view tag, std::string_view primary) {
  if (tag.size() < primary.size() || (tag.size() > primary.size() && tag[primary.size()] != '-')) {
    return false;
  }
  return std::equal(primary.begin(), primary.end(), tag.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

// JSON text that may stand inside a <script> element: no "</script>" nor
// "<!--" can come out of a text.
std::string scriptSafe(const std::string& jsonText) {
  std::string out;
  out.reserve(jsonText.size());
  for (const char c : jsonText) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

Reply fileReply(std::string_view type, std::string_view body) {
  return Reply{200, type, std::string(body), false};
}

}  // namespace

Language pageLanguage(std::string_view acceptLanguage) {
  Language best = Language::Japanese;
  double bestWeight = 0;
  while (!acceptLanguage.empty()) {
    const size_t comma = acceptLanguage.find(',');
    const std::string_view item = acceptLanguage.substr(0, comma);
    acceptLanguage = comma == std::string_view::npos ? "" : acceptLanguage.substr(comma + 1);
    const size_t semicolon = item.find(';');
    const std::string_view tag = trimmed(item.substr(0, semicolon));
    const double weight =
        semicolon == std::string_view::npos ? 1.0 : weightOf(item.substr(semicolon + 1));
    for (const auto& [primary, language] :
         {std::pair("ja", Language::Japanese), std::pair("en", Language::English)}) {
      if (weight > bestWeight && isLanguage(tag, primary)) {
        best = language;
        bestWeight = weight;
      }
    }
  }
  return best;
}

std::string pageHtml(Language language) {
  nlohmann::json words = nlohmann::json::object();
  for (const texts::dashboard::PageText& text : texts::dashboard::pageTexts()) {
    words[std::string(text.key)] = language == Language::English ? text.en : text.ja;
  }
  std::string page(files::kIndexHtml);
  replaceAll(page, "{{lang}}", language == Language::English ? "en" : "ja");
  replaceAll(page, "{{texts}}", scriptSafe(words.dump()));
  return page;
}

Reply route(std::string_view method, std::string_view target, std::string_view acceptLanguage,
            const std::string& state) {
  if (method != "GET" && method != "HEAD") {
    return Reply{405, "text/plain; charset=utf-8", "read only: GET or HEAD\n", false};
  }
  const std::string_view path = target.substr(0, target.find('?'));
  if (path == "/" || path == "/index.html") {
    return Reply{200, "text/html; charset=utf-8", pageHtml(pageLanguage(acceptLanguage)), false};
  }
  if (path == "/dashboard.css") {
    return fileReply("text/css; charset=utf-8", files::kDashboardCss);
  }
  if (path == "/dashboard.js") {
    return fileReply("text/javascript; charset=utf-8", files::kDashboardJs);
  }
  if (path == "/api/state") {
    return Reply{200, "application/json", state, false};
  }
  if (path == "/api/events") {
    return Reply{200, "text/event-stream", {}, true};
  }
  return Reply{404, "text/plain; charset=utf-8", "not found\n", false};
}

std::string stateEvent(const std::string& state) {
  return "event: state\ndata: " + state + "\n\n";
}

}  // namespace kvdash
