#include "sim/simulator.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace kv::sim {
namespace {

using std::chrono::milliseconds;

constexpr std::chrono::nanoseconds kSplitGap = milliseconds(1);
// Before exiting after a reset, the uploader gets this long to read the answer
// still queued on the terminal (bytes are lost when the master closes).
constexpr milliseconds kDrainLimit{2000};
constexpr milliseconds kDrainPoll{5};
// Waits this short are not worth a flush of the traces first.
constexpr milliseconds kFlushWait{5};

timespec toTimespec(std::chrono::nanoseconds span) {
  const auto nanos = std::max<int64_t>(0, span.count());
  return timespec{static_cast<time_t>(nanos / 1'000'000'000),
                  static_cast<long>(nanos % 1'000'000'000)};
}

}  // namespace

Simulator::Simulator(const SimOptions& options, PtyLink& link, Trace& trace)
    : m_options(options),
      m_link(link),
      m_trace(trace),
      m_device(options.device),
      m_rxWire(options.baud),
      m_output(options.baud, options.split ? kSplitGap : std::chrono::nanoseconds{0}) {}

int Simulator::run(const volatile sig_atomic_t& stop, const sigset_t& waitMask) {
  while (stop == 0) {
    const TimePoint now = SteadyClock::now();
    if (!writeDue(now)) {
      return 1;
    }
    if (finished(now)) {
      break;
    }
    if (!waitAndHandle(now, waitMask)) {
      return 1;
    }
  }
  m_trace.flush();
  return 0;
}

// One wait for input, a writable line, a client event or the next deadline.
bool Simulator::waitAndHandle(TimePoint now, const sigset_t& waitMask) {
  const std::optional<TimePoint> wake = nextWake(now);
  if (!wake || *wake - now > kFlushWait) {
    m_trace.flush();
  }
  std::array<pollfd, 2> fds{pollfd{m_link.master(), 0, 0}, pollfd{m_link.clientWatch(), POLLIN, 0}};
  pollfd& line = fds[0];
  line.events =
      static_cast<short>((m_finish == Finish::none ? POLLIN : 0) | (m_blocked ? POLLOUT : 0));
  const timespec timeout = toTimespec(wake ? *wake - now : std::chrono::nanoseconds{0});
  const int ready = ppoll(fds.data(), fds.size(), wake ? &timeout : nullptr, &waitMask);
  if (ready < 0) {
    return errno == EINTR || fail(std::string("poll: ") + std::strerror(errno));
  }
  if ((fds[1].revents & POLLIN) != 0) {
    m_link.onClientEvents();  // first: an open comes before the input of its client
  }
  if ((line.revents & POLLOUT) != 0) {
    m_blocked = false;
  }
  if ((line.revents & POLLIN) != 0) {
    return readInput(SteadyClock::now());
  }
  // With our own slave open the master never hangs up; if it does, stop
  // rather than spin on it.
  if ((line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return fail("the pseudo-terminal failed");
  }
  return true;
}

bool Simulator::readInput(TimePoint now) {
  std::array<char, 4096> buffer{};
  const ssize_t count = read(m_link.master(), buffer.data(), buffer.size());
  if (count < 0) {
    return errno == EAGAIN || errno == EINTR || fail(std::string("read: ") + std::strerror(errno));
  }
  accept(std::string_view(buffer.data(), static_cast<size_t>(count)), now);
  return m_error.empty();
}

// A line counts from the moment its CR would have arrived on the wire.
void Simulator::accept(std::string_view bytes, TimePoint readAt) {
  m_trace.received(bytes);
  std::vector<Reply> replies = m_device.receive(bytes);
  size_t timed = 0;
  TimePoint arrival = readAt;
  for (const Reply& reply : replies) {
    for (; timed <= reply.end; ++timed) {
      arrival = m_rxWire.next(readAt);
    }
    const TimePoint at = arrival + m_options.lineLatency;
    m_output.schedule(at, reply.chunks);
    if (reply.flashed && !writeImage()) {
      return;
    }
    if (reply.hangUp) {
      finishAt(Finish::hangUp, at);
    } else if (reply.flashed && m_options.exitAfterReset) {
      finishAt(Finish::exit, at);
    }
  }
  for (; timed < bytes.size(); ++timed) {
    m_rxWire.next(readAt);
  }
}

void Simulator::finishAt(Finish finish, TimePoint at) {
  if (m_finish == Finish::none) {
    m_finish = finish;
    m_finishAt = std::max(at, m_output.idleAt());
  }
}

bool Simulator::writeDue(TimePoint now) {
  while (!m_blocked) {
    std::string bytes = m_output.takeDue(now);
    if (bytes.empty()) {
      return true;
    }
    if (!m_link.hasClient()) {
      m_trace.sent(bytes);  // sent into a line nobody listens to: lost, as on a real port
      continue;
    }
    const ssize_t written = write(m_link.master(), bytes.data(), bytes.size());
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      return fail(std::string("write: ") + std::strerror(errno));
    }
    const auto sent = static_cast<size_t>(std::max<ssize_t>(written, 0));
    m_trace.sent(std::string_view(bytes).substr(0, sent));
    if (sent < bytes.size()) {
      m_output.putBack(bytes.substr(sent), now);
      m_blocked = true;
    }
  }
  return true;
}

// Written aside and renamed, so that a reader never sees half an image.
bool Simulator::writeImage() {
  if (m_options.out.empty()) {
    return true;
  }
  const std::string temporary = m_options.out + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << m_device.flashedFile();
    if (!file.flush()) {
      return fail("cannot write " + temporary);
    }
  }
  if (std::rename(temporary.c_str(), m_options.out.c_str()) != 0) {
    return fail("cannot rename " + temporary + " to " + m_options.out + ": " +
                std::strerror(errno));
  }
  return true;
}

bool Simulator::finished(TimePoint now) {
  if (m_finish == Finish::none || !m_output.empty() || now < m_finishAt) {
    return false;
  }
  if (m_finish == Finish::hangUp) {
    m_trace.flush();
    m_link.hangUp();
    return true;
  }
  if (!m_drainUntil) {
    m_drainUntil = now + kDrainLimit;
  }
  return !m_link.hasUnread() || now >= *m_drainUntil;
}

std::optional<TimePoint> Simulator::nextWake(TimePoint now) const {
  if (!m_output.empty()) {
    if (m_blocked) {
      return std::nullopt;
    }
    return m_output.nextDue();
  }
  if (m_drainUntil) {
    return now + kDrainPoll;
  }
  if (m_finish != Finish::none) {
    return m_finishAt;
  }
  return std::nullopt;
}

bool Simulator::fail(const std::string& what) {
  m_error = what;
  return false;
}

}  // namespace kv::sim
