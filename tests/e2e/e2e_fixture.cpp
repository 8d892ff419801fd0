/*
 * Gives each end-to-end test a scratch directory of its own, simulated devices linked into its
 * ports folder, and updater runs that look for ports there. SetUp must come first, since every
 * path hangs off m_dir. A test then starts devices, makes an image, runs the updater and compares
 * the image with what the device wrote. TearDown ends the devices before it deals with the
 * directory.
 */
#include "tests/e2e/e2e_fixture.h"

#include <stdlib.h>

#include <filesystem>

#include "testkit/test_image.h"

namespace kve2e {

void E2eTest::SetUp() {
  std::string pattern = testing::TempDir() + "kv-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards. On failure
  // m_dir stays empty, and the recorded failure keeps TearDown from removing anything.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  m_dir = pattern;
  std::filesystem::create_directory(path("ports"));
  // The record's folder, open to the other user some runs are made as.
  std::filesystem::create_directory(path("state"));
  // Set explicitly because the umask narrows the mode a new directory gets.
  std::filesystem::permissions(path("state"), std::filesystem::perms::all);
}

void E2eTest::TearDown() {
  for (auto& device : m_devices) {
    device->terminate();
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
                   path("kvsim-" + port + ".err"),
                   -1,
                   true,
                   -1};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  auto device = std::make_unique<kvtest::KvsimChild>();
  ASSERT_TRUE(device->start(setup));
  // Stored before the output is checked, so TearDown ends the device even when that check fails.
  m_devices.push_back(std::move(device));
  // kvsim prints its terminal's path once the link is in place.
  ASSERT_NE(readFile(out).find('\n'), std::string::npos)
      << readFile(path("kvsim-" + port + ".err"));
}

std::string E2eTest::makeImage(int records, const std::string& name) {
  const std::string file = path(name);
  kvtest::TestImage image;
  image.header = "e2e";
  image.base = 0x10000;
  // The header and end lines come on top: 100 records make the 102 lines the tests expect.
  image.records = records;
  kvtest::writeImage(file, image);
  return file;
}

// Starts nothing, so a caller can still change arguments or descriptors. Runs with the same tag
// share their output files.
ChildSetup E2eTest::cliSetup(const std::vector<std::string>& args, const std::string& tag) const {
  ChildSetup setup{{KVUPLOADER_CLI_PATH},
                   // The record of updates goes to the scratch folder, not the user's.
                   {"KVUPLOADER_PORTS=" + path("ports"), "XDG_STATE_HOME=" + path("state")},
                   m_dir,
                   path("cli-" + tag + ".out"),
                   path("cli-" + tag + ".err"),
                   -1,
                   true,
                   -1};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  return setup;
}

CliRun E2eTest::runCli(const std::vector<std::string>& args, int limitSeconds,
                       const std::vector<std::string>& prefix) {
  ChildSetup setup = cliSetup(args, "run");
  // With a prefix, argv[0] becomes the prefix's program and the updater its argument.
  setup.argv.insert(setup.argv.begin(), prefix.begin(), prefix.end());
  ChildProcess cli;
  CliRun run;
  if (!cli.start(setup)) {
    ADD_FAILURE() << "kvuploader-cli did not start";
    return run;
  }
  run.status = cli.wait(std::chrono::seconds(limitSeconds));
  run.seconds = std::chrono::duration<double>(kvtest::ChildClock::now() - cli.started()).count();
  // Not fatal, so the output of a run killed at its limit is still collected.
  EXPECT_NE(run.status, -1) << "kvuploader-cli still ran after " << limitSeconds << " s";
  run.out = readFile(setup.stdoutPath);
  run.err = readFile(setup.stderrPath);
  return run;
}

bool E2eTest::sameImage(const std::string& a, const std::string& b) const {
  // A missing file counts as different, without running the comparison.
  return fileExists(a) && fileExists(b) && runProgram({KV_SREC_CMP, a, b}) == 0;
}

}  // namespace kve2e
