#include <winsock2.h>

#include "dashboard/server_parts.h"

namespace kvdash {

// Windows' SO_REUSEADDR would let two programs listen on one port; its
// exclusive use refuses a second listener and already passes over closed
// connections.
void allowRestart(tcp::acceptor& acceptor) {
  using Exclusive = net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  acceptor.set_option(Exclusive(true));
}

}  // namespace kvdash
