/*
 * Runs the device with its traces written to files, and checks a run by reading those files back
 * against the log on disk. The device is stopped before a trace is read, and teardown stops it
 * again before detaching the mounts a test made. Two helpers set up the conditions for a failing
 * log, a command prefix that drops root and a tmpfs of limited size or read-only; both return
 * false with a reason, which lets a test skip itself.
 */
#include "tests/faults/fault_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "testkit/child_process.h"
#include "tests/faults/log_reader.h"

namespace kvfaults {

using kve2e::readFile;

namespace {

const char* const kSetprivCandidates[] = {"/usr/bin/setpriv", "/bin/setpriv"};
const char* const kRunuserCandidates[] = {"/usr/sbin/runuser", "/sbin/runuser"};

bool executable(const char* path) {
  return ::access(path, X_OK) == 0;
}

// Our mounts must neither show outside this process nor outlive it.
bool privateMountNamespace(std::string& why) {
  // Kept for the whole process, so later tests share the first one's namespace. It is set only
  // once both calls have succeeded; after a failure the next call tries both again.
  static bool done = false;
  if (!done && (::unshare(CLONE_NEWNS) != 0 ||
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
    why = std::string("no mount namespace of our own: ") + std::strerror(errno);
    return false;
  }
  done = true;
  return true;
}

}  // namespace

std::string logWriteFailure(const std::string& log, const std::string& reason) {
  return "writing the log " + log + " failed: " + reason + "\n";
}

void FaultTest::TearDown() {
  stopDevice();
  // MNT_DETACH takes a mount out of the tree even while something still has a file open there,
  // where a plain unmount would fail as busy.
  for (const std::string& dir : m_mounts) {
    ::umount2(dir.c_str(), MNT_DETACH);
  }
  E2eTest::TearDown();
}

void FaultTest::startTracedDevice(std::vector<std::string> args) {
  args.insert(args.end(), {"--trace", path("trace.txt"), "--trace-raw-rx", path("rx.raw")});
  startDevice(args);
}

TimedRun FaultTest::run(const std::vector<std::string>& args, int limitSeconds,
                        const std::vector<std::string>& prefix) {
  return runCli(args, limitSeconds, prefix);
}

void FaultTest::stopDevice() {
  // The devices stay in the list, so a test that calls deviceReceived() has terminate() called on
  // each of them again in TearDown().
  for (auto& device : m_devices) {
    device->terminate();
  }
}

std::string FaultTest::deviceReceived() {
  stopDevice();
  return readFile(path("rx.raw"));
}

void FaultTest::expectLogHoldsAllTheDeviceSent(const std::string& log) {
  stopDevice();
  const std::vector<std::string> chunks = sentChunks(readFile(path("trace.txt")));
  // With no chunks the search would have nothing to miss and the check would pass without proving
  // anything.
  ASSERT_FALSE(chunks.empty()) << "the device sent nothing: nothing to look for";
  for (const std::string& chunk : chunks) {
    // kvsim sends no zero byte. Were it to, the log holds every one as it
    // came, and the search below would find them with the rest.
    ASSERT_EQ(chunk.find('\0'), std::string::npos);
  }
  const std::string onDisk = readFile(log);
  const std::string received = receivedBytes(readLogEntries(onDisk));
  const int missing = firstChunkMissing(received, chunks);
  EXPECT_EQ(missing, -1) << "chunk " << missing << " of " << chunks.size() << " ("
                         << (missing >= 0 ? chunks[static_cast<size_t>(missing)] : "")
                         << ") is not in the log after the ones before it; the reads logged:\n"
                         << received;
}

bool FaultTest::unprivileged(std::vector<std::string>& prefix, std::string& why) {
  prefix.clear();
  if (::geteuid() != 0) {
    return true;
  }
  // An executable helper is not enough: the user or group may not exist here, or nobody may be
  // unable to reach the program. Each way is therefore tried with --version, setpriv first, and
  // `prefix` stays empty unless one exits with 0.
  std::vector<std::vector<std::string>> ways;
  for (const char* setpriv : kSetprivCandidates) {
    if (executable(setpriv)) {
      ways.push_back({setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    }
  }
  for (const char* runuser : kRunuserCandidates) {
    if (executable(runuser)) {
      ways.push_back({runuser, "-u", "nobody", "--"});
    }
  }
  for (const auto& way : ways) {
    std::vector<std::string> probe = way;
    probe.insert(probe.end(), {KVUPLOADER_CLI_PATH, "--version"});
    if (kve2e::runProgram(probe) == 0) {
      prefix = way;
      return true;
    }
  }
  why = "we are root, and neither setpriv nor runuser can run " + std::string(KVUPLOADER_CLI_PATH) +
        " as the user nobody";
  return false;
}

bool FaultTest::mountTmpfs(const std::string& dir, const std::string& options, bool readOnly,
                           std::string& why) {
  if (!privateMountNamespace(why)) {
    return false;
  }
  const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    why = "cannot mount a tmpfs on " + dir + ": " + std::strerror(errno);
    return false;
  }
  // Recorded only after the mount succeeded, so TearDown() never unmounts a folder this test did
  // not mount.
  m_mounts.push_back(dir);
  return true;
}

}  // namespace kvfaults
