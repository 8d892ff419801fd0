#pragma once
// What the probe inside kvuploader-cli (and the floor client) note about the
// image phase of one update, and the plain "key value" file that carries it
// to kvbench.

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace kvbench {

// Nanoseconds on `clock`: CLOCK_MONOTONIC for the times of the notes, which
// kvbench compares with its own, CLOCK_PROCESS_CPUTIME_ID for the CPU time.
inline int64_t clockNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

struct PhaseNotes {
  int64_t firstLineNs = 0;  // CLOCK_MONOTONIC when the first image line was written
  int64_t lastAckNs = 0;    // when the read that brought the last '.' returned
  int64_t endNs = 0;        // when the restart's "at\r" was written
  int64_t cpuFirstNs = 0;   // the process's CPU time at the first line
  int64_t cpuEndNs = 0;     // and at the restart
  int64_t writes = 0;       // image lines written, resends included
  int64_t shortWrites = 0;  // writes of 4 to 15 bytes, each followed by a fixed pause
  int64_t bytesOut = 0;
  int64_t dots = 0;
  // Summed over the lines: from the read that brought a line's '.' to the
  // write of the next line. What the updater itself adds to the round trips.
  int64_t turnaroundNs = 0;
};

namespace notes_detail {
struct Field {
  const char* name;
  int64_t PhaseNotes::*member;
};
inline constexpr Field kFields[] = {
    {"first_line_ns", &PhaseNotes::firstLineNs},
    {"last_ack_ns", &PhaseNotes::lastAckNs},
    {"end_ns", &PhaseNotes::endNs},
    {"cpu_first_ns", &PhaseNotes::cpuFirstNs},
    {"cpu_end_ns", &PhaseNotes::cpuEndNs},
    {"writes", &PhaseNotes::writes},
    {"short_writes", &PhaseNotes::shortWrites},
    {"bytes_out", &PhaseNotes::bytesOut},
    {"dots", &PhaseNotes::dots},
    {"turnaround_ns", &PhaseNotes::turnaroundNs},
};
}  // namespace notes_detail

// Plain stdio only: the probe runs inside another program, down to its exit.
inline bool writeNotes(const char* path, const PhaseNotes& notes) {
  std::FILE* out = path ? std::fopen(path, "w") : nullptr;
  if (!out) {
    return false;
  }
  for (const auto& field : notes_detail::kFields) {
    std::fprintf(out, "%s %lld\n", field.name, static_cast<long long>(notes.*field.member));
  }
  return std::fclose(out) == 0;
}

// False when the file is missing or lacks a field.
inline bool readNotes(const char* path, PhaseNotes& notes) {
  std::FILE* in = std::fopen(path, "r");
  if (!in) {
    return false;
  }
  char name[64] = {};
  long long value = 0;
  size_t found = 0;
  while (std::fscanf(in, "%63s %lld", name, &value) == 2) {
    for (const auto& field : notes_detail::kFields) {
      if (std::strcmp(name, field.name) == 0) {
        notes.*field.member = value;
        ++found;
      }
    }
  }
  std::fclose(in);
  return found == std::size(notes_detail::kFields);
}

}  // namespace kvbench
