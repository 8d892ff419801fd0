/*
 * Samples /proc for processor times, load and one process's usage, and reduces lists of figures to
 * a median or percentile. The /proc/stat counters run from boot, so a busy share takes two
 * readings: one before the work, one after.
 */
#include "bench/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvbench {

CpuTimes readCpuTimes() {
  std::ifstream stat("/proc/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line);
  std::string name;
  fields >> name;
  CpuTimes times;
  // user nice system idle iowait irq softirq steal
  uint64_t value = 0;
  // Stops after eight fields because the guest times that follow are already counted in user and
  // nice. Fields 3 and 4, idle and iowait, go into the total but not into busy.
  for (int i = 0; i < 8 && fields >> value; ++i) {
    times.total += value;
    if (i != 3 && i != 4) {
      times.busy += value;
    }
  }
  return times;
}

double busyShare(const CpuTimes& from, const CpuTimes& to) {
  const uint64_t total = to.total - from.total;
  // Busy 300 to 400 while total goes 1000 to 1400 gives 100 / 400 = 0.25. Two readings within the
  // same tick give 0, not a division by zero.
  return total == 0 ? 0.0 : double(to.busy - from.busy) / double(total);
}

double loadAverage() {
  std::ifstream loadavg("/proc/loadavg");
  double load = 0;
  loadavg >> load;
  return load;
}

int processors() {
  return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
}

ProcessUsage readProcessUsage(int pid) {
  ProcessUsage usage;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    // A figure whose line is absent keeps its -1, so unknown differs from zero.
    if (name == "VmRSS:") {
      fields >> usage.rssKiB;
    } else if (name == "Threads:") {
      fields >> usage.threads;
    }
  }
  std::error_code error;
  // With the error_code overloads an unreadable directory ends the loop instead of throwing.
  for (std::filesystem::directory_iterator fd(proc + "/fd", error), end; !error && fd != end;
       fd.increment(error)) {
    // Lifts the initial -1 to 0 before counting, so the first descriptor gives 1.
    usage.openFds = std::max(usage.openFds, 0) + 1;
  }
  return usage;
}

double median(std::vector<double> values) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  // An even count averages the middle two: 1, 2, 4, 9 gives 3.
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) {
    return NAN;
  }
  std::sort(values.begin(), values.end());
  // Ranks count from 1: share 0.99 of 150 values is 148.5, rounded up to rank 149, index 148. The
  // clamp makes share 0 the smallest value.
  const auto rank = static_cast<size_t>(std::ceil(share * double(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

}  // namespace kvbench
