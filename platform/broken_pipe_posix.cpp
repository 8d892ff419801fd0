/*
 * Sets SIGPIPE to ignored for the whole process, every thread included.
 */
#include <signal.h>

#include "platform/broken_pipe.h"

namespace kv {

void ignoreBrokenPipes() {
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kv
