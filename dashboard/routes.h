#pragma once
// What each request gets, apart from the connection it came on: the page
// and its files, the state, the event stream, or why not.

#include <string>
#include <string_view>

#include "texts/dashboard.h"

namespace kvdash {

struct Reply {
  unsigned status = 200;
  std::string_view contentType;
  std::string body;
  bool events = false;  // the connection becomes the event stream
};

// The page's language from a browser's Accept-Language: the Japanese or
// English it prefers, Japanese when it names neither.
texts::dashboard::Language pageLanguage(std::string_view acceptLanguage);

// GET and HEAD only; `state`: the newest state as JSON text.
Reply route(std::string_view method, std::string_view target, std::string_view acceptLanguage,
            const std::string& state);

// The page with its language and words in it.
std::string pageHtml(texts::dashboard::Language language);

// One server-sent event carrying `state` (JSON text on one line).
std::string stateEvent(const std::string& state);

}  // namespace kvdash
