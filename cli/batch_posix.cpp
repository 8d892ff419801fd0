// The batch on POSIX: a process of this program per port, spawned with
// --json --status-lines and watched through one pipe each. The user's Ctrl-Cs
// reach them as bytes on their standard input, not as signals: a process
// that the system has not run for a while would get two signals as one.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch.h"
#include "console.h"

extern char** environ;

namespace kvcli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 100;  // the display's redraw period too

// Counted on the watcher thread, acted on by the loop.
std::atomic<int> g_interrupts{0};
std::atomic<int> g_terminateSignal{0};

struct Child {
  pid_t pid = -1;
  int fd = -1;       // its stdout and stderr
  int control = -1;  // its stdin: the signals passed on
  std::string pending;
  bool ended = false;
};

std::string selfPath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("kvuploader-cli") : path.string();
}

bool spawnChild(const Options& options, const BatchPort& port, Child& child) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  // A socket rather than a pipe: a send to a process that has just ended
  // fails with MSG_NOSIGNAL instead of raising SIGPIPE.
  int control[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  const std::string self = selfPath();
  std::vector<std::string> args = {self,         "--port", port.name,        "--log",
                                   port.logPath, "--json", "--status-lines", "--",
                                   options.image};
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, control[1], 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  // A group of its own: a Ctrl-C at the terminal reaches the batch alone,
  // which passes it on, so that every port counts the same Ctrl-Cs.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int failed =
      ::posix_spawn(&child.pid, self.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[1]);
  ::close(control[1]);
  if (failed != 0) {
    ::close(fds[0]);
    ::close(control[0]);
    child.pid = -1;
    return false;
  }
  child.fd = fds[0];
  child.control = control[0];
  return true;
}

int waitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : exitstatus::kSignalBase + WTERMSIG(status);
}

// One line the process printed: a status, its object, or a note.
bool takeLine(const std::string& line, PortRun& run) {
  if (const auto status = parseStatusLine(line)) {
    const bool changed = status->state != run.status.state;
    run.status = *status;
    return changed;
  }
  if (!line.empty() && line[0] == '{') {
    run.rawReport = line;
    run.report = parseReport(line);
  } else if (!line.empty()) {
    run.notes.push_back(line);
  }
  return false;
}

void finishRun(Child& child, PortRun& run, Clock::time_point start) {
  ::close(child.fd);
  ::close(child.control);
  child.ended = true;
  run.exitStatus = waitStatus(child.pid);
  run.status.state = run.exitStatus == exitstatus::kUpdated ? PortState::Done : PortState::Failed;
  run.seconds = run.report ? run.report->seconds
                           : std::chrono::duration<double>(Clock::now() - start).count();
}

class BatchScreen {
 public:
  BatchScreen(const Options& options, Console& console, std::vector<PortRun>& runs);
  void changed(const PortRun& run);
  void draw();
  void warn(const std::string& text);

 private:
  Console& m_console;
  std::vector<PortRun>& m_runs;
  bool m_live = false;
  bool m_quiet = false;
  size_t m_drawn = 0;
  size_t m_nameWidth = 0;
  uint64_t m_imageBytes = 0;
};

BatchScreen::BatchScreen(const Options& options, Console& console, std::vector<PortRun>& runs)
    : m_console(console),
      m_runs(runs),
      m_live(console.terminal && !options.quiet),
      m_quiet(options.quiet) {
  for (const PortRun& run : runs) {
    m_nameWidth = std::max(m_nameWidth, run.port.name.size());
  }
  std::error_code error;
  m_imageBytes = std::filesystem::file_size(options.image, error);
  if (error) {
    m_imageBytes = 0;
  }
}

void BatchScreen::changed(const PortRun& run) {
  if (!m_live && !m_quiet) {
    m_console.err << formatStateChange(run) << '\n' << std::flush;
  }
}

// Every port's line again, over the last drawing.
void BatchScreen::draw() {
  if (!m_live) {
    return;
  }
  const int width = m_console.measureWidth ? m_console.measureWidth() : m_console.width;
  // Up over the last drawing; each line is written over and the rest of it wiped.
  std::string text;
  if (m_drawn > 0) {
    text.append("\x1b[").append(std::to_string(m_drawn)).append("A");
  }
  for (const PortRun& run : m_runs) {
    text.append("\r").append(formatPortLine(run, m_nameWidth, width - 1, m_imageBytes));
    text.append("\x1b[K\n");
  }
  m_drawn = m_runs.size();
  m_console.err << text << std::flush;
}

void BatchScreen::warn(const std::string& text) {
  m_console.err << text << '\n' << std::flush;
  m_drawn = 0;  // the lines are drawn again below the warning
}

