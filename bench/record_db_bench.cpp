// The record forwarded to PostgreSQL: kvuploader-cli --sync-record of a
// record of N lines (default 100,000) into an empty database of a server of
// the bench's own (initdb in a temporary folder, a socket there), then the
// same file again, every line already there; then the record grown to M
// lines (default 1,000,000) and --history --serial asked of the database and
// of the file (the best of three each). Prints a row of the table each.
// Usage: kvbench_recorddb [--lines N] [--rows M]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/random_id.h"
#include "testkit/postgres_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// An update's line with the fields people search by, each line its own.
std::string updateLine(long n) {
  char start[40];
  std::snprintf(start, sizeof start, "2026-12-%02ldT%02ld:%02ld:07.315Z", n % 28 + 1, n % 24,
                n % 60);
  const nlohmann::ordered_json line = {
      {"id", kv::randomUuid()},
      {"start", start},
      {"end", start},
      {"host", "line3-pc" + std::to_string(n % 4)},
      {"user", "operator"},
      {"program", "kvuploader-cli"},
      {"port", "COM" + std::to_string(n % 4 + 1)},
      {"identity",
       {{"vendorId", "0403"},
        {"productId", "6001"},
        {"serialNumber", "A10K" + std::to_string(n % 100000)},
        {"location", "1-1." + std::to_string(n % 8)}}},
      {"image", "/srv/firmware/release-2026-12/app.mot"},
      {"sha256", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
      {"header", "app v2"},
      {"result", 1},
      {"resultName", "updated"},
      {"linesSent", 6147},
      {"failingLine", nullptr},
      {"seconds", 31.52},
      {"log", nullptr},
      {"station", "bench-" + std::to_string(n % 4)},
      {"slot", n % 4 + 1},
      {"try", 1}};
  return line.dump() + "\n";
}

double timed(const std::string& arguments) {
  const std::string command = std::string(KVBENCH_CLI) + " " + arguments + " >/dev/null";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "kvbench_recorddb: %s failed\n", arguments.c_str());
    std::exit(2);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double runSync(const std::string& conninfo, const std::string& record) {
  return timed("--sync-record '" + conninfo + "' --record '" + record + "'");
}

double bestOfThree(const std::string& arguments) {
  double best = timed(arguments);
  for (int i = 0; i < 2; ++i) {
    best = std::min(best, timed(arguments));
  }
  return best;
}

bool writeLines(const std::string& record, long from, long to) {
  std::FILE* file = std::fopen(record.c_str(), "ab");
  for (long n = from; file && n < to; ++n) {
    const std::string line = updateLine(n);
    std::fwrite(line.data(), 1, line.size(), file);
  }
  return file && std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long lines = 100000;
  long rows = 1000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    (std::strcmp(argv[i], "--rows") == 0 ? rows : lines) = std::atol(argv[i + 1]);
  }
  kvtest::PostgresServer server;
  if (!server.missing().empty()) {
    std::fprintf(stderr, "kvbench_recorddb: %s\n", server.missing().c_str());
    return 2;
  }
  const std::string record = server.folder() + "/updates.jsonl";
  if (!writeLines(record, 0, lines)) {
    std::fprintf(stderr, "kvbench_recorddb: cannot write %s\n", record.c_str());
    return 2;
  }
  const std::string conninfo = server.freshDatabase("bench");
  const double first = runSync(conninfo, record);
  const double again = runSync(conninfo, record);
  std::printf("| forwarding %ld lines into an empty database | %.2f s | %.0f lines/s |\n", lines,
              first, lines / first);
  std::printf("| the same again (every line there already) | %.2f s | %.0f lines/s |\n", again,
              lines / again);
  if (!writeLines(record, lines, rows)) {
    std::fprintf(stderr, "kvbench_recorddb: cannot write %s\n", record.c_str());
    return 2;
  }
  runSync(conninfo, record);
  // A serial that ten lines of a million carry.
  const double database = bestOfThree("--history --serial A10K42 --record-db '" + conninfo + "'");
  const double file = bestOfThree("--history --serial A10K42 --record '" + record + "'");
  std::printf("| `--history --serial` of %ld rows, from the database | %.0f ms | |\n", rows,
              database * 1000);
  std::printf("| `--history --serial` of the same %ld lines, from the file | %.0f ms | |\n", rows,
              file * 1000);
  return 0;
}
