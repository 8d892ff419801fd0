// What a request gets apart from the network, the page's language, the
// pacing of events in virtual time and the listening address as given.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dashboard/event_pacer.h"
#include "dashboard/listen_address.h"
#include "dashboard/routes.h"

namespace kvdash {
namespace {

using namespace std::chrono_literals;
using texts::dashboard::Language;

// The language with the higher weight wins, and a tag without a q counts as 1: "ja,en-US;q=0.8" is
// 1 against 0.8, so Japanese. Region and letter case do not matter, Japanese is the answer when
// neither language is named, and an unreadable weight loses even to 0.3.
TEST(PageLanguage, FollowsTheBrowsersPreferenceBetweenJapaneseAndEnglish) {
  const struct {
    const char* header;
    Language language;
  } cases[] = {
      {"", Language::Japanese},
      {"de-DE,fr;q=0.8", Language::Japanese},
      {"en-US,en;q=0.9", Language::English},
      {"EN-gb", Language::English},
      {"ja,en-US;q=0.8", Language::Japanese},
      {"fr, en;q=0.5, ja;q=0.7", Language::Japanese},
      {"ja;q=0.2, en;q=0.9", Language::English},
      {"en;q=0, ja;q=0.1", Language::Japanese},
      {"eng, enx", Language::Japanese},  // not English's tag
      {"ja;q=bad, en;q=0.3", Language::English},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pageLanguage(c.header), c.language) << c.header;
  }
}

// A query does not change which path is meant, and a path outside the page's own is a 404. Methods
// other than GET and HEAD get 405 even on paths that exist. Only /api/events sets `events`, the
// mark that tells a stream from a reply with a finished body.
TEST(Route, AnswersOnlyReadsOfItsOwnPaths) {
  const struct {
    const char* method;
    const char* target;
    unsigned status;
    bool events;
  } cases[] = {
      {"GET", "/", 200, false},
      {"HEAD", "/", 200, false},
      {"GET", "/?from=line3", 200, false},
      {"GET", "/dashboard.js", 200, false},
      {"GET", "/dashboard.css", 200, false},
      {"GET", "/api/state", 200, false},
      {"GET", "/api/events", 200, true},
      {"GET", "/etc/passwd", 404, false},
      {"GET", "/../dashboard.js", 404, false},
      {"POST", "/api/state", 405, false},
      {"PUT", "/", 405, false},
      {"DELETE", "/api/state", 405, false},
      {"OPTIONS", "/", 405, false},
  };
  for (const auto& c : cases) {
    const Reply reply = route(c.method, c.target, "", "{}");
    EXPECT_EQ(reply.status, c.status) << c.method << ' ' << c.target;
    EXPECT_EQ(reply.events, c.events) << c.method << ' ' << c.target;
  }
}

// The last argument of route is the state's text, and it must come back byte for byte, not parsed
// and written anew.
TEST(Route, StateIsTheNewestPublishedJson) {
  const Reply reply = route("GET", "/api/state", "", R"({"station":"a"})");
  EXPECT_EQ(reply.contentType, "application/json");
  EXPECT_EQ(reply.body, R"({"station":"a"})");
}

// The page's words stand in a <script> element as JSON: whatever a text
// holds, it can neither close that element nor be left unread.
TEST(PageHtml, CarriesTheLanguagesWordsAsJsonThatCannotCloseItsElement) {
  for (const auto& [language, tag, title] :
       {std::tuple(Language::Japanese, "lang=\"ja\"", "書き込みステーション"),
        std::tuple(Language::English, "lang=\"en\"", "Update station")}) {
    const std::string page = pageHtml(language);
    EXPECT_NE(page.find(tag), std::string::npos);
    const std::string open = "<script id=\"kv-texts\" type=\"application/json\">";
    const size_t start = page.find(open) + open.size();
    const size_t end = page.find("</script>", start);
    const std::string json = page.substr(start, end - start);
    // Without any '<' no text can spell a closing tag, so the first "</script>" after the opening
    // tag is the element's real end. The parse that follows shows that the words are still valid
    // JSON.
    EXPECT_EQ(json.find('<'), std::string::npos);
    const auto words = nlohmann::json::parse(json);
    EXPECT_EQ(words.at("title"), title);
    // Equal counts also mean that no two texts share a key: a JSON object would hold such a pair
    // once and come out smaller.
    EXPECT_EQ(words.size(), texts::dashboard::pageTexts().size());
    EXPECT_EQ(page.find("{{"), std::string::npos);
  }
}

// This is a plain search of the served bytes, so one of these strings fails the test even inside a
// code comment. "//cdn" covers addresses that leave out the scheme.
TEST(PageFiles, FetchNothingFromElsewhere) {
  for (const char* path : {"/", "/dashboard.js", "/dashboard.css"}) {
    const std::string body = route("GET", path, "", "{}").body;
    for (const char* outside : {"http://", "https://", "//cdn", "@import", "url("}) {
      EXPECT_EQ(body.find(outside), std::string::npos) << path << " has " << outside;
    }
  }
  // Names from the state may hold markup, so the script must not have a way to put them in as
  // HTML.
  EXPECT_EQ(route("GET", "/dashboard.js", "", "{}").body.find("innerHTML"), std::string::npos);
}

TEST(EventPacer, SendsAtOnceAfterAQuietSpellElseOneSpacingAfterTheLast) {
  EventPacer pacer(200ms);
  // sendAt only answers and sent records: the answer is the later of `now` and the last sent time
  // plus the spacing. After sent(5s), 5.010 s gives 5.2 s, while 7 s is past that and gives 7 s.
  EXPECT_EQ(pacer.sendAt(5s), 5s);
  pacer.sent(5s);
  EXPECT_EQ(pacer.sendAt(5s + 10ms), 5s + 200ms);
  EXPECT_EQ(pacer.sendAt(5s + 199ms), 5s + 200ms);
  EXPECT_EQ(pacer.sendAt(5s + 200ms), 5s + 200ms);
  EXPECT_EQ(pacer.sendAt(7s), 7s);
  // A burst of changes over one second: at most five events.
  int events = 0;
  // Time is only a number here, so nothing sleeps. Events go out at 10.0, 10.2, 10.4, 10.6 and
  // 10.8 s; the next would be at 11.0 s, which the loop leaves out.
  for (std::chrono::nanoseconds now = 10s; now < 11s; now += 1ms) {
    if (pacer.sendAt(now) <= now) {
      pacer.sent(now);
      ++events;
    }
  }
  EXPECT_EQ(events, 5);
}

// A port alone means the loopback address. Port 0 is valid and asks the system for a free one,
// while 65536 is one more than 16 bits hold. An IPv6 address is given in brackets, but its host is
// kept without them.
TEST(ListenAddress, TakesAPortAndAnOptionalAddress) {
  const struct {
    const char* given;
    bool valid;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"8080", true, "127.0.0.1", 8080},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"[::1]:9000", true, "::1", 9000},
      {"192.168.1.5:65535", true, "192.168.1.5", 65535},
      {"0", true, "127.0.0.1", 0},
      {"65536", false, "", 0},
      {"", false, "", 0},
      {":8080", false, "", 0},
      {"8080x", false, "", 0},
      {"host:", false, "", 0},
      {"-1", false, "", 0},
  };
  for (const auto& c : cases) {
    const auto address = parseListenAddress(c.given);
    ASSERT_EQ(address.has_value(), c.valid) << c.given;
    if (address) {
      EXPECT_EQ(address->host, c.host);
      EXPECT_EQ(address->port, c.port);
    }
  }
  // The brackets come back in the text, as otherwise the port could be taken for one more group of
  // the address.
  EXPECT_EQ(addressText("::1", 80), "[::1]:80");
  EXPECT_EQ(addressText("127.0.0.1", 80), "127.0.0.1:80");
}

}  // namespace
}  // namespace kvdash
