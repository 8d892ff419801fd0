#pragma once
// How busy the machine is while we measure: the figures depend on it, so the
// table states it.

#include <cstdint>
#include <string>
#include <vector>

namespace kvbench {

// The processor counters of /proc/stat, summed over all processors.
struct CpuTimes {
  uint64_t busy = 0;
  uint64_t total = 0;
};

CpuTimes readCpuTimes();
// The share of all processors' time that went to any work between `from` and `to`.
double busyShare(const CpuTimes& from, const CpuTimes& to);
// The 1-minute load average.
double loadAverage();
int processors();

// What a process holds of the machine, from /proc: its resident memory, its
// open file descriptors and its threads.
struct ProcessUsage {
  long rssKiB = -1;
  int openFds = -1;
  int threads = -1;
};
ProcessUsage readProcessUsage(int pid);

double median(std::vector<double> values);
// The value below which `share` (0 to 1) of the values lie (nearest rank).
double percentile(std::vector<double> values, double share);

}  // namespace kvbench
