// The engine's own cost per image line, in-process: SendMotData against a
// scripted device in virtual time. No wire, no other process and no sleeping
// is in the figure, only the engine's exchanges, its log, its reading of the
// image and the scripted port's bookkeeping (an upper bound, then). Each
// acknowledgement comes 7 ms of virtual time after its line, as on the wire,
// so that every line takes the engine's waiting path too.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/update_job.h"
#include "testkit/fake_device.h"
#include "testkit/scripted_port.h"
#include "testkit/test_image.h"
#include "testkit/virtual_clock.h"

namespace {

namespace fs = std::filesystem;

// S0, S3 records of 32 bytes, S5, S7: `lines` lines in all.
void writeImage(const fs::path& path, int lines) {
  kvtest::TestImage image;
  image.header = "bench";
  image.records = lines - 3;
  image.countRecord = true;
  image.lineEnd = "\r\n";
  kvtest::writeImage(path.string(), image);
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "kvbench-engine-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// One whole transfer per iteration; only SendMotData is timed.
void BM_SendMotData(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  ScratchDir dir;
  const fs::path image = dir.path() / "image.mot";
  writeImage(image, lines);
  g_job.m_strLogPath = (dir.path() / "KVuploader_Log.txt").string();
  kvtest::ScopedVirtualClock clock;
  kvtest::FakeDevice device;
  device.ackDelay = std::chrono::milliseconds(7);
  for (auto _ : state) {
    state.PauseTiming();
    auto port = std::make_unique<kvtest::ScriptedPort>(*clock);
    port->setResponder(std::ref(device));
    g_job.m_hComm = std::move(port);
    const bool opened = g_job.OpenFiles(image.string(), true);
    state.ResumeTiming();
    const int result = opened ? SendMotData() : 0;
    state.PauseTiming();
    g_job.m_logFile.close();
    g_job.m_motFile.close();
    g_job.m_hComm.reset();
    if (result != 1) {
      state.SkipWithError(opened ? "the transfer failed" : "cannot open the image or the log");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * lines);
  g_job.m_strLogPath = kDefaultLogName;
}
BENCHMARK(BM_SendMotData)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
