#include "platform/broken_pipe.h"

namespace kv {

// Windows raises no signal for it: the write fails, as the programs expect.
void ignoreBrokenPipes() {}

}  // namespace kv
