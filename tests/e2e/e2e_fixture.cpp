#include "e2e_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "srecord.h"

namespace kve2e {

void E2eTest::SetUp() {
  std::string pattern = testing::TempDir() + "kv-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  m_dir = pattern;
  std::filesystem::create_directory(path("ports"));
}

void E2eTest::TearDown() {
  for (auto& device : m_devices) {
    device->signal(SIGTERM);
    device->wait(milliseconds(5000));
  }
  m_devices.clear();
  if (HasFailure()) {
    std::printf("files of the failed run kept in %s\n", m_dir.c_str());
  } else {
    std::filesystem::remove_all(m_dir);
  }
}

void E2eTest::startDevice(const std::vector<std::string>& args, const std::string& port) {
  const std::string out = path("kvsim-" + port + ".out");
  ChildSetup setup{{KVSIM_PATH, "--link", path("ports/" + port), "--out", flashedPath(port)},
                   {},
                   m_dir,
                   out,
                   path("kvsim-" + port + ".err")};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  auto device = std::make_unique<ChildProcess>();
  ASSERT_TRUE(device->start(setup));
  m_devices.push_back(std::move(device));
  // kvsim prints its terminal's path once the link is in place.
  for (int i = 0; i < 500 && readFile(out).find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_NE(readFile(out).find('\n'), std::string::npos)
      << readFile(path("kvsim-" + port + ".err"));
}

std::string E2eTest::makeImage(int records, const std::string& name) {
  const std::string file = path(name);
  std::ofstream out(file, std::ios::binary);
  const uint8_t header[] = {'e', '2', 'e'};
  out << kv::srec::formatSRecord(0, 0, header) << "\n";
  constexpr uint32_t kBase = 0x10000;
  for (int i = 0; i < records; ++i) {
    std::vector<uint8_t> data(32);
    for (size_t j = 0; j < data.size(); ++j) {
      data[j] = static_cast<uint8_t>(i * 31 + static_cast<int>(j) * 7);
    }
    out << kv::srec::formatSRecord(3, kBase + 32 * static_cast<uint32_t>(i), data) << "\n";
  }
  out << kv::srec::formatSRecord(7, kBase, {}) << "\n";
  return file;
}

ChildSetup E2eTest::cliSetup(const std::vector<std::string>& args, const std::string& tag) const {
  ChildSetup setup{{KVUPLOADER_CLI_PATH},
                   {"KVUPLOADER_PORTS=" + path("ports")},
                   m_dir,
                   path("cli-" + tag + ".out"),
                   path("cli-" + tag + ".err")};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  return setup;
}

CliRun E2eTest::runCli(const std::vector<std::string>& args, int limitSeconds) {
  const ChildSetup setup = cliSetup(args, "run");
  ChildProcess cli;
  CliRun run;
  if (!cli.start(setup)) {
    ADD_FAILURE() << "kvuploader-cli did not start";
    return run;
  }
  run.status = cli.wait(std::chrono::seconds(limitSeconds));
  EXPECT_NE(run.status, -1) << "kvuploader-cli still ran after " << limitSeconds << " s";
  run.out = readFile(setup.stdoutPath);
  run.err = readFile(setup.stderrPath);
  return run;
}

bool E2eTest::sameImage(const std::string& a, const std::string& b) const {
  return fileExists(a) && fileExists(b) && runProgram({KV_SREC_CMP, a, b}) == 0;
}

}  // namespace kve2e