void passOnSignals(std::vector<Child>& children, int& interrupts, int& terminate,
                   BatchScreen& screen) {
  const int signal = g_terminateSignal.load();
  const int count = g_interrupts.load();
  const auto sendAll = [&](int number) {
    const char byte = static_cast<char>(number);
    for (const Child& child : children) {
      if (!child.ended) {
        ::send(child.control, &byte, 1, MSG_NOSIGNAL);
      }
    }
  };
  // Passed on before the warning: who reads the warning knows it is on its way.
  if (signal != 0 && terminate == 0) {
    terminate = signal;
    sendAll(signal);
    screen.warn("stopped by " + signalName(signal) +
                ": every port stops after its current exchange");
  }
  while (interrupts < count) {
    ++interrupts;
    sendAll(SIGINT);
    screen.warn(interrupts == 1   ? "the updates are running; press Ctrl-C again to stop every "
                                    "port after its current exchange; the devices will need a "
                                    "new update"
                : interrupts == 2 ? "stopping every port after its current exchange (Ctrl-C "
                                    "once more ends them at once)"
                                  : "ending every port at once");
  }
}

void readChild(Child& child, PortRun& run, BatchScreen& screen, Clock::time_point start) {
  char buffer[4096];
  const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) {
    return;
  }
  if (n > 0) {
    child.pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = child.pending.find('\n')) != std::string::npos;) {
      const std::string line = child.pending.substr(0, end);
      child.pending.erase(0, end + 1);
      if (takeLine(line, run)) {
        screen.changed(run);
      }
    }
    return;
  }
  takeLine(child.pending, run);
  finishRun(child, run, start);
  screen.changed(run);
}

// Until every process has ended: their lines read, the screen redrawn, the
// user's Ctrl-Cs passed on.
void watchChildren(std::vector<Child>& children, std::vector<PortRun>& runs, BatchScreen& screen) {
  const auto start = Clock::now();
  int interrupts = 0;
  int terminate = 0;
  auto lastDraw = start;
  for (;;) {
    std::vector<pollfd> waits;
    std::vector<size_t> owners;
    for (size_t i = 0; i < children.size(); ++i) {
      if (!children[i].ended) {
        waits.push_back({children[i].fd, POLLIN, 0});
        owners.push_back(i);
      }
    }
    if (waits.empty()) {
      screen.draw();  // every port as it ended
      return;
    }
    ::poll(waits.data(), waits.size(), kPollMs);
    passOnSignals(children, interrupts, terminate, screen);
    for (size_t w = 0; w < waits.size(); ++w) {
      if (waits[w].revents != 0) {
        readChild(children[owners[w]], runs[owners[w]], screen, start);
      }
    }
    // Ten drawings a second, however often the processes print.
    if (Clock::now() - lastDraw >= std::chrono::milliseconds(kPollMs)) {
      lastDraw = Clock::now();
      for (size_t i = 0; i < runs.size(); ++i) {
        if (!children[i].ended) {
          runs[i].seconds = std::chrono::duration<double>(lastDraw - start).count();
        }
      }
      screen.draw();
    }
  }
}

std::optional<std::vector<std::string>> portsOf(const Options& options, std::string& error) {
  if (options.portsFrom.empty()) {
    return options.ports;
  }
  std::ifstream file(options.portsFrom, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    error = "cannot read the port list " + options.portsFrom;
    return std::nullopt;
  }
  return parsePortList(text.str());
}

int refuse(const Options& options, Console& console, const std::string& error) {
  console.err << "kvuploader-cli: " << error << '\n';
  if (options.json) {
    console.out << toJson(usageErrorReport(error));
  }
  return exitstatus::kUsage;
}

}  // namespace

int runBatch(const Options& options, Console& console) {
  std::string error;
  const auto ports = portsOf(options, error);
  if (!ports) {
    return refuse(options, console, error);
  }
  std::error_code fsError;
  if (!options.logDir.empty() && !std::filesystem::is_directory(options.logDir, fsError)) {
    return refuse(options, console, "--log-dir " + options.logDir + " is not a folder");
  }
  const BatchPlan plan = planBatch(*ports, options.logDir);
  if (!plan.error.empty()) {
    return refuse(options, console, plan.error);
  }
  watchInterrupts([](int count) { g_interrupts = count; },
                  [](int signal) { g_terminateSignal = signal; });
  std::vector<PortRun> runs;
  std::vector<Child> children(plan.ports.size());
  for (size_t i = 0; i < plan.ports.size(); ++i) {
    runs.push_back({plan.ports[i], {}, 0, std::nullopt, {}, -1, {}});
    if (!spawnChild(options, plan.ports[i], children[i])) {
      children[i].ended = true;
      runs[i].exitStatus = exitstatus::kWorkerNotStarted;
      runs[i].status.state = PortState::Failed;
    }
  }
  BatchScreen screen(options, console, runs);
  watchChildren(children, runs, screen);
  if (options.json) {
    console.out << batchJson(runs);
  } else {
    console.out << formatSummary(runs);
    for (const PortRun& run : runs) {
      for (const std::string& note : run.notes) {
        console.err << run.port.name << ": " << note << '\n';
      }
    }
  }
  console.out.flush();
  return batchExitStatus(runs);
}

}  // namespace kvcli
