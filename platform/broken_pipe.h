#pragma once
// A reader that goes away (a pipe's "| head", a batch that was killed, a
// closed terminal) must not end a program in the middle of an update.

namespace kv {

// From now on a write to a pipe or socket without a reader fails (EPIPE)
// instead of ending the process; the programs note it and go on.
void ignoreBrokenPipes();

}  // namespace kv
