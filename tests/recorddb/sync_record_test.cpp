// kvuploader-cli --sync-record: a record file forwarded whole (one copied
// from a Windows station, say), what it says of it, and a password that is
// shown nowhere.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testkit/child_process.h"
#include "tests/recorddb/record_db_fixture.h"

namespace kvdbtest {
namespace {

using kvtest::ChildProcess;
using kvtest::ChildSetup;
using kvtest::readFile;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

class SyncRecord : public RecordDbTest {
 protected:
  ChildSetup setup(const std::vector<std::string>& args) const {
    ChildSetup setup;
    setup.argv = {KVUPLOADER_CLI_PATH};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.stdoutPath = m_dir + "/out.txt";
    setup.stderrPath = m_dir + "/err.txt";
    return setup;
  }
  CliRun run(const std::vector<std::string>& args) {
    ChildProcess child;
    EXPECT_TRUE(child.start(setup(args)));
    CliRun result;
    result.status = child.wait(std::chrono::milliseconds(60'000));
    result.out = readFile(m_dir + "/out.txt");
    result.err = readFile(m_dir + "/err.txt");
    return result;
  }
};

TEST_F(SyncRecord, AFileWithADamagedLineAndLinesWithoutIds) {
  const std::string record = m_dir + "/copied-from-station.jsonl";
  append(record, updateLine(0));
  ordered_json old = updateLine(1);
  old.erase("id");  // written before lines had ids
  append(record, old);
  appendText(record, "{\"start\":\"2026-12-18T12:0");  // cut by a power loss...
  appendText(record, "\n");
  appendText(record, old.dump() + "\n");  // ...and the same old line copied in twice
  append(record, cycleEndLine(1));

  const CliRun first = run({"--sync-record", conninfo(), "--record", record});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "3 lines sent to " + server().folder() + ":5432/" + m_database +
                           ", 1 was there already\n");
  EXPECT_NE(first.err.find(record + ": line 3 is damaged"), std::string::npos) << first.err;
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates"), "2");

  const CliRun again = run({"--sync-record", conninfo(), "--record", record, "--json"});
  EXPECT_EQ(again.status, 0) << again.err;
  const auto object = nlohmann::json::parse(again.out);
  EXPECT_EQ(object["sent"], 0);
  EXPECT_EQ(object["alreadyThere"], 4);
  // The derived id is the same on every run: the old line is stored once.
  EXPECT_EQ(sql("SELECT count(*) FROM kv_updates WHERE NOT line->'id' IS NULL"), "2");
}

TEST_F(SyncRecord, AnUnreachableServerIsNamedAndItsPasswordIsNot) {
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  const std::string info = "host=" + m_dir + " port=5999 dbname=records user=kv password=Sekrit1";
  const CliRun result = run({"--sync-record", info, "--record", record});
  EXPECT_EQ(result.status, 7);
  EXPECT_NE(result.err.find(m_dir + ":5999/records"), std::string::npos) << result.err;
  EXPECT_EQ((result.out + result.err).find("Sekrit1"), std::string::npos) << result.err;
}

// A server that takes the connection and never answers: the updater waits
// (bounded), and meanwhile its arguments are read as others would read them.
TEST_F(SyncRecord, APasswordIsNotInTheArgumentsOthersSee) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string record = m_dir + "/updates.jsonl";
  append(record, updateLine(0));
  const std::string info =
      "postgresql://kv:Sekrit1@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/records";
  ChildProcess child;
  ASSERT_TRUE(child.start(setup({"--sync-record", info, "--record", record})));
  std::string shown;
  for (int i = 0; i < 100 && shown.find("--record") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    shown = readFile("/proc/" + std::to_string(child.pid()) + "/cmdline");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  shown = readFile("/proc/" + std::to_string(child.pid()) + "/cmdline");
  child.signal(SIGKILL);
  child.wait(std::chrono::milliseconds(5000));
  ::close(listener);
  EXPECT_NE(shown.find("--sync-record"), std::string::npos);
  EXPECT_EQ(shown.find("Sekrit1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("****"), std::string::npos);
}

}  // namespace
}  // namespace kvdbtest
