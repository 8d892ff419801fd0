// Loaded into kvuploader-cli with LD_PRELOAD by kvbench: it watches the port's
// descriptor from inside the unmodified program and notes when the image
// phase begins and ends, the bytes that crossed the wire meanwhile and the
// process's CPU time at both ends. The notes go to $KVBENCH_PROBE_OUT at exit.
//
// The port is the descriptor that gets "at\r"; the image phase runs from the
// first write after "!!download2cf\r" to the "at\r" of the restart. The cost
// is a clock read per line and per read that brings a '.', and CPU-clock reads
// at the two ends only.

#include <dlfcn.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "bench/probe_notes.h"

namespace {

enum class Phase { Handshake, Lines, Done };

Phase g_phase = Phase::Handshake;
int g_port = -1;
bool g_acked = false;  // a '.' came since the last line went out
kvbench::PhaseNotes g_notes;

bool same(const void* data, size_t size, const char* text) {
  return size == std::strlen(text) && std::memcmp(data, text, size) == 0;
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Exchanges never overlap (the handshake ends before the worker starts), so
// these notes need no lock.
void noteWrite(int fd, const void* data, size_t size, ssize_t written, int64_t now) {
  if (g_port < 0 && same(data, size, "at\r")) {
    g_port = fd;
  }
  if (fd != g_port || written <= 0 || g_phase == Phase::Done) {
    return;
  }
  kvbench::PhaseNotes& n = g_notes;
  if (g_phase == Phase::Handshake) {
    if (same(data, size, "!!download2cf\r")) {
      g_phase = Phase::Lines;
    }
  } else if (same(data, size, "at\r")) {
    n.endNs = now;
    n.cpuEndNs = kvbench::clockNs(CLOCK_PROCESS_CPUTIME_ID);
    g_phase = Phase::Done;
  } else {
    if (n.writes++ == 0) {
      n.cpuFirstNs = kvbench::clockNs(CLOCK_PROCESS_CPUTIME_ID);
      n.firstLineNs = now;
    }
    if (g_acked) {
      n.turnaroundNs += now - n.lastAckNs;
      g_acked = false;
    }
    n.bytesOut += written;
    n.shortWrites += written >= 4 && written <= 15;
  }
}

void noteRead(int fd, const void* data, ssize_t count) {
  if (fd != g_port || count <= 0 || g_phase != Phase::Lines || g_notes.writes == 0) {
    return;
  }
  const auto* bytes = static_cast<const char*>(data);
  int64_t dots = 0;
  for (ssize_t i = 0; i < count; ++i) {
    dots += bytes[i] == '.';
  }
  if (dots > 0) {
    g_notes.dots += dots;
    g_notes.lastAckNs = kvbench::clockNs();
    g_acked = true;
  }
}

__attribute__((destructor)) void report() {
  kvbench::writeNotes(std::getenv("KVBENCH_PROBE_OUT"), g_notes);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  // Stamped before the bytes go: the line is on its way from this moment.
  const int64_t now = fd == g_port ? kvbench::clockNs() : 0;
  const ssize_t written = real(fd, data, size);
  noteWrite(fd, data, size, written, now);
  return written;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t count = real(fd, buffer, size);
  noteRead(fd, buffer, count);
  return count;
}
