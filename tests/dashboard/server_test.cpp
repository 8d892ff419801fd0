// The dashboard's server on a free loopback port: what a browser's requests
// get, how the event stream follows published states, and that no client,
// slow, gone or one too many, holds up the station that publishes.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "dashboard/dashboard_server.h"
#include "tests/dashboard/http_client.h"

namespace kvdash {
namespace {

using test::HttpClient;
using test::request;

// Port 0 lets the system pick a free one, so tests can run side by side; the number to connect to
// is then server->port().
std::unique_ptr<DashboardServer> startServer(const ServerLimits& limits = {},
                                             const std::string& host = "127.0.0.1") {
  std::string error;
  auto server = DashboardServer::start({host, 0}, limits, error);
  EXPECT_TRUE(server) << error;
  return server;
}

// readAll returns when the server closes, or after five seconds. Requests made with request() ask
// for that close; others rely on the server ending the connection by itself.
std::string fetch(uint16_t port, const std::string& bytes) {
  HttpClient client;
  EXPECT_TRUE(client.connect(port));
  client.send(bytes);
  return client.readAll();
}

// Counts whole events only. Reads may end in the middle of one, which is then not counted until
// its blank line has come.
bool hasEvents(const std::string& text, size_t count) {
  return test::stateEvents(text).size() >= count;
}

TEST(DashboardServer, StateIsThePublishedObjectWithNamesKeptAsData) {
  auto server = startServer();
  // Quotes and markup in the names must survive the way through JSON unchanged: the parsed body is
  // compared with this object as a whole.
  const nlohmann::json state = {{"station", "line \"3\" <script>alert(1)</script>"},
                                {"slots", {{{"slot", 1}, {"port", "COM3'><img src=x>"}}}}};
  server->publish(state);
  const std::string response = fetch(server->port(), request("GET", "/api/state"));
  EXPECT_NE(response.find("HTTP/1.1 200"), std::string::npos);
  EXPECT_NE(response.find("Content-Type: application/json"), std::string::npos);
  EXPECT_NE(response.find("X-Content-Type-Options: nosniff"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(test::bodyOf(response)), state);

  // HEAD must announce the length that GET's body would have, here that of the compact dump, and
  // yet send no body.
  const std::string head = fetch(server->port(), request("HEAD", "/api/state"));
  EXPECT_NE(head.find("Content-Length: " + std::to_string(state.dump().size())), std::string::npos);
  EXPECT_EQ(test::bodyOf(head), "");
}

TEST(DashboardServer, RefusesWritesAndOversizeRequests) {
  auto server = startServer();
  const std::string post =
      fetch(server->port(), request("POST", "/api/state", "Content-Length: 0\r\n"));
  // rfind with position 0 matches only at the very start, so this checks the status line and not
  // some later text.
  EXPECT_EQ(post.rfind("HTTP/1.1 405", 0), 0u) << post;
  EXPECT_NE(post.find("Allow: GET, HEAD"), std::string::npos);

  const std::string big =
      fetch(server->port(), request("GET", "/", "X-Filler: " + std::string(20'000, 'a') + "\r\n"));
  EXPECT_EQ(big.rfind("HTTP/1.1 431", 0), 0u) << big.substr(0, 40);

  // A body is refused even on a GET to a path that exists: five announced bytes are enough for a
  // 413.
  const std::string body =
      fetch(server->port(), "GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(body.rfind("HTTP/1.1 413", 0), 0u) << body.substr(0, 40);

  const std::string garbage = fetch(server->port(), "\x16\x03\x01 not http\r\n\r\n");
  EXPECT_EQ(garbage.rfind("HTTP/1.1 400", 0), 0u) << garbage.substr(0, 40);
}

// A connection that sends no whole request in time gives its place back; one
// that did is served until its own next request is late.
TEST(DashboardServer, ClosesAConnectionThatKeepsQuiet) {
  ServerLimits limits;
  limits.idle = std::chrono::milliseconds(100);
  auto server = startServer(limits);
  HttpClient silent;
  ASSERT_TRUE(silent.connect(server->port()));
  // No request came, so the connection ends without any answer, not even an error status.
  // closedByServer tells this close from a read that merely ran into its five seconds.
  EXPECT_EQ(silent.readAll(), "");
  EXPECT_TRUE(silent.closedByServer());

  HttpClient kept;
  ASSERT_TRUE(kept.connect(server->port()));
  // Without "Connection: close" the server keeps the connection after its answer. readAll then
  // returns because the idle limit runs out, so the answer and the close are both seen.
  kept.send("GET /api/state HTTP/1.1\r\nHost: a\r\n\r\n");  // keep-alive
  const std::string answer = kept.readAll();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_TRUE(kept.closedByServer());
}

TEST(DashboardServer, PageIsInTheBrowsersLanguage) {
  auto server = startServer();
  const std::string en =
      fetch(server->port(), request("GET", "/", "Accept-Language: en-US,en;q=0.9\r\n"));
  EXPECT_NE(en.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(en.find("Content-Security-Policy: default-src 'none'; script-src 'self'"),
            std::string::npos);
  // No Accept-Language is sent here, which must give Japanese.
  const std::string ja = fetch(server->port(), request("GET", "/"));
  EXPECT_NE(ja.find("<html lang=\"ja\">"), std::string::npos);
}

// 127.0.0.1 only, unless asked: another loopback address finds no one there.
TEST(DashboardServer, ListensOnTheLoopbackAddressUnlessGivenAnother) {
  auto local = startServer();
  HttpClient elsewhere;
  EXPECT_FALSE(elsewhere.connect(local->port(), "127.0.0.2"));
  auto everywhere = startServer({}, "0.0.0.0");
  HttpClient other;
  EXPECT_TRUE(other.connect(everywhere->port(), "127.0.0.2"));
}

TEST(DashboardServer, APortInUseIsAnErrorNamingIt) {
  auto first = startServer();
  std::string error;
  // `first` has to stay alive here, since it is what holds the port.
  EXPECT_FALSE(DashboardServer::start({"127.0.0.1", first->port()}, {}, error));
  EXPECT_EQ(error, "cannot serve the dashboard on 127.0.0.1:" + std::to_string(first->port()) +
                       ": the port is already in use");
  // This relies on the machine that runs the test not having the address; the port plays no part
  // in the failure.
  EXPECT_FALSE(DashboardServer::start({"10.255.255.254", 8080}, {}, error));
  EXPECT_EQ(error,
            "cannot serve the dashboard on 10.255.255.254:8080: this computer has no such address");
}

TEST(DashboardServer, EventsFollowEveryChangeInOrderAndCatchUpToTheNewest) {
  auto server = startServer();
  server->publish({{"n", 0}});
  HttpClient client;
  ASSERT_TRUE(client.connect(server->port()));
  client.send(request("GET", "/api/events"));
  // The client connected after the publish, so this first event shows that a new stream starts
  // with the state as it stands.
  std::string stream = client.readUntil([](const std::string& s) { return hasEvents(s, 1); });
  EXPECT_NE(stream.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_EQ(test::stateEvents(stream).at(0), R"({"n":0})");

  constexpr int kLast = 200;
  for (int n = 1; n <= kLast; ++n) {
    server->publish({{"n", n}});
  }
  // Waits for the newest state and not for a number of events, as states in between may be
  // skipped.
  stream = client.readUntil([](const std::string& s) {
    const auto events = test::stateEvents(s);
    return !events.empty() && events.back() == R"({"n":200})";
  });
  const auto events = test::stateEvents(stream);
  ASSERT_EQ(events.back(), R"({"n":200})");
  // Starting at -1 lets the first event, 0, pass. Strictly rising numbers allow gaps but neither
  // repeats nor a step back.
  int previous = -1;
  for (const std::string& event : events) {
    const int n = nlohmann::json::parse(event).at("n");
    EXPECT_GT(n, previous);
    previous = n;
  }
  // Paced: the burst came as a few events, not one per change.
  EXPECT_LT(events.size(), 20u);
}

// A quiet station: its stream stays open past the limit that each write has.
TEST(DashboardServer, AQuietEventStreamOutlivesTheWriteLimit) {
  ServerLimits limits;
  limits.write = std::chrono::milliseconds(50);
  auto server = startServer(limits);
  server->publish({{"n", 1}});
  HttpClient client;
  ASSERT_TRUE(client.connect(server->port()));
  client.send(request("GET", "/api/events"));
  client.readUntil([](const std::string& s) { return hasEvents(s, 1); });
  // Six times the write limit: a limit that kept running between writes would have closed the
  // stream by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server->publish({{"n", 2}});
  const std::string stream = client.readUntil([](const std::string& s) { return hasEvents(s, 2); });
  // A close is noticed only while reading; the read just above would have met it, so this value is
  // current.
  EXPECT_FALSE(client.closedByServer());
  EXPECT_EQ(test::stateEvents(stream).back(), R"({"n":2})");
}

// One client that reads nothing of a stream of large states: the station's
// publishing goes on, and another client still gets the newest state.
TEST(DashboardServer, ASlowClientHoldsUpNeitherPublishingNorOtherClients) {
  ServerLimits limits;
  // With the usual spacing few of the large states would be sent. One millisecond lets far more of
  // them go out and fill the connection that is not read.
  limits.eventSpacing = std::chrono::milliseconds(1);
  auto server = startServer(limits);
  // `stuck` has to stay open to the end of the test, for closing it would end the very blockage
  // that is being tested.
  HttpClient stuck;
  ASSERT_TRUE(stuck.connect(server->port()));
  stuck.send(request("GET", "/api/events"));
  HttpClient reader;
  ASSERT_TRUE(reader.connect(server->port()));
  reader.send(request("GET", "/api/events"));
  reader.readUntil([](const std::string& s) { return hasEvents(s, 1); });

  const std::string filler(256 * 1024, 'x');
  for (int n = 1; n <= 60; ++n) {  // 15 MiB: more than the sockets hold
    server->publish({{"n", n}, {"filler", filler}});
  }
  // A small state with its own mark, so that the reader's last event cannot be mistaken for one of
  // the large ones. It must arrive within readUntil's five seconds.
  server->publish({{"n", "last"}});
  const std::string stream = reader.readUntil([](const std::string& s) {
    const auto events = test::stateEvents(s);
    return !events.empty() && events.back() == R"({"n":"last"})";
  });
  EXPECT_EQ(test::stateEvents(stream).back(), R"({"n":"last"})");
}

// Clients that left free their places: with room for two at once, ten in
// turn each get the state, and a third at once is turned away.
TEST(DashboardServer, ClientsThatLeftFreeTheirPlacesAndOneTooManyIsTurnedAway) {
  ServerLimits limits;
  limits.clients = 2;
  auto server = startServer(limits);
  server->publish({{"n", 1}});
  // If places were not given back, clients 0 and 1 would use up both and client 2 would get no
  // event.
  for (int i = 0; i < 10; ++i) {
    HttpClient client;
    ASSERT_TRUE(client.connect(server->port()));
    client.send(request("GET", "/api/events"));
    EXPECT_TRUE(
        hasEvents(client.readUntil([](const std::string& s) { return hasEvents(s, 1); }), 1))
        << "client " << i;
    client.close();
  }
  HttpClient first;
  HttpClient second;
  // Waiting for each one's event makes sure that the server has taken it in, so both places are
  // surely held when the third connects.
  for (HttpClient* client : {&first, &second}) {
    ASSERT_TRUE(client->connect(server->port()));
    client->send(request("GET", "/api/events"));
    EXPECT_TRUE(
        hasEvents(client->readUntil([](const std::string& s) { return hasEvents(s, 1); }), 1));
  }
  HttpClient third;
  // Connecting still succeeds; being turned away shows only afterwards, as a close without a
  // single byte of answer.
  ASSERT_TRUE(third.connect(server->port()));
  third.send(request("GET", "/api/state"));
  EXPECT_EQ(third.readAll(), "");
  EXPECT_TRUE(third.closedByServer());
}

}  // namespace
}  // namespace kvdash
