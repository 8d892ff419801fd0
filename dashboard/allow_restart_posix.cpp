#include "dashboard/server_parts.h"

namespace kvdash {

// Here SO_REUSEADDR only passes over the closed connections of the last run.
void allowRestart(tcp::acceptor& acceptor) {
  acceptor.set_option(net::socket_base::reuse_address(true));
}

}  // namespace kvdash
