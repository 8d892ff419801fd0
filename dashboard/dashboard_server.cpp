#include "dashboard/dashboard_server.h"
#include "platform/json_text.h"

#include <thread>

#include "dashboard/listen_address.h"
#include "dashboard/server_parts.h"
#include "texts/dashboard.h"

namespace kvdash {

struct DashboardServer::Impl {
  explicit Impl(const ServerLimits& limits) : hub(io, limits) {}
  ~Impl() {
    io.stop();
    if (thread.joinable()) {
      thread.join();
    }
  }
  void accept();

  net::io_context io{1};
  Hub hub;
  tcp::acceptor acceptor{io};
  std::shared_ptr<size_t> connections = std::make_shared<size_t>(0);
  uint16_t port = 0;
  std::thread thread;
};

namespace {

std::string whyNotListening(beast::error_code error) {
  if (error == net::error::address_in_use) {
    return texts::dashboard::kPortInUse;
  }
  if (error == net::error::access_denied) {
    return texts::dashboard::kNotAllowed;
  }
  if (error == boost::system::errc::address_not_available) {
    return texts::dashboard::kNoSuchAddress;
  }
  return error.message();
}

}  // namespace

// One connection more than the limit is closed at once: a browser tries
// its event stream again by itself.
void DashboardServer::Impl::accept() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error == net::error::operation_aborted) {
      return;
    }
    if (!error && *connections < hub.limits().clients) {
      std::make_shared<HttpSession>(std::move(socket), hub, ConnectionTicket(connections))->run();
    }
    accept();
  });
}

std::unique_ptr<DashboardServer> DashboardServer::start(const ServerAddress& address,
                                                        const ServerLimits& limits,
                                                        std::string& error) {
  const std::string shown = addressText(address.host, address.port);
  beast::error_code failure;
  const net::ip::address host = net::ip::make_address(address.host, failure);
  if (failure) {
    error = texts::dashboard::notServed(shown, texts::dashboard::kNoSuchAddress);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(limits);
  const tcp::endpoint endpoint(host, address.port);
  impl->acceptor.open(endpoint.protocol(), failure);
  if (!failure) {
    allowRestart(impl->acceptor);
    impl->acceptor.bind(endpoint, failure);
  }
  if (!failure) {
    impl->acceptor.listen(net::socket_base::max_listen_connections, failure);
  }
  if (failure) {
    error = texts::dashboard::notServed(shown, whyNotListening(failure));
    return nullptr;
  }
  impl->port = impl->acceptor.local_endpoint().port();
  impl->accept();
  impl->thread = std::thread([io = &impl->io] { io->run(); });
  return std::unique_ptr<DashboardServer>(new DashboardServer(std::move(impl)));
}

DashboardServer::DashboardServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DashboardServer::~DashboardServer() = default;

void DashboardServer::publish(const nlohmann::json& state) {
  m_impl->hub.publish(kv::dumpJson(state));
}

void DashboardServer::publishText(std::string state) {
  m_impl->hub.publish(std::move(state));
}

uint16_t DashboardServer::port() const {
  return m_impl->port;
}

}  // namespace kvdash
