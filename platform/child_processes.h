#pragma once
// Processes of this program, one per port of a batch or a station, as the
// system starts and watches them: each gets its standard input from a pipe the
// parent writes and prints its stdout and stderr into one pipe the parent
// reads. One implementation per platform.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// A child ended by a signal exits with this plus the signal's number, as a
// shell reports it; one that could not be started, with kChildNotStarted.
// The command line's exit statuses say the same (checked where it uses them).
inline constexpr int kChildSignalBase = 128;
inline constexpr int kChildNotStarted = 5;

class ChildProcesses {
 public:
  ChildProcesses();
  ~ChildProcesses();  // closes what is still open; does not wait for anyone
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;

  // Starts this program with `args` as its arguments; the child's number is
  // the count of starts before it, whether they succeeded or not. False when
  // it could not be started, with the reason in `error`.
  bool start(const std::vector<std::string>& args, std::string& error);
  // Waits up to `ms` milliseconds for output (or its end) from any child that
  // is still being read; returns the numbers of those with something to read.
  std::vector<size_t> wait(int ms);
  // Lets wake() end waits: a pipe of two descriptors (an event on Windows),
  // which a loop that needs none does not spend. Before any thread may wake.
  void allowWakes();
  // Makes the wait under way, or the next one, return at once: for a thread
  // of the caller's whose news its loop should act on now rather than at the
  // end of the wait. Safe from any thread while this object lives; nothing
  // without allowWakes().
  void wake();
  // Appends what child `i` printed to `text`, perhaps nothing; false once it
  // has ended and everything it printed has been read.
  bool read(size_t i, std::string& text);
  // One byte on child i's standard input; nothing happens when it has just
  // ended.
  void send(size_t i, char byte);
  // Ends child i, which did not stop when asked: with SIGTERM (after a
  // SIGCONT, should it have been stopped), or SIGKILL when `kill`. On Windows
  // the process is terminated with 128 + that signal's number as its status.
  void end(size_t i, bool kill);
  // What became of child i since the last look: true when a signal stopped it
  // (SIGSTOP), false when it was continued, none when neither happened (and
  // always on Windows, where nothing stops a process so).
  std::optional<bool> stopChange(size_t i);
  // Waits for child i to end and closes what is left of it; its exit status
  // (a signal's end counts as 128 + its number).
  int exitStatus(size_t i);
  // After exitStatus(): the signal that ended child i, 0 when it exited (a
  // Windows process always exits).
  int endSignal(size_t i) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kv
