// kvbench_floor PORT IMAGE NOTES: the least that any updater can do per line.
// It opens the handshake like the updater, then writes each line with its CR
// and waits in poll() for the '.', and nothing else: no log, no pauses, no
// verdict, no restart. kvbench runs it against the same simulated device as
// kvuploader-cli, so the share of the wire ratio that the machine itself takes
// (pseudo-terminal hops, timer wake-ups, other processes) shows apart from
// the engine's.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/probe_notes.h"

namespace {

constexpr int kReplyLimitMs = 5000;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads until `done` says the reply is complete; false on silence or failure.
template <typename Done>
bool awaitReply(int fd, std::string& reply, Done done) {
  char buffer[256];
  while (!done(reply)) {
    pollfd waiter{fd, POLLIN, 0};
    if (::poll(&waiter, 1, kReplyLimitMs) <= 0) {
      return false;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return false;
    }
    reply.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool handshake(int fd) {
  std::string reply;
  const auto lineWith = [](const char* token) {
    return [token](const std::string& r) {
      const size_t at = r.find(token);
      return at != std::string::npos && r.find('\n', at) != std::string::npos;
    };
  };
  if (!writeAll(fd, "at\r") || !awaitReply(fd, reply, lineWith("OK"))) {
    return false;
  }
  reply.clear();
  return writeAll(fd, "!!download2cf\r") && awaitReply(fd, reply, [&](const std::string& r) {
           return lineWith("READY")(r) || lineWith("OK")(r);
         });
}

bool sendLines(int fd, std::ifstream& image, kvbench::PhaseNotes& notes) {
  std::string line;
  std::string reply;
  while (std::getline(image, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    line += '\r';
    const int64_t now = kvbench::clockNs();
    if (notes.writes++ == 0) {
      notes.firstLineNs = now;
    } else {
      notes.turnaroundNs += now - notes.lastAckNs;
    }
    if (!writeAll(fd, line)) {
      return false;
    }
    notes.bytesOut += static_cast<int64_t>(line.size());
    reply.clear();
    if (!awaitReply(fd, reply,
                    [](const std::string& r) { return r.find('.') != std::string::npos; })) {
      return false;
    }
    notes.lastAckNs = kvbench::clockNs();
    for (char c : reply) {
      notes.dots += c == '.';
    }
  }
  return true;
}

int openPort(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (fd < 0 || ::tcgetattr(fd, &tio) != 0) {
    return -1;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetspeed(&tio, B115200);
  return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? fd : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: kvbench_floor PORT IMAGE NOTES\n", stderr);
    return 2;
  }
  const int fd = openPort(argv[1]);
  std::ifstream image(argv[2], std::ios::binary);
  if (fd < 0 || !image) {
    std::fprintf(stderr, "kvbench_floor: cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  kvbench::PhaseNotes notes;
  if (!handshake(fd) || !sendLines(fd, image, notes)) {
    std::fprintf(stderr, "kvbench_floor: the device stopped answering after %lld lines\n",
                 static_cast<long long>(notes.writes));
    return 1;
  }
  notes.endNs = kvbench::clockNs();
  return kvbench::writeNotes(argv[3], notes) ? 0 : 1;
}
