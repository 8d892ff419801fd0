// --history over a large record: the time and the peak memory of
// kvuploader-cli reading it (as a table, as JSON, as CSV, to /dev/null),
// beside the time of one plain read of the same file. The record is written
// into a scratch folder and removed at the end.
// Usage: kvbench_history [--mib N] [--keep]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the program with status 2, which keeps a failed set-up apart from the 0 and 3 that main
// returns.
[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "kvbench_history: %s\n", why.c_str());
  std::exit(2);
}

// One line as an update writes it; the ports and the numbers vary so that no
// two lines are the same.
std::string recordLine(long n) {
  // snprintf cuts a line at 1023 characters, and the newline at its end would go first, so a
  // longer format needs a larger buffer.
  char line[1024];
  // For n = 42 this gives day 15, 18:42, COM11, /dev/ttyUSB10, serial A10K00042, location 1-1.2
  // and 0 resends.
  std::snprintf(
      line, sizeof line,
      R"({"start":"2026-12-%02ldT%02ld:%02ld:07.315Z","end":"2026-12-15T20:41:37.315Z",)"
      R"("host":"bench-host","user":"operator","program":"kvuploader-cli","version":"1.0.0",)"
      R"("port":"COM%ld","device":"/dev/ttyUSB%ld","identity":{"vendorId":"0403",)"
      R"("productId":"6001","serialNumber":"A10K%05ld","manufacturer":"FTDI",)"
      R"("product":"FT232R USB UART","location":"1-1.%ld","driver":"ftdi_sio"},)"
      R"("image":"/home/operator/firmware/release-2026-12/app.mot","imageSize":523412,)"
      R"("sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",)"
      R"("header":"app v2","firstAddress":"0x00010000","lastAddress":"0x0008FFFF",)"
      R"("lineCount":6147,"result":1,"resultName":"updated","message":null,"error":null,)"
      R"("linesSent":6147,"resends":%ld,"linesUnacknowledged":0,"eraseReplies":3,)"
      R"("failingLine":null,"seconds":31.52,"stoppedByUser":false,"log":null})"
      "\n",
      n % 28 + 1, n % 24, n % 60, n % 16 + 1, n % 16, n % 100000, n % 8, n % 3);
  return line;
}

// The size is a lower bound: lines gather in a chunk that goes out whole once it holds 1 MiB, so
// the file ends on a complete line, slightly past `bytes`.
void writeRecord(const std::string& path, long long bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    die("cannot write " + path);
  }
  std::string chunk;
  // `written` moves only when a chunk is flushed, so the loop can't end with lines still waiting
  // in `chunk`.
  for (long n = 0, written = 0; written < bytes; ++n) {
    chunk += recordLine(n);
    if (chunk.size() >= (1 << 20)) {
      written += static_cast<long>(std::fwrite(chunk.data(), 1, chunk.size(), file));
      chunk.clear();
    }
  }
  // Closing flushes what stdio still buffers, so a late write error shows only here.
  if (std::fclose(file) != 0) {
    die("cannot write " + path + " (is there room for it?)");
  }
}

double plainRead(const std::string& path) {
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buffer(1 << 20);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
  double seconds;
  // From ru_maxrss, which Linux gives in KiB.
  long peakKib;
  // The exit status, 127 when the program could not be executed, -1 when it did not exit normally,
  // such as by a signal.
  int status;
};

// args[0] must be the program's path, since execv does not search PATH. The argv pointers borrow
// from `args`, which must stay unchanged until the exec.
Run runCli(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  // Taken before the fork, so the figure includes process start-up.
  const auto start = Clock::now();
  const pid_t child = ::fork();
  // The child leaves through _exit when execv fails: a normal exit would flush its copy of the
  // table text still buffered in the parent's stdout, printing it twice.
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // wait4 gives the usage of this one child. RUSAGE_CHILDREN would give the largest peak of all
  // children so far, hiding a smaller later one.
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

int main(int argc, char** argv) {
  long long mib = 1024;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    // A trailing --mib without a value falls through to the unknown option message.
    if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc) {
      mib = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else {
      die(std::string("unknown option ") + argv[i]);
    }
  }
  // mkdtemp replaces the X's in place, so `pattern` must be writable and afterwards names the
  // folder itself.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kvbench-history-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    die("cannot make a scratch folder");
  }
  const std::string record = pattern + "/updates.jsonl";
  writeRecord(record, mib << 20);
  // Measured from the file, because it overshoots the request, and in units of 10^6 bytes: 1024
  // MiB shows as about 1074 MB.
  const double megabytes = static_cast<double>(std::filesystem::file_size(record)) / 1e6;
  const double read = plainRead(record);
  std::printf("record: %.0f MB in %s\n", megabytes, record.c_str());
  std::printf("%-28s %9s %9s %12s\n", "", "seconds", "MB/s", "peak memory");
  std::printf("%-28s %9.2f %9.0f %12s\n", "plain read (1 MiB reads)", read, megabytes / read, "-");
  // Each label comes with the arguments added to the common ones. The serial is the one recordLine
  // gives n = 42 and every 100000th line after it.
  const std::vector<std::pair<const char*, std::vector<std::string>>> forms = {
      {"--history (table)", {}},
      {"--history --json", {"--json"}},
      {"--history --csv", {"--csv"}},
      // the questions of a quality engineer: one adapter, the failures of days, the figures
      {"--history --serial", {"--serial", "A10K00042"}},
      {"--history --failed --since", {"--failed", "--since", "2026-12-20"}},
      {"--history --summary", {"--summary"}}};
  int worst = 0;
  for (const auto& form : forms) {
    std::vector<std::string> args = {KVBENCH_CLI, "--history", "--record", record};
    args.insert(args.end(), form.second.begin(), form.second.end());
    const Run run = runCli(args);
    std::printf("%-28s %9.2f %9.0f %9.1f MiB%s\n", form.first, run.seconds, megabytes / run.seconds,
                static_cast<double>(run.peakKib) / 1024,
                run.status == 0 ? "" : "  (exit status not 0)");
    // One bad form is enough for 3, and max keeps it through later good ones. The limit is 32 MiB
    // whatever the record's size: a peak of 40960 KiB (40 MiB) fails even with exit status 0.
    worst = std::max(worst, run.status == 0 && run.peakKib < 32 * 1024 ? 0 : 3);
  }
  if (!keep) {
    std::filesystem::remove_all(pattern);
  }
  return worst;
}
